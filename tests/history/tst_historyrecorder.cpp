// The history of writes: each write's intent is stored before its first byte goes out, with the
// value the module held as far as the program knew, and completed with how the module answered.

#include "history/HistoryRecorder.h"
#include "history/SqliteHistoryStore.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/ModuleImage.h"
#include "tests/support/LinkFixture.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
const QString Model = QStringLiteral("VQ7_UT5");
const QString Serial = QStringLiteral("A241037");

void knowModule()
{
    ModuleImage &image = ModuleImage::Instance();
    image.NoteRead(Item::ModelName, 0, Model, 1000);
    image.NoteRead(Item::SerialNumber, 0, Serial, 1001);
    image.NoteRead(Item::InputType, 3, QStringLiteral("17"), 1734000000000);
}
} // namespace

class TestHistoryRecorder : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }

    void writes_data();
    void writes();
    void intentIsStoredBeforeTheFirstByte();
    void restartRequest();
    void storeThatCannotBeWrittenKeepsTheWireAsItIs();
};

void TestHistoryRecorder::writes_data()
{
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("imageAfter");
    QTest::newRow("confirmed") << QByteArrayList{"D05\r", "D18\r"} << true
                               << int(HistoryOutcome::Confirmed) << "18" << "18";
    QTest::newRow("refused") << QByteArrayList{"D05\r", "Dinvalid data\r"} << false
                             << int(HistoryOutcome::Refused) << "invalid data" << "17";
    QTest::newRow("no answer") << QByteArrayList{"D05\r", ""} << false
                               << int(HistoryOutcome::NoAnswer) << "" << "17";
    // The plug pulled while the value goes out: whether the module took it is not known.
    QTest::newRow("line dropped") << QByteArrayList{"D05\r", "<drop>"} << false
                                  << int(HistoryOutcome::LineLost) << "" << "17";
}

void TestHistoryRecorder::writes()
{
    QFETCH(QByteArrayList, replies);
    QFETCH(bool, ok);
    QFETCH(int, outcome);
    QFETCH(QString, detail);
    QFETCH(QString, imageAfter);
    QTemporaryDir folder;
    SqliteHistoryStore store(folder.filePath(QStringLiteral("history.sqlite")));
    LinkFixture link(60);
    link.openPort();
    if (replies.last() == "<drop>") {
        link.port->setResponder([&link](const QByteArray &written) -> QList<QByteArray> {
            if (written.startsWith('I'))
                return {"D05\r"};
            QTimer::singleShot(5, link.port,
                               [&link] { link.port->drop(QStringLiteral("unplugged")); });
            return {};
        });
    } else {
        link.replyInOrder(replies);
    }
    knowModule();
    HistoryRecorder recorder(store);
    MsgRecorder boxes;
    QString reply;
    QCOMPARE(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply), ok);
    QCOMPARE(link.port->writtenJoined(), QByteArray("I05\rD0318\r"));

    const QList<HistoryEvent> events = store.timeline(Model, Serial);
    QCOMPARE(events.size(), 1);
    const HistoryEvent &e = events.first();
    QCOMPARE(e.kind, HistoryKind::Write);
    QCOMPARE(e.channel, std::optional<int>(3));
    QCOMPARE(e.setting, QStringLiteral("Input type"));
    QCOMPARE(e.oldValue, std::optional<QString>(QStringLiteral("17")));
    QCOMPARE(e.oldKnown, QStringLiteral("read 2024-12-12T10:40:00.000Z"));
    QCOMPARE(e.newValue, std::optional<QString>(QStringLiteral("18")));
    QCOMPARE(int(e.outcome), outcome);
    QCOMPARE(e.detail, detail);
    QCOMPARE(ModuleImage::Instance().Value(Item::InputType, 3)->value, imageAfter);
}

// A program killed or a plug pulled after the first byte leaves an event whose outcome is
// unknown: the intent is already in the store when the item select goes out.
void TestHistoryRecorder::intentIsStoredBeforeTheFirstByte()
{
    QTemporaryDir folder;
    SqliteHistoryStore store(folder.filePath(QStringLiteral("history.sqlite")));
    LinkFixture link(60);
    link.openPort();
    QList<HistoryOutcome> seenAtFirstByte;
    link.port->setResponder([&](const QByteArray &written) -> QList<QByteArray> {
        if (written.startsWith('I')) {
            // Another connection to the file, as a later program start would open it.
            SqliteHistoryStore reader(folder.filePath(QStringLiteral("history.sqlite")));
            for (const HistoryEvent &e : reader.timeline(Model, Serial))
                seenAtFirstByte << e.outcome;
            return {"D05\r"};
        }
        return {"D18\r"};
    });
    knowModule();
    HistoryRecorder recorder(store);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply));
    QCOMPARE(seenAtFirstByte, QList<HistoryOutcome>{HistoryOutcome::Pending});
    QCOMPARE(store.timeline(Model, Serial).first().outcome, HistoryOutcome::Confirmed);
}

void TestHistoryRecorder::restartRequest()
{
    QTemporaryDir folder;
    SqliteHistoryStore store(folder.filePath(QStringLiteral("history.sqlite")));
    LinkFixture link(60);
    link.openPort();
    link.replyInOrder({"Denter item\r", "D90\r", "Denter item\r"});
    knowModule();
    HistoryRecorder recorder(store);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(GroupCommand(Group::Restart, reply));
    G.NoReplyNext = true;
    ParameterWrite(Item::RestartRequest, QStringLiteral("RESET"), reply);
    G.NoReplyNext = false;
    QVERIFY(GroupCommand(Group::Items, reply)); // as the settings window does after the pause
    const QList<HistoryEvent> events = store.timeline(Model, Serial);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().kind, HistoryKind::Restart);
    QCOMPARE(events.first().outcome, HistoryOutcome::Confirmed);
    QVERIFY(!events.first().oldValue);
    // The model name the restart item shares a number with is not the module's model name.
    QCOMPARE(ModuleImage::Instance().Model(), Model);
}

void TestHistoryRecorder::storeThatCannotBeWrittenKeepsTheWireAsItIs()
{
    QTemporaryDir folder;
    // A folder that cannot be made, for any user: its parent is a file.
    const QString file = folder.filePath(QStringLiteral("file"));
    QFile made(file);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    SqliteHistoryStore store(file + QStringLiteral("/history.sqlite"));
    QVERIFY(!store.status().keeping);
    LinkFixture link(60);
    link.openPort();
    link.replyInOrder({"D05\r", "D18\r"});
    knowModule();
    HistoryRecorder recorder(store);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply));
    QCOMPARE(link.port->writtenJoined(), QByteArray("I05\rD0318\r"));
    QCOMPARE(ModuleImage::Instance().Value(Item::InputType, 3)->value, QStringLiteral("18"));
    QCOMPARE(boxes.count(), 0);
}

QTEST_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
