// The cable pulled and put back: the status strip says the module is lost, offers Reconnect once
// the same device is back, and Reconnect (or Connect) connects again on it without the port
// dialog; monitoring does not start again by itself. Tried in-process, and against the simulator
// program whose line comes back on a new device after a drop.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/ReconnectStrip.h"
#include "link/CommLog.h"
#include "link/LinkRecovery.h"
#include "link/LinkStatus.h"
#include "link/MemorySerialPort.h"
#include "link/PortNames.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/SimFixture.h"
#include "tests/support/SimProgram.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Monitoring from Start until the loop ends by itself (here: the port going away).
bool monitorUntilItEnds(frmMain &main)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { G.MonitorOn = false; });
    guard.start(20000);
    main.mnuMonitorStart->trigger();
    return guard.isActive();
}

void connectOn(frmMain &main, int port)
{
    ModalAnswerer answers;
    answers.expect<frmCommPort>([port](frmCommPort &dialog) {
        dialog.Option1(port)->setChecked(true);
        dialog.cmdOK->click();
    });
    MsgRecorder boxes;
    main.mnuConnConn->trigger();
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        ResetProgramState();
        qunsetenv("TARVIK_COM1");
    }
    void cleanup() { qunsetenv("TARVIK_COM1"); }

    void lostThenBackInProcess();
    void connectAsksWhenTheDeviceIsNotBack();
    void reconnectThatCannotOpenAsksNextTime();
    void failedReconnectPutsCommandsBack_data();
    void failedReconnectPutsCommandsBack();
    void replugAgainstTheSimulator_data();
    void replugAgainstTheSimulator();
};

// The module is lost while monitoring; its device is there again: Reconnect connects on COM2, the
// port it was on, without asking, and the strip goes away. Monitoring waits for Start.
void TestReconnect::lostThenBackInProcess()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    ReconnectStrip &strip = *main.reconnectStrip;
    QVERIFY(strip.isHidden());
    connectOn(main, 2);
    QVERIFY(G.LinkUp);

    QTimer::singleShot(300, module.get(), [module] { module->dropConnection(); });
    MsgRecorder boxes;
    QVERIFY(monitorUntilItEnds(main));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(!G.LinkUp);
    QVERIFY(!strip.isHidden());
    QCOMPARE(strip.lblLinkLost->text(), QStringLiteral("Module lost — reconnect when it is back"));
    QCOMPARE(LinkRecovery::Instance().lostPort().value_or(0), 2);

    // The in-process module is back at once; the strip sees it at its next look.
    strip.Refresh();
    QVERIFY(!strip.cmdReconnect->isHidden());
    QCOMPARE(strip.cmdReconnect->text(), QStringLiteral("Reconnect COM2"));

    module->clearTranscript();
    boxes.clear();
    ModalAnswerer answers; // none expected: no port dialog
    strip.cmdReconnect->click();
    QVERIFY2(answers.shown().isEmpty(), qPrintable(answers.shown().join(" / ")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QVERIFY(G.LinkUp);
    QCOMPARE(main.MSComm1().commPort(), 2);
    QCOMPARE(CommandsOf(*module).first(), QStringLiteral("G01"));
    QCOMPARE(main.lblData(1)->text(), QStringLiteral("VQ7_UT5"));
    QVERIFY(main.mnuConnDisConn->isEnabled());
    QVERIFY(main.mnuMonitorStart->isEnabled());
    QVERIFY(!G.MonitorOn);
    QVERIFY(strip.isHidden());
    QVERIFY(!LinkRecovery::Instance().lostPort());
}

// While the lost device is not back, Connect asks for the port as always; a link on another port
// ends the wait for the lost one.
void TestReconnect::connectAsksWhenTheDeviceIsNotBack()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    connectOn(main, 1);
    QVERIFY(G.LinkUp);
    {
        MsgRecorder boxes;
        module->dropConnection();
        QTRY_VERIFY(!G.LinkUp);
        QCOMPARE(boxes.count(), 1);
    }
    module->setCablePort(2); // the module is on the other port now; COM1 is not back
    main.reconnectStrip->Refresh();
    QVERIFY(!main.reconnectStrip->isHidden());
    QVERIFY(main.reconnectStrip->cmdReconnect->isHidden());

    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) {
        dialog.Option1(2)->setChecked(true);
        dialog.cmdOK->click();
    });
    MsgRecorder boxes;
    main.mnuConnConn->trigger();
    QCOMPARE(answers.shown(), QStringList{"frmCommPort"});
    QVERIFY(G.LinkUp);
    QVERIFY(main.reconnectStrip->isHidden());
    QVERIFY(!LinkRecovery::Instance().lostPort());
}

// The lost device is back but will not open (another program took it): Reconnect says why, once,
// and the next Connect asks for the port again instead of trying the same one without end.
void TestReconnect::reconnectThatCannotOpenAsksNextTime()
{
    SetSerialPortFactory([] { return std::make_unique<MemorySerialPort>(); });
    frmMain &main = Forms::get<frmMain>();
    auto &port = static_cast<MemorySerialPort &>(main.MSComm1());
    main.mnuModelModel(1)->trigger(); // as after the connect whose line was then lost
    G.CommForm = &main;
    LinkRecovery::Instance().noteLost(2);
    ReconnectStrip &strip = *main.reconnectStrip;
    QVERIFY(!strip.cmdReconnect->isHidden());

    const QString busy = QStringLiteral("COM2 (/dev/ttyUSB0) cannot be opened: busy");
    port.failNextOpen(busy);
    {
        MsgRecorder boxes;
        ModalAnswerer answers; // none expected: no port dialog
        strip.cmdReconnect->click();
        QVERIFY2(answers.shown().isEmpty(), qPrintable(answers.shown().join(" / ")));
        QCOMPARE(boxes.prompts(), QStringList{busy});
    }
    QVERIFY(!G.LinkUp);
    QVERIFY(!main.mnuConnDisConn->isEnabled());
    QVERIFY(!main.button(QStringLiteral("MonitorStart"))->isEnabled());
    QVERIFY(strip.isHidden());
    QVERIFY(main.mnuConnConn->isEnabled());

    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.reject(); });
    MsgRecorder boxes;
    main.mnuConnConn->trigger();
    QCOMPARE(answers.shown(), QStringList{"frmCommPort"});
    QCOMPARE(boxes.prompts(), QStringList{"No communication port was chosen."});
}

void TestReconnect::failedReconnectPutsCommandsBack_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("module silent") << "silence" << "Communication failed";
    QTest::newRow("identity garbled") << "garble" << "Upload Incomplete";
}

// The device is back but the module on it does not answer, or not sensibly: Reconnect says why
// in one box and leaves the commands of the lost state as they were; the module stays lost, so no
// window may write to it.
void TestReconnect::failedReconnectPutsCommandsBack()
{
    QFETCH(QString, fault);
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(150);
    connectOn(main, 1);
    QVERIFY(G.LinkUp);
    {
        MsgRecorder boxes;
        module->dropConnection();
        QTRY_VERIFY(!G.LinkUp);
    }
    ReconnectStrip &strip = *main.reconnectStrip;
    strip.Refresh();
    QVERIFY(!strip.cmdReconnect->isHidden());
    const QStringList before = CommandStatesOf(main);

    if (fault == QLatin1String("silence"))
        module->addFault(SimFault::silence());
    else
        module->addFault(SimFault::garble().onItem(90));
    MsgRecorder boxes;
    ModalAnswerer answers;
    strip.cmdReconnect->click();
    QVERIFY2(answers.shown().isEmpty(), qPrintable(answers.shown().join(" / ")));
    QCOMPARE(boxes.count(), 1);
    QFETCH(QString, prompt);
    QVERIFY2(boxes.boxes()[0].prompt.startsWith(prompt), qPrintable(boxes.boxes()[0].prompt));
    QCOMPARE(CommandStatesOf(main), before);
    QVERIFY(!G.LinkUp);
    QVERIFY(LinkStatus::Instance().IsLost());
}

void TestReconnect::replugAgainstTheSimulator_data()
{
    QTest::addColumn<bool>("byIdentity");
    QTest::newRow("COM1 named by TARVIK_COM1") << false;
    QTest::newRow("COM1 a remembered adapter, found by its identity") << true;
}

// tarvik-sim drops the line while monitoring runs and comes back a moment later on a new device:
// one message, the strip, then Reconnect without the port dialog, and the module reads again.
void TestReconnect::replugAgainstTheSimulator()
{
#ifndef Q_OS_UNIX
    QSKIP("the simulator program serves on a pseudo-terminal, which this system has not");
#else
    QFETCH(bool, byIdentity);
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    SimProgram sim;
    // The connect takes fewer exchanges than this; the drop comes during monitoring.
    QVERIFY(sim.start({"--model", "VQ7_UT5", "--link", link, "--fault", "drop:after=200,times=1"}));
    const QString firstDevice = QFileInfo(link).canonicalFilePath();
    QVERIFY(!firstDevice.isEmpty());
    // Held open here (never read) so that the simulator cannot come back under the same name.
    const int holder = ::open(QFile::encodeName(firstDevice).constData(),
                              O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(holder >= 0);
    const auto release = qScopeGuard([holder] { ::close(holder); });

    if (byIdentity) {
        // The adapter as the system would list it: wherever the simulator's device is now.
        SetPortLister([link] {
            const QString device = QFileInfo(link).canonicalFilePath();
            if (device.isEmpty())
                return QList<PortEntry>{};
            return QList<PortEntry>{{device, "FT232R USB UART", "FTDI", "SIM1", 0x0403, 0x6001}};
        });
        RememberAdapter(1, {firstDevice, "FT232R USB UART", "FTDI", "SIM1", 0x0403, 0x6001});
        QCOMPARE(PortDeviceName(1), firstDevice);
    } else {
        qputenv("TARVIK_COM1", QFile::encodeName(link));
    }

    frmMain &main = Forms::get<frmMain>();
    connectOn(main, 1);
    QVERIFY(G.LinkUp);
    QVERIFY(CommLog::Instance().counters().exchanges < 200);

    MsgRecorder boxes;
    QVERIFY(monitorUntilItEnds(main));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.boxes()[0].prompt.startsWith(
                 QStringLiteral("The connection to the module was lost: COM1 (%1)")
                     .arg(byIdentity ? firstDevice : link)),
             qPrintable(boxes.boxes()[0].prompt));
    ReconnectStrip &strip = *main.reconnectStrip;
    QVERIFY(!strip.isHidden());
    QVERIFY(strip.cmdReconnect->isHidden()); // the line is still down

    QTRY_VERIFY_WITH_TIMEOUT(!strip.cmdReconnect->isHidden(), 10000);
    boxes.clear();
    ModalAnswerer answers;
    strip.cmdReconnect->click();
    QVERIFY2(answers.shown().isEmpty(), qPrintable(answers.shown().join(" / ")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QVERIFY(G.LinkUp);
    QCOMPARE(main.lblData(1)->text(), QStringLiteral("VQ7_UT5"));
    QVERIFY(!G.MonitorOn);
    QVERIFY(strip.isHidden());
    const QString secondDevice = QFileInfo(link).canonicalFilePath();
    QVERIFY2(secondDevice != firstDevice, qPrintable(secondDevice));
    QCOMPARE(main.MSComm1().deviceName(), byIdentity ? secondDevice : link);

    // The log tells the story: lost once, opened again.
    const CommLog &log = CommLog::Instance();
    int lost = 0, openedAfter = 0;
    for (qint64 seq = log.firstSeq(); seq < log.endSeq(); ++seq) {
        if (log.kindOf(seq) == CommLog::Kind::Lost)
            ++lost;
        else if (lost > 0 && log.kindOf(seq) == CommLog::Kind::Opened)
            ++openedAfter;
    }
    QCOMPARE(lost, 1);
    QCOMPARE(openedAfter, 1);
#endif
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
