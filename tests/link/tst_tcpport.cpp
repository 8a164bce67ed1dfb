// A port that is a serial device server in raw TCP mode (tcp://HOST:PORT): the address as typed,
// the reasons a connect fails, the line itself against a server in the test, the check whether
// the address answers again, and the whole program against tarvik-sim --tcp: Connect and a
// monitoring sweep put the same bytes on the wire as on a serial line, and a connection dropped
// while a reply is awaited is a lost link that Reconnect brings back.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/Readings.h"
#include "connection/ReconnectStrip.h"
#include "link/CommLog.h"
#include "link/Communication.h"
#include "link/LinkRecovery.h"
#include "link/TcpAddress.h"
#include "link/TcpSerialPort.h"
#include "model/Globals.h"
#include "tests/support/SimProgram.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

void setCom1(const QString &device)
{
    qputenv("TARVIK_COM1", device.toLocal8Bit());
}

// A port number on this computer that nobody listens on (one the system just gave out).
quint16 unusedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// A listener that never accepts and whose queue is full: the system no longer completes
// connects to it, so a client gets no answer at all, as from an address where nothing replies.
struct DeafListener
{
    bool start()
    {
        server.setListenBacklogSize(0);
        if (!server.listen(QHostAddress::LocalHost))
            return false;
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, server.serverPort());
            const bool connected = socket->waitForConnected(300);
            fillers.push_back(std::move(socket));
            if (!connected)
                return true; // the queue is full now
        }
        return false;
    }
    QString address() const
    {
        return QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    }
    QTcpServer server;
    std::vector<std::unique_ptr<QTcpSocket>> fillers;
};

// A device server in the test: takes one client and keeps what it sends.
struct FakeServer
{
    bool listen(quint16 port = 0)
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            ++connections;
            QObject::connect(client, &QTcpSocket::readyRead,
                             [this] { received += client->readAll(); });
        });
        return server.listen(QHostAddress::LocalHost, port);
    }
    QString address() const
    {
        return QStringLiteral("tcp://127.0.0.1:%1").arg(server.serverPort());
    }
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QByteArray received;
    int connections = 0;
};

// The transcript of tarvik-sim without its times: "> COMMAND  < REPLY" per exchange.
QStringList exchangesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        lines << line.mid(line.indexOf(QLatin1Char('>')));
    }
    return lines;
}

QStringList commandsOf(const QStringList &exchanges)
{
    QStringList commands;
    for (const QString &e : exchanges)
        commands << e.section(QStringLiteral("  <"), 0, 0);
    return commands;
}

void connectOnCom1(frmMain &main)
{
    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) {
        dialog.Option1(1)->setChecked(true);
        dialog.cmdOK->click();
    });
    main.mnuConnConn->trigger();
}

} // namespace

class TestTcpPort : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        ResetProgramState();
        qunsetenv("TARVIK_COM1");
        TcpSerialPort::setConnectTimeoutMs(0);
    }
    void cleanup()
    {
        qunsetenv("TARVIK_COM1");
        TcpSerialPort::setConnectTimeoutMs(0);
    }

    void address_data();
    void address();
    void openFailures_data();
    void openFailures();
    void lineAndDroppedConnection();
    void closeNotYetReportedIsFoundByALook();
    void devicePresentFollowsTheAddress();
    void sameWireAsOnASerialLine();
    void droppedWhileAwaitingThenReconnect();
};

void TestTcpPort::address_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("why"); // part of the reason given for a refusal

    QTest::newRow("IPv4") << "tcp://192.168.1.50:4001"
                          << "192.168.1.50" << 4001 << "";
    QTest::newRow("host name") << "tcp://ds-line3.plant.example:23"
                               << "ds-line3.plant.example" << 23 << "";
    QTest::newRow("single-label name") << "tcp://localhost:1"
                                       << "localhost" << 1 << "";
    QTest::newRow("scheme in capitals") << "TCP://10.0.0.7:65535"
                                        << "10.0.0.7" << 65535 << "";
    QTest::newRow("IPv6 in brackets") << "tcp://[fe80::1]:4001"
                                      << "fe80::1" << 4001 << "";
    QTest::newRow("IPv6 loopback") << "tcp://[::1]:5000"
                                   << "::1" << 5000 << "";

    QTest::newRow("no scheme") << "192.168.1.50:4001"
                               << "" << 0 << "tcp://";
    QTest::newRow("other scheme") << "udp://192.168.1.50:4001"
                                  << "" << 0 << "tcp://";
    QTest::newRow("no port") << "tcp://192.168.1.50"
                             << "" << 0 << "port number is missing";
    QTest::newRow("empty port") << "tcp://192.168.1.50:"
                                << "" << 0 << "no port number";
    QTest::newRow("port 0") << "tcp://192.168.1.50:0"
                            << "" << 0 << "\"0\" is no port number";
    QTest::newRow("port too big") << "tcp://192.168.1.50:65536"
                                  << "" << 0 << "\"65536\" is no port number";
    QTest::newRow("port not a number") << "tcp://host:telnet"
                                       << "" << 0 << "\"telnet\"";
    QTest::newRow("signed port") << "tcp://host:+23"
                                 << "" << 0 << "\"+23\"";
    QTest::newRow("no host") << "tcp://:4001"
                             << "" << 0 << "host is missing";
    QTest::newRow("IPv4 of three parts") << "tcp://192.168.1:4001"
                                         << "" << 0 << "\"192.168.1\" is no host name";
    QTest::newRow("IPv4 out of range") << "tcp://192.168.1.300:4001"
                                       << "" << 0 << "\"192.168.1.300\"";
    QTest::newRow("underscore in name") << "tcp://line_3:4001"
                                        << "" << 0 << "\"line_3\"";
    QTest::newRow("space in name") << "tcp://line 3:4001"
                                   << "" << 0 << "\"line 3\"";
    QTest::newRow("path after the port") << "tcp://host:4001/x"
                                         << "" << 0 << "\"4001/x\"";
    QTest::newRow("user before the host") << "tcp://me@host:4001"
                                          << "" << 0 << "\"me@host\"";
    QTest::newRow("IPv6 without brackets") << "tcp://fe80::1:4001"
                                           << "" << 0 << "brackets";
    QTest::newRow("IPv6 bracket not closed") << "tcp://[fe80::1:4001"
                                             << "" << 0 << "brackets";
    QTest::newRow("IPv4 in brackets") << "tcp://[10.0.0.1]:4001"
                                      << "" << 0 << "\"10.0.0.1\"";
    QTest::newRow("IPv6 without port") << "tcp://[::1]"
                                       << "" << 0 << "port number is missing";
}

void TestTcpPort::address()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, why);
    QString reason;
    const auto parsed = ParseTcpAddress(text, &reason);
    if (host.isEmpty()) {
        QVERIFY2(!parsed, qPrintable(parsed ? parsed->text() : QString()));
        QVERIFY2(reason.contains(why), qPrintable(reason));
        return;
    }
    QVERIFY2(parsed, qPrintable(reason));
    QCOMPARE(parsed->host, host);
    QCOMPARE(int(parsed->port), port);
    // What is remembered and shown reads back the same.
    const auto again = ParseTcpAddress(parsed->text());
    QVERIFY(again);
    QCOMPARE(again->host, host);
    QCOMPARE(int(again->port), port);
}

void TestTcpPort::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("says"); // parts of the failure text, in order
    QTest::newRow("nothing listens")
        << "refused"
        << QStringList{"COM1 (tcp://127.0.0.1:", ") cannot be opened: connection refused\n\n",
                       "Nothing accepts connections at tcp://127.0.0.1:",
                       "many device servers take one client at a time"};
    QTest::newRow("name not found")
        << "name"
        << QStringList{"COM1 (tcp://line3.invalid:4001) cannot be opened: host name not found\n\n",
                       "The host name in tcp://line3.invalid:4001 is not known"};
    QTest::newRow("no answer") << "silent"
                               << QStringList{
                                      "COM1 (tcp://127.0.0.1:", ") cannot be opened: no answer\n\n",
                                      "No answer from tcp://127.0.0.1:", " within 1 seconds"};
    QTest::newRow("no address")
        << "malformed"
        << QStringList{
               "COM1 (tcp://192.168.1.50) is no network address: the port number is missing"};
}

// Each failure names the port and the address and says why; the port stays closed, and a silent
// address is given up at the time-out, not later.
void TestTcpPort::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, says);
    DeafListener deaf;
    if (kind == QLatin1String("refused")) {
        const quint16 port = unusedPort();
        QVERIFY(port);
        setCom1(QStringLiteral("tcp://127.0.0.1:%1").arg(port));
    } else if (kind == QLatin1String("name")) {
        setCom1(QStringLiteral("tcp://line3.invalid:4001"));
    } else if (kind == QLatin1String("silent")) {
        QVERIFY(deaf.start());
        setCom1(deaf.address());
        TcpSerialPort::setConnectTimeoutMs(700);
    } else {
        setCom1(QStringLiteral("tcp://192.168.1.50"));
    }
    TcpSerialPort port;
    port.setSettings(LineSettingsText);
    port.setCommPort(1);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port.open());
    const qint64 ms = clock.elapsed();
    QVERIFY(!port.isOpen());
    QVERIFY(!port.lost());
    const QString text = port.errorString();
    qsizetype at = 0;
    for (const QString &part : says) {
        const qsizetype found = text.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(QStringLiteral("\"%1\" not in: %2").arg(part, text)));
        at = found + part.size();
    }
    if (kind == QLatin1String("silent"))
        QVERIFY2(ms >= 650 && ms < 2000, qPrintable(QString::number(ms)));
    else
        QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
    QVERIFY(!port.output("G01\r"));
}

// Bytes both ways unchanged and as they come, then the server going away: the port is lost once,
// closed, and says why.
void TestTcpPort::lineAndDroppedConnection()
{
    FakeServer server;
    QVERIFY(server.listen());
    setCom1(server.address());
    TcpSerialPort port;
    port.setCommPort(1);
    QSignalSpy lost(&port, &SerialPort::portLost);
    QVERIFY2(port.open(), qPrintable(port.errorString()));
    QVERIFY(port.isOpen());
    QCOMPARE(port.deviceName(), server.address());
    QTRY_VERIFY(server.client);

    QVERIFY(port.output("G01\r"));
    QVERIFY(port.output("I90\r"));
    QTRY_COMPARE(server.received, QByteArray("G01\rI90\r"));
    QCOMPARE(port.inBufferCount(), 0);
    server.client->write("Denter");
    QTRY_COMPARE(port.inBufferCount(), 6);
    server.client->write(" item\r");
    QTRY_COMPARE(port.inBufferCount(), 12);
    QCOMPARE(port.input(), QByteArray("Denter item\r"));
    QCOMPARE(port.inBufferCount(), 0);

    // Asked whether the address answers while connected (a window polling for it): no second
    // connection, which a server taking one client would set against this one.
    port.devicePresent(1);
    QTest::qWait(100);
    port.devicePresent(1);
    QTest::qWait(100);
    QCOMPARE(server.connections, 1);

    server.client->close();
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(port.lost());
    QVERIFY(!port.isOpen());
    QCOMPARE(port.errorString(),
             QStringLiteral("COM1 (%1): the port is no longer available (the device server closed "
                            "the connection)")
                 .arg(server.address()));
    QVERIFY(!port.output("G01\r"));
    QTest::qWait(100);
    QCOMPARE(lost.count(), 1);

    // Open again once the server listens: the loss is over.
    QVERIFY2(port.open(), qPrintable(port.errorString()));
    QVERIFY(!port.lost());
}

// A peer's close that the event loop has not reported (seen under Wine, where it only showed at the
// next write): a reply wait that timed out looks at the line once, and finds the connection gone.
void TestTcpPort::closeNotYetReportedIsFoundByALook()
{
    FakeServer server;
    QVERIFY(server.listen());
    setCom1(server.address());
    TcpSerialPort port;
    port.setCommPort(1);
    QSignalSpy lost(&port, &SerialPort::portLost);
    QVERIFY2(port.open(), qPrintable(port.errorString()));
    QTRY_VERIFY(server.client);

    server.client->close();
    QTest::qSleep(200); // the close reaches this end; no event runs meanwhile
    QVERIFY(!port.lost());
    port.checkLine();
    QCOMPARE(lost.count(), 1);
    QVERIFY(!port.isOpen());
    QVERIFY2(port.errorString().contains(QStringLiteral("closed")), qPrintable(port.errorString()));

    // A connection that is there is left as it is.
    QVERIFY2(port.open(), qPrintable(port.errorString()));
    QTRY_VERIFY(server.client && server.client->state() == QAbstractSocket::ConnectedState);
    port.checkLine();
    QVERIFY(port.isOpen());
    QVERIFY(!port.lost());
}

// Whether the address answers, as the lost link's Reconnect asks it every second: never blocking,
// right by the next question after the server comes or goes.
void TestTcpPort::devicePresentFollowsTheAddress()
{
    const quint16 number = unusedPort();
    QVERIFY(number);
    setCom1(QStringLiteral("tcp://127.0.0.1:%1").arg(number));
    TcpSerialPort port;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!port.devicePresent(1));
    QVERIFY(clock.elapsed() < 100);
    QTest::qWait(200);
    QVERIFY(!port.devicePresent(1));

    FakeServer server;
    QVERIFY(server.listen(number));
    QTRY_VERIFY(port.devicePresent(1));
    QVERIFY(!port.devicePresent(2)); // COM2 is no device server

    server.server.close();
    if (server.client)
        server.client->abort();
    QTRY_VERIFY(!port.devicePresent(1));
}

// Connect, identify and one monitoring sweep of a UT5: the program writes the same commands, in
// the same order, through tarvik-sim on a pseudo-terminal and through tarvik-sim --tcp, and gets
// the same replies apart from the live values.
void TestTcpPort::sameWireAsOnASerialLine()
{
#ifdef Q_OS_WIN
    QSKIP("compares with tarvik-sim on a pseudo-terminal, which Windows has not");
#endif
    QTemporaryDir dir;
    QStringList wires[2];
    for (int tcp = 0; tcp < 2; ++tcp) {
        ResetProgramState();
        const QString transcript = dir.filePath(QStringLiteral("wire%1.txt").arg(tcp));
        SimProgram sim;
        QStringList arguments{"--model", "VQ7_UT5", "--transcript", transcript};
        if (tcp)
            arguments << "--tcp"
                      << "127.0.0.1:0";
        else
            arguments << "--link" << dir.filePath(QStringLiteral("com1"));
        QVERIFY(sim.start(arguments));
        QCOMPARE(IsTcpAddress(sim.device), bool(tcp));
        setCom1(tcp ? sim.device : dir.filePath(QStringLiteral("com1")));
        frmMain &main = Forms::get<frmMain>();
        MsgRecorder boxes;
        connectOnCom1(main);
        QVERIFY2(G.LinkUp, qPrintable(boxes.prompts().join(" / ")));
        QCOMPARE(main.lblData(1)->text(), QStringLiteral("VQ7_UT5"));
        // As Start leaves them, without the loop that would go on sweeping.
        G.MonitorHold = false;
        G.MonitorOn = true;
        QVERIFY(MonitorSweep(KindUt5));
        G.MonitorOn = false;
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
        CommClose();
        Forms::unload<frmMain>();
        QTRY_VERIFY(exchangesOf(transcript).size() >= 100);
        wires[tcp] = exchangesOf(transcript);
    }
    QCOMPARE(commandsOf(wires[1]), commandsOf(wires[0]));
    QCOMPARE(wires[1].mid(0, 10), wires[0].mid(0, 10)); // identify: the replies too
}

// tarvik-sim --tcp is killed while a reply is awaited during monitoring: one box, the link's
// commands back to disconnected, Reconnect offered once the simulator listens again, and it
// connects without the port dialog.
void TestTcpPort::droppedWhileAwaitingThenReconnect()
{
    auto sim = std::make_unique<SimProgram>();
    // Replies 300 ms late: the program spends the monitoring time waiting for them.
    QVERIFY(sim->start({"--model", "VQ7_UT5", "--tcp", "127.0.0.1:0", "--reply-delay", "300"}));
    const QString address = sim->device;
    setCom1(address);
    frmMain &main = Forms::get<frmMain>();
    {
        MsgRecorder boxes;
        connectOnCom1(main);
        QVERIFY2(G.LinkUp, qPrintable(boxes.prompts().join(" / ")));
    }
    MsgRecorder boxes;
    // Killed outright (SIGKILL, or TerminateProcess on Windows): no goodbye on the socket.
    QProcess *simProcess = &sim->process;
    QTimer::singleShot(1000, simProcess, [simProcess] { simProcess->kill(); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { G.MonitorOn = false; });
    guard.start(20000);
    main.mnuMonitorStart->trigger();
    QVERIFY(guard.isActive());
    QCoreApplication::processEvents();
    sim->process.waitForFinished(2000);

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes()[0].prompt,
             QStringLiteral("The connection to the module was lost: COM1 (%1): the port is no "
                            "longer available (the device server closed the connection)")
                 .arg(address));
    QVERIFY(!G.LinkUp);
    QVERIFY(!G.MonitorOn);
    QVERIFY(!main.mnuConnDisConn->isEnabled());
    QVERIFY(main.mnuConnConn->isEnabled());
    // The last exchange was waiting for its reply when the line went.
    const CommLog &log = CommLog::Instance();
    qint64 lastExchange = -1;
    for (qint64 seq = log.firstSeq(); seq < log.endSeq(); ++seq) {
        if (log.kindOf(seq) == CommLog::Kind::Exchange)
            lastExchange = seq;
    }
    QVERIFY(lastExchange >= 0);
    QVERIFY(log.line(lastExchange).marks & CommLog::PortError);

    ReconnectStrip &strip = *main.reconnectStrip;
    QVERIFY(!strip.isHidden());
    QTest::qWait(2500); // two looks of the strip while nothing listens
    QVERIFY(strip.cmdReconnect->isHidden());

    sim = std::make_unique<SimProgram>();
    QVERIFY(sim->start({"--model", "VQ7_UT5", "--tcp", address.mid(6)}));
    QCOMPARE(sim->device, address);
    QTRY_VERIFY_WITH_TIMEOUT(!strip.cmdReconnect->isHidden(), 10000);
    boxes.clear();
    ModalAnswerer answers; // none expected: no port dialog
    // The strip's look every second may check the address just before the click.
    strip.Refresh();
    QCoreApplication::processEvents();
    strip.cmdReconnect->click();
    QVERIFY2(answers.shown().isEmpty(), qPrintable(answers.shown().join(" / ")));
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QVERIFY(G.LinkUp);
    QCOMPARE(main.lblData(1)->text(), QStringLiteral("VQ7_UT5"));
    QVERIFY(strip.isHidden());
    QVERIFY(main.mnuConnDisConn->isEnabled());
    QVERIFY(main.mnuMonitorStart->isEnabled());
}

QTEST_MAIN(TestTcpPort)
#include "tst_tcpport.moc"
