// Every read and write of an item is told to the journal: a write before its first byte goes
// out, and then how it ended; a read once its reply passed the check. The wire stays the same.

#include "link/ItemJournal.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "tests/support/LinkFixture.h"

#include <QTest>

namespace {

// Collects, in order, every line the journal is told during one test. install hands the program
// callbacks that capture this object, so it must stay in place while the link runs, and cleanup
// must clear the journal before the object is gone.
struct Journalled
{
    QStringList told;
    QList<int> bytesBeforeWriting; // bytes the port had written when each write was announced
    // Token counter for announced writes: writing returns ++next, so the first write of a test
    // gets 1, and written reports that same token back, which pairs "writing #1" with "written
    // #1".
    quint64 next = 0;

    void install(MemorySerialPort *port)
    {
        ItemJournal journal;
        journal.read = [this](int16_t item, int16_t channel, const QString &payload) {
            told << QStringLiteral("read %1/%2 %3").arg(item).arg(channel).arg(payload);
        };
        // The port's byte count at the announcement proves the order: in writes it is 4, the
        // length of "G01\r", so "I05\r" had not gone out yet.
        journal.writing = [this, port](const ItemWrite &write) {
            bytesBeforeWriting << int(port->writtenJoined().size());
            told << QStringLiteral("writing #%1 group %2 item %3/%4 %5")
                        .arg(++next)
                        .arg(write.group)
                        .arg(write.item)
                        .arg(write.channel)
                        .arg(write.value);
            return next;
        };
        journal.written = [this](quint64 token, WriteOutcome outcome, const QString &answer) {
            // Indexed by int(outcome), so the entries must follow the order of WriteOutcome's
            // enumerators.
            static const char *names[] = {"confirmed", "refused", "no answer", "line lost", "sent"};
            // An empty answer still leaves the separating space, which is why the expected lines
            // read "no answer " and "sent " with a trailing blank.
            told << QStringLiteral("written #%1 %2 %3").arg(token).arg(names[int(outcome)], answer);
        };
        SetItemJournal(std::move(journal));
    }
};

} // namespace

class TestItemJournal : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }
    // An empty journal stops later tests from calling callbacks whose Journalled has already been
    // destroyed.
    void cleanup() { SetItemJournal({}); }

    void writes_data();
    void writes();
    void lineLostDuringTheWrite();
    void restartRequestIsSent();
    void textTheModuleCannotTakeIsNoWrite();
    void reads_data();
    void reads();
};

void TestItemJournal::writes_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QStringList>("told");
    // The replies answer, in turn, the group select, the item select and the data command. With
    // channel 3 the data carries the channel in two digits before the value ("D" + "03" + "17");
    // channel 0 sends the value alone.
    QTest::newRow("channel's item confirmed")
        << 3 << QByteArrayList{"Denter item\r", "D05\r", "D17\r"} << QByteArray("G01\rI05\rD0317\r")
        << QStringList{"writing #1 group 1 item 5/3 17", "written #1 confirmed 17"};
    QTest::newRow("module-wide item confirmed")
        << 0 << QByteArrayList{"Denter item\r", "D05\r", "D17\r"} << QByteArray("G01\rI05\rD17\r")
        << QStringList{"writing #1 group 1 item 5/0 17", "written #1 confirmed 17"};
    QTest::newRow("refused") << 3 << QByteArrayList{"Denter item\r", "D05\r", "Dinvalid data\r"}
                             << QByteArray("G01\rI05\rD0317\r")
                             << QStringList{"writing #1 group 1 item 5/3 17",
                                            "written #1 refused invalid data"};
    // An empty reply stands for silence, so the write ends as "no answer" with nothing to quote.
    QTest::newRow("no answer to the data command")
        << 3 << QByteArrayList{"Denter item\r", "D05\r", ""} << QByteArray("G01\rI05\rD0317\r")
        << QStringList{"writing #1 group 1 item 5/3 17", "written #1 no answer "};
    // Silence on the item select means the data command is never sent: the wire stops at "I05\r",
    // yet the journal still hears the announcement and its end.
    QTest::newRow("no answer to the item select")
        << 3 << QByteArrayList{"Denter item\r", ""} << QByteArray("G01\rI05\r")
        << QStringList{"writing #1 group 1 item 5/3 17", "written #1 no answer "};
}

void TestItemJournal::writes()
{
    QFETCH(int, channel);
    QFETCH(QByteArrayList, replies);
    QFETCH(QByteArray, wire);
    QFETCH(QStringList, told);
    LinkFixture link(60);
    link.openPort();
    link.replyInOrder(replies);
    Journalled journal;
    journal.install(link.port);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(GroupCommand(Group::Items, reply));
    const bool ok = channel ? ParameterWrite(Item::InputType, int16_t(channel), "17", reply)
                            : ParameterWrite(Item::InputType, "17", reply);
    // Only a write the module confirmed returns true, so the expected result is read off the last
    // journal line.
    QCOMPARE(ok, told.last().contains(QStringLiteral("confirmed")));
    QCOMPARE(link.port->writtenJoined(), wire);
    QCOMPARE(journal.told, told);
    // The intent is told before the write's first byte: only the group select had gone out.
    QCOMPARE(journal.bytesBeforeWriting, QList<int>{4});
}

void TestItemJournal::lineLostDuringTheWrite()
{
    LinkFixture link(500);
    link.openPort();
    G.LinkUp = true;
    // Every item select is answered with "D05\r". The data command gets no answer; instead the
    // port is dropped 5 ms later, while the write is still waiting, so the journal must report
    // exactly two lines.
    link.port->setResponder([&link](const QByteArray &written) -> QList<QByteArray> {
        if (written.startsWith('I'))
            return {"D05\r"};
        QTimer::singleShot(5, link.port, [&link] { link.port->drop(QStringLiteral("unplugged")); });
        return {};
    });
    Journalled journal;
    journal.install(link.port);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(!ParameterWrite(Item::InputType, 3, "17", reply));
    QCOMPARE(journal.told.last(), QStringLiteral("written #1 line lost "));
    QCOMPARE(journal.told.size(), 2);
}

// The restart request is not answered: it counts as sent, not as unanswered.
void TestItemJournal::restartRequestIsSent()
{
    LinkFixture link(60);
    link.openPort();
    link.replyInOrder({"Denter item\r", "D90\r"});
    Journalled journal;
    journal.install(link.port);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(GroupCommand(Group::Restart, reply));
    // Set only around this one write and cleared right after it, so nothing that follows starts
    // with it; the silent data command is then logged as sent.
    G.NoReplyNext = true;
    ParameterWrite(Item::RestartRequest, QStringLiteral("RESET"), reply);
    G.NoReplyNext = false;
    // Group 99, item 90 and channel 0, so the data carries no channel digits.
    QCOMPARE(link.port->writtenJoined(), QByteArray("G99\rI90\rDRESET\r"));
    QCOMPARE(journal.told,
             (QStringList{"writing #1 group 99 item 90/0 RESET", "written #1 sent "}));
}

// The value is refused before any byte goes out: the port stays empty, the journal hears nothing,
// and only a message box says why.
void TestItemJournal::textTheModuleCannotTakeIsNoWrite()
{
    LinkFixture link(60);
    link.openPort();
    Journalled journal;
    journal.install(link.port);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(!ParameterWrite(Item::CjmTemp, QStringLiteral("25\xb0"), reply));
    QVERIFY(link.port->written().isEmpty());
    QVERIFY(journal.told.isEmpty());
    QCOMPARE(boxes.count(), 1);
}

void TestItemJournal::reads_data()
{
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QStringList>("told");
    // Only a reply that passes the check is logged, with its spaces trimmed: "D 17 \r" becomes
    // "read 5/3 17". A refusal, a line without the leading D, and silence log nothing.
    QTest::newRow("a value") << QByteArrayList{"D05\r", "D 17 \r"} << QStringList{"read 5/3 17"};
    QTest::newRow("a refusal") << QByteArrayList{"D05\r", "Dillegal OPE\r"} << QStringList{};
    QTest::newRow("garbage") << QByteArrayList{"D05\r", "17\r"} << QStringList{};
    QTest::newRow("silence") << QByteArrayList{"D05\r", ""} << QStringList{};
}

void TestItemJournal::reads()
{
    QFETCH(QByteArrayList, replies);
    QFETCH(QStringList, told);
    LinkFixture link(60);
    link.openPort();
    link.replyInOrder(replies);
    Journalled journal;
    journal.install(link.port);
    MsgRecorder boxes;
    QString reply;
    DataRead(Item::InputType, 3, reply);
    QCOMPARE(journal.told, told);
}

QTEST_MAIN(TestItemJournal)
#include "tst_itemjournal.moc"
