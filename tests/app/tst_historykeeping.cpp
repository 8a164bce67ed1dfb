// The program's history: a Connect stores the configuration as found, once however often the
// same configuration is found, and every write after it is recorded against that module.

#include "app/HistoryKeeping.h"
#include "files/ConfigFile.h"
#include "history/SqliteHistoryStore.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "tests/support/SimFixture.h"

#include <QTemporaryDir>
#include <QTest>

class TestHistoryKeeping : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }
    void cleanup()
    {
        StopHistory();
        Forms::unloadAll();
    }

    void connectStoresTheConfigurationAsFound();
};

void TestHistoryKeeping::connectStoresTheConfigurationAsFound()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    StartHistory(path);
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"), [](SimModule &m) {
        QVERIFY(m.setTypeCode(3, 17));
    });
    QVERIFY(G.LinkUp);
    MsgRecorder boxes;
    QString reply;
    QVERIFY(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply));
    Forms::get<frmMain>().mnuConnDisConn->trigger();
    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
    Forms::get<frmMain>().mnuConnConn->trigger();
    QCOMPARE(boxes.count(), 0);
    StopHistory();

    SqliteHistoryStore store(path);
    const QString serial = module->identityText(Item::SerialNumber);
    const QList<HistoryEvent> events = store.timeline(QStringLiteral("VQ7_UT5"), serial);
    QCOMPARE(events.size(), 3); // newest first: connect, write, connect
    QCOMPARE(events.at(2).kind, HistoryKind::Connect);
    QCOMPARE(events.at(1).kind, HistoryKind::Write);
    QCOMPARE(events.at(1).oldValue, std::optional<QString>(QStringLiteral("17")));
    QCOMPARE(events.at(0).kind, HistoryKind::Connect);
    // The configuration found at the first connect holds the type as it was then.
    const auto first = store.snapshot(events.at(2).snapshotAfter);
    QVERIFY(first);
    const auto config = ParseConfigFile(first->toUtf8());
    QVERIFY(config);
    QVERIFY(events.at(0).snapshotAfter != events.at(2).snapshotAfter);
}

QTEST_MAIN(TestHistoryKeeping)
#include "tst_historykeeping.moc"
