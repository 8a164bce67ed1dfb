// Faults of the simulated module: their text form, what each does to the reply, and how the
// program's link sees them through the in-process port.

#include "link/TxtBus.h"
#include "sim/SimFault.h"
#include "sim/SimLine.h"
#include "tests/support/SimFixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

class TestSimFault : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function; as installAndReset shows, ResetProgramState removes any
    // installed simulated module, so one test's module and settings do not reach the next.
    void init() { ResetProgramState(); }

    void parseRoundTrip_data();
    void parseRoundTrip();
    void parseErrors_data();
    void parseErrors();
    void replyFaults_data();
    void replyFaults();
    void whichExchanges_data();
    void whichExchanges();

    void repliesComeThroughTheEventLoop();
    void installAndReset();
    void linkOverTheSimulatedPort();
    void restartOverTheLink();
    void silenceTimesOut();
    void chunkedReplyIsJoined();
    void refusalIsReported();
    void delayAndPacing();
    void dropClosesThePort();
};

// The canonical column shows what toString does to a fault: it fills in defaults (chunks gets
// gap=5), puts keys in a fixed order (reads, then n, then gap) and leaves out a default value
// (reply=illegal is dropped).
void TestSimFault::parseRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("canonical"); // the text form that toString gives back
    QTest::newRow("bare") << "silence" << "silence";
    QTest::newRow("item") << "silence:item=5" << "silence:item=5";
    QTest::newRow("after") << "silence:after=20" << "silence:after=20";
    QTest::newRow("command") << "garble:cmd=G01,times=2" << "garble:cmd=G01,times=2";
    QTest::newRow("chunks default gap") << "chunks:n=4" << "chunks:n=4,gap=5";
    QTest::newRow("chunks") << "chunks:gap=10,n=2,reads" << "chunks:reads,n=2,gap=10";
    QTest::newRow("wrong echo") << "wrong-echo:item=5,times=1" << "wrong-echo:item=5,times=1";
    QTest::newRow("wrong echo text") << "wrong-echo:text=00" << "wrong-echo:text=00";
    QTest::newRow("refuse invalid") << "refuse:item=16,reply=invalid"
                                    << "refuse:item=16,reply=invalid";
    QTest::newRow("refuse illegal") << "refuse:writes,reply=illegal" << "refuse:writes";
    QTest::newRow("delay") << "delay:ms=300" << "delay:ms=300";
    QTest::newRow("truncate") << "truncate:item=90" << "truncate:item=90";
    QTest::newRow("drop") << "drop:after=30" << "drop:after=30";
}

// Parsing the canonical text again and getting the same string back checks that toString's output
// is itself accepted by parse and is a fixed point.
void TestSimFault::parseRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, canonical);
    QString error;
    const auto fault = SimFault::parse(text, &error);
    QVERIFY2(fault, qPrintable(error));
    QCOMPARE(fault->toString(), canonical);
    const auto again = SimFault::parse(canonical);
    QVERIFY(again);
    QCOMPARE(again->toString(), canonical);
}

// Every row must be refused: an unknown kind or key, a value that is not a number, times=0, a
// negative after, delay without ms, fewer than two chunks, ms on a kind other than delay, an
// unknown reply and an empty cmd.
void TestSimFault::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown kind") << "mumble";
    QTest::newRow("empty") << "";
    QTest::newRow("unknown key") << "silence:colour=red";
    QTest::newRow("item not a number") << "silence:item=five";
    QTest::newRow("times 0") << "silence:times=0";
    QTest::newRow("negative after") << "silence:after=-1";
    QTest::newRow("delay without ms") << "delay";
    QTest::newRow("one chunk") << "chunks:n=1";
    QTest::newRow("ms on silence") << "silence:ms=5";
    QTest::newRow("bad refusal") << "refuse:reply=maybe";
    QTest::newRow("empty command") << "silence:cmd=";
}

void TestSimFault::parseErrors()
{
    QFETCH(QString, text);
    QString error;
    // A refused text gives an empty result and must also leave a message in error.
    QVERIFY(!SimFault::parse(text, &error));
    QVERIFY(!error.isEmpty());
}

// Each row lists the pieces the module sends for one command; an empty list means no answer, and
// wrong-echo answers D16 to the write D0117 unless text= sets the echo.
void TestSimFault::replyFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("command"); // sent after I92 (firmware) or I05 (type, ch 1)
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::newRow("none") << "" << QByteArray("D") << QByteArrayList{"DV3.00\r"};
    QTest::newRow("silence") << "silence" << QByteArray("D") << QByteArrayList{};
    QTest::newRow("truncate") << "truncate" << QByteArray("D") << QByteArrayList{"DV3"};
    QTest::newRow("chunks") << "chunks:n=3" << QByteArray("D")
                            << QByteArrayList{"DV", "3.", "00\r"};
    QTest::newRow("refuse") << "refuse" << QByteArray("D") << QByteArrayList{"Dillegal OPE\r"};
    QTest::newRow("wrong echo") << "wrong-echo" << QByteArray("D0117")
                                << QByteArrayList{"D16\r"};
    QTest::newRow("wrong echo text") << "wrong-echo:text=017" << QByteArray("D0117")
                                     << QByteArrayList{"D017\r"};
}

void TestSimFault::replyFaults()
{
    QFETCH(QString, fault);
    QFETCH(QByteArray, command);
    QFETCH(QByteArrayList, chunks);
    SimModule module(QStringLiteral("VQ7_UT5"));
    if (!fault.isEmpty())
        QVERIFY(module.addFault(fault));
    // The item is chosen first, so D reads item 92 and D0117 writes 0117 to item 5.
    module.reply(command == "D" ? "I92\r" : "I05\r");
    QCOMPARE(module.respond(command + '\r').chunks, chunks);
}

void TestSimFault::whichExchanges_data()
{
    QTest::addColumn<QString>("fault");
    // One character per command in the list below, 1 where that exchange got no reply; for example
    // after=5 lets the first five through and silences the last three, giving 00000111.
    QTest::addColumn<QString>("silenced"); // which of the commands below go unanswered
    // Commands: G01 I90 D I05 D01 D0117 I90 D
    QTest::newRow("every exchange") << "silence" << "11111111";
    QTest::newRow("on an item") << "silence:item=5" << "00001100";
    QTest::newRow("reads of an item") << "silence:item=5,reads" << "00001000";
    QTest::newRow("writes") << "silence:writes" << "00000100";
    QTest::newRow("a command") << "silence:cmd=I90" << "01000010";
    QTest::newRow("after 5") << "silence:after=5" << "00000111";
    QTest::newRow("twice") << "silence:cmd=D,times=2" << "00100001";
    QTest::newRow("once") << "silence:cmd=D,times=1" << "00100000";
    // The bare D after I90 and D01 count as reads and D0117 as a write, so the first two reads are
    // positions 3 and 5: 00101000.
    QTest::newRow("data reads twice") << "silence:reads,times=2" << "00101000";
}

void TestSimFault::whichExchanges()
{
    QFETCH(QString, fault);
    QFETCH(QString, silenced);
    SimModule module(QStringLiteral("VQ7_UT5"));
    QVERIFY(module.addFault(fault));
    const QByteArrayList commands{"G01", "I90", "D", "I05", "D01", "D0117", "I90", "D"};
    QString got;
    for (const QByteArray &c : commands)
        got += module.respond(c + '\r').chunks.isEmpty() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(got, silenced);
    // Silenced exchanges are still counted, so all eight commands show up.
    QCOMPARE(module.exchangeCount(), 8);
}

// The in-process port answers later, never inside the write, so the program's wait loop runs.
void TestSimFault::repliesComeThroughTheEventLoop()
{
    auto module = std::make_shared<SimModule>(QStringLiteral("VQ7_UT5"));
    SimSerialPort port(module);
    port.setCommPort(1);
    QVERIFY(port.open());
    QVERIFY(port.output("G0"));
    QVERIFY(port.output("1\r")); // a command may come in pieces
    // Nothing is waiting directly after the write, which shows the reply is queued for later
    // rather than given inside output.
    QCOMPARE(port.inBufferCount(), 0);
    // "Denter item\r" is 12 bytes, and QTRY_COMPARE keeps the event loop running until all of them
    // have arrived.
    QTRY_COMPARE(port.inBufferCount(), 12);
    QCOMPARE(port.input(), QByteArray("Denter item\r"));
    QCOMPARE(port.inBufferCount(), 0);
    port.close();
    // Once the port is closed, writing fails and leaves an error text.
    QVERIFY(!port.output("G01\r"));
    QVERIFY(!port.errorString().isEmpty());
    // A module wired to COM2 is not found on COM1.
    module->setCablePort(2);
    QVERIFY(!port.open());
    port.setCommPort(2);
    QVERIFY(port.open());
}

void TestSimFault::installAndReset()
{
    // InstallSimModule makes each CommHost's MSComm1 a SimSerialPort on this module; the inner
    // scope destroys that host before the reset.
    auto module = InstallSimModule(QStringLiteral("VQ7_K6"));
    {
        CommHost host;
        auto *port = dynamic_cast<SimSerialPort *>(&host.MSComm1());
        QVERIFY(port);
        QCOMPARE(&port->module(), module.get());
    }
    ResetProgramState();
    CommHost host;
    QVERIFY(!dynamic_cast<SimSerialPort *>(&host.MSComm1()));
    // A model name the simulator does not know throws rather than installing anything.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, InstallSimModule(QStringLiteral("VQ7_XX")));
}

void TestSimFault::linkOverTheSimulatedPort()
{
    SimFixture sim(QStringLiteral("VQ7S_UT8"));
    MsgRecorder boxes;
    QVERIFY(sim.open());
    QString reply;
    QVERIFY(DataRead(90, 0, reply));
    QCOMPARE(reply, QStringLiteral("VQ7S_UT8"));
    // ForceChannelField is set only around this read, so channel 0 goes out as D00 instead of a
    // bare D, as commandsText below shows.
    G.ForceChannelField = true;
    QVERIFY(DataRead(2, 0, reply));
    G.ForceChannelField = false;
    QCOMPARE(reply, QStringLiteral("48"));
    // Writing 0319 to item 5 sets channel 3's type to 19, and the reply carries only the 19.
    QVERIFY(ParameterWrite(5, QStringLiteral("0319"), reply));
    QCOMPARE(reply, QStringLiteral("19"));
    QCOMPARE(sim.module->typeCode(3), int16_t(19));
    // The comma in 2,5 reaches the module as a point: it stores 2.5 and the transcript shows D2.5.
    QVERIFY(ParameterWrite(16, QStringLiteral("2,5"), reply));
    QCOMPARE(sim.module->filterText(), QStringLiteral("2.5"));
    QCOMPARE(sim.module->commandsText(),
             QStringLiteral("G01 I90 D I02 D00 I05 D0319 I16 D2.5"));
    QCOMPARE(boxes.count(), 0);
}

// The Modbus window's restart: G99, I90, DRESET without waiting, a pause, then G01 again. A
// group select during the restart gets no answer.
void TestSimFault::restartOverTheLink()
{
    SimFixture sim(QStringLiteral("VQ7_L7"), 150);
    MsgRecorder boxes;
    QVERIFY(sim.open());
    sim.module->setRestartMs(1000);
    QString reply;
    QVERIFY(GroupCommand(99, reply));
    // The next write is sent without waiting for a reply, because the module answers nothing while
    // it restarts.
    G.NoReplyNext = true;
    QVERIFY(ParameterWrite(90, QStringLiteral("RESET"), reply));
    QVERIFY(sim.module->restarting());
    QVERIFY(!GroupCommand(1, reply)); // three time-outs while the module restarts
    QCOMPARE(boxes.count(), 4);
    // Waits in the event loop until the 1000 ms restart set above has run out.
    QTRY_VERIFY(!sim.module->restarting());
    // Clearing here leaves only boxes raised after the restart for the count below.
    boxes.clear();
    QVERIFY(GroupCommand(1, reply));
    QCOMPARE(DataRead(90, 0, reply) ? reply : QString(), QStringLiteral("VQ7_L7"));
    QCOMPARE(boxes.count(), 0);
    // The transcript starts with the G01 sent by open, then G99, I90, DRESET and the three
    // unanswered G01 tries.
    QVERIFY(sim.module->commandsText().startsWith(QLatin1String("G01 G99 I90 DRESET G01 G01 G01")));
}

void TestSimFault::silenceTimesOut()
{
    SimFixture sim(QStringLiteral("VQ7_UT5"), 200);
    MsgRecorder boxes;
    QVERIFY(sim.open());
    // The silence hits only exchanges on item 3 and is used up after one of them; the item select
    // itself is still answered.
    sim.module->addFault(SimFault::silence().onItem(3).limit(1));
    QString reply;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!DataRead(3, 1, reply));
    QVERIFY(clock.elapsed() >= 190);
    QCOMPARE(boxes.prompts(), QStringList{QStringLiteral("Timeout")});
    QVERIFY(DataRead(3, 1, reply)); // the fault is spent
    // The second read added I03 and D01 at the end of the transcript, so three entries from the
    // end is the first read's D01, the one that was silenced.
    QVERIFY(!sim.module->transcript().at(sim.module->transcript().size() - 3).answered);
}

void TestSimFault::chunkedReplyIsJoined()
{
    SimFixture sim(QStringLiteral("VQ7_UT5"));
    MsgRecorder boxes;
    QVERIFY(sim.open());
    // The reply comes in four pieces, and the read must still give the whole model name with no
    // box.
    sim.module->addFault(SimFault::chunks(4, 15));
    QString reply;
    QVERIFY(DataRead(90, 0, reply));
    QCOMPARE(reply, QStringLiteral("VQ7_UT5"));
    QCOMPARE(boxes.count(), 0);
}

void TestSimFault::refusalIsReported()
{
    SimFixture sim(QStringLiteral("VQ7_UT5"));
    MsgRecorder boxes;
    QVERIFY(sim.open());
    QVERIFY(sim.module->addFault(QStringLiteral("refuse:item=16,reply=invalid")));
    QString reply;
    // The refused write returns false and raises a single box titled Parameter Write.
    QVERIFY(!ParameterWrite(16, QStringLiteral("2.0"), reply));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Parameter Write"));
    QCOMPARE(sim.module->filterText(), QStringLiteral("1.0")); // a refused write changes nothing
    sim.module->addFault(SimFault::wrongEcho().onItem(5).limit(1));
    QVERIFY(ParameterWrite(5, QStringLiteral("0117"), reply));
    // With its echo wrong once, the write still returns true, but the reply is not the 17 that was
    // written.
    QVERIFY(reply != QLatin1String("17"));
}

// A delay holds the reply back; pacing spreads the command and the reply over the wire time of
// 9600 baud (about 1.04 ms a byte).
void TestSimFault::delayAndPacing()
{
    SimFixture sim(QStringLiteral("VQ7_UT5"));
    MsgRecorder boxes;
    QVERIFY(sim.open());
    // With the module's own reply delay at zero, the 150 ms measured below can only come from the
    // delay fault.
    sim.module->setReplyDelay(0);
    QString reply;
    QElapsedTimer clock;
    sim.module->addFault(SimFault::delay(150).limit(1));
    clock.start();
    QVERIFY(DataRead(92, 0, reply));
    QVERIFY(clock.elapsed() >= 150);

    sim.module->setPaced(true);
    clock.restart();
    for (int i = 0; i < 5; ++i)
        QVERIFY(DataRead(90, 0, reply)); // I90 CR, D90 CR, D CR, DVQ7_UT5 CR: 19 bytes
    // 5 reads of 19 bytes is 95 bytes; at about 1.04 ms a byte that is roughly 99 ms of wire time.
    const qint64 wireNs = 5 * 19 * SimLine::ByteNs;
    // If the check fails, the message shows the elapsed milliseconds.
    QVERIFY2(clock.nsecsElapsed() >= wireNs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(boxes.count(), 0);
}

void TestSimFault::dropClosesThePort()
{
    SimFixture sim(QStringLiteral("VQ7_E4"));
    MsgRecorder boxes;
    QVERIFY(sim.open());
    // DataRead(7, 1) sends I07 and then D01, so it is the D01 exchange that drops the connection
    // and closes the port.
    sim.module->addFault(SimFault::drop().onCommand("D01"));
    QString reply;
    QVERIFY(!DataRead(7, 1, reply));
    QVERIFY(!G.CommForm->MSComm1().isOpen());
    QVERIFY(sim.module->transcript().last().dropped);
    QVERIFY(!boxes.prompts().isEmpty());
    // A drop ordered from outside does the same.
    boxes.clear();
    {
        ConnectAttempt reconnect; // after a loss only a Connect opens the link again
        QVERIFY(sim.open());
    }
    // A drop ordered from outside closes the port later, so QTRY_VERIFY keeps the event loop
    // running until it is closed.
    sim.module->dropConnection();
    QTRY_VERIFY(!G.CommForm->MSComm1().isOpen());
}

// Builds main to run every private slot, with init before each; the moc include is needed because
// the Q_OBJECT class is defined in this file.
QTEST_MAIN(TestSimFault)
#include "tst_simfault.moc"
