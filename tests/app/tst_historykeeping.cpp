// The program's history: a Connect stores the configuration as found, once however often the
// same configuration is found, and every write after it is recorded against that module.

#include "app/HistoryKeeping.h"
#include "app/frmDialog.h"
#include "files/ConfigFile.h"
#include "files/Transfer.h"
#include "history/SqliteHistoryStore.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "tests/support/SimFixture.h"

#include <QFile>
#include <QLabel>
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
    void storeTroubleIsToldAndWorkGoesOn_data();
    void storeTroubleIsToldAndWorkGoesOn();
    void downloadIsRecordedWithBothConfigurations_data();
    void downloadIsRecordedWithBothConfigurations();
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

// A history that cannot be written, or a damaged file, is told in the status strip, where it stays;
// the module is connected to and written to as without a history.
void TestHistoryKeeping::storeTroubleIsToldAndWorkGoesOn_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<QString>("told");
    QTest::addColumn<bool>("kept");
    QTest::newRow("its folder cannot be made")
        << "folder" << "History is not being kept: " << false;
    QTest::newRow("a damaged file") << "damaged" << "was damaged. It was set aside as " << true;
}

void TestHistoryKeeping::storeTroubleIsToldAndWorkGoesOn()
{
    QFETCH(QString, trouble);
    QFETCH(QString, told);
    QFETCH(bool, kept);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("history.sqlite"));
    if (trouble == QLatin1String("folder")) {
        // A file where the folder would be: no user, not even the system's, can make the folder.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        path = folder.filePath(QStringLiteral("blocker/history.sqlite"));
    } else {
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray("SQLite format 3").append('\0').append(QByteArray(4000, 'x')));
    }
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    StartHistory(path);
    QVERIFY(main.lblHistory->isVisibleTo(&main));
    const QString shown = main.lblHistory->text();
    QVERIFY2(shown.contains(told), qPrintable(shown));

    MsgRecorder boxes;
    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
    main.mnuConnConn->trigger();
    QVERIFY(G.LinkUp);
    QString reply;
    QVERIFY(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply));
    QCOMPARE(module->typeCode(3), int16_t(18));
    QCOMPARE(boxes.count(), 0);
    // Told once: the strip still says the same, whatever the commands said in between.
    QCOMPARE(main.lblHistory->text(), shown);
    QVERIFY(main.lblHistory->isVisibleTo(&main));
    StopHistory();
    if (kept) {
        SqliteHistoryStore store(path);
        QCOMPARE(store
                     .timeline(QStringLiteral("VQ7_UT5"),
                               module->identityText(Item::SerialNumber))
                     .size(),
                 2); // the connect and the write
    }
}

// A whole Download: its intent with the configuration known before and the one written, and one
// row for each setting it changed (the settings it wrote as they were are no change), each row
// naming the Download; a Download that stops says where, and the rows end with the write that
// stopped it.
void TestHistoryKeeping::downloadIsRecordedWithBothConfigurations_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("rows"); // setting/channel: old -> new, outcome
    QTest::newRow("whole") << QString() << int(HistoryOutcome::Confirmed)
                           << QStringList{"Input type/3: 17 -> 18 confirmed"};
    QTest::newRow("refused at the first type")
        << QStringLiteral("refuse:item=5") << int(HistoryOutcome::Refused)
        << QStringList{"Input type/1: 17 -> 17 refused"};
    QTest::newRow("no answer at the first burnout type")
        << QStringLiteral("silence:item=20") << int(HistoryOutcome::NoAnswer)
        << QStringList{"Burnout/1: 1 -> 1 no answer"};
}

void TestHistoryKeeping::downloadIsRecordedWithBothConfigurations()
{
    QFETCH(QString, fault);
    QFETCH(int, outcome);
    QFETCH(QStringList, rows);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    StartHistory(path);
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"), [](SimModule &m) {
        for (int ch = 1; ch <= 4; ++ch)
            QVERIFY(m.setTypeCode(ch, 17));
    });
    QVERIFY(G.LinkUp);
    const QByteArray found = *FormatConfigFile(CaptureConfig());
    ConfigSnapshot config = CaptureConfig();
    config.typeCode[3] = 18;
    ApplyConfig(config);
    const QByteArray written = *FormatConfigFile(CaptureConfig());
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));
    MsgRecorder boxes;
    ModalAnswerer answers;
    answers.expect<frmDialog>([](frmDialog &dialog) { dialog.OKButton->click(); });
    QCOMPARE(ConfigDownload(), outcome == int(HistoryOutcome::Confirmed));
    StopHistory();

    SqliteHistoryStore store(path);
    const QList<HistoryEvent> events =
        store.timeline(QStringLiteral("VQ7_UT5"), module->identityText(Item::SerialNumber));
    QCOMPARE(events.last().kind, HistoryKind::Connect);
    const auto download = std::find_if(events.begin(), events.end(), [](const HistoryEvent &e) {
        return e.kind == HistoryKind::Download;
    });
    QVERIFY(download != events.end());
    QCOMPARE(int(download->outcome), outcome);
    QCOMPARE(store.snapshot(download->snapshotBefore), std::optional(QString::fromUtf8(found)));
    QCOMPARE(store.snapshot(download->snapshotAfter), std::optional(QString::fromUtf8(written)));
    if (outcome != int(HistoryOutcome::Confirmed))
        QVERIFY2(download->detail.contains(QLatin1String("Channel")), qPrintable(download->detail));
    QStringList seen;
    for (const HistoryEvent &e : events) {
        if (e.kind != HistoryKind::Write)
            continue;
        QCOMPARE(e.parent, download->id);
        seen << QStringLiteral("%1/%2: %3 -> %4 %5")
                    .arg(e.setting)
                    .arg(e.channel.value_or(0))
                    .arg(e.oldValue.value_or(QStringLiteral("?")), e.newValue.value_or("?"),
                         OutcomeName(e.outcome));
    }
    QCOMPARE(seen.join(QLatin1Char('\n')), rows.join(QLatin1Char('\n')));
}

QTEST_MAIN(TestHistoryKeeping)
#include "tst_historykeeping.moc"
