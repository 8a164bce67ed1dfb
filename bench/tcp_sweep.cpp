// Monitoring over a serial device server: what the program adds to the line when the port is
// tcp://HOST:PORT.
//
// Starts `tarvik-sim --tcp` for a UT5 module with every byte paced at 9600 baud both ways,
// connects the program to it through its real port (tcp://, as TARVIK_COM1), and times monitoring
// sweeps; then sends the same commands through the plainest client there is on the same kind of
// socket (a QTcpSocket with blocking waits, no event loop of its own). Rounds alternate between the
// two so that the machine's drift hits both alike. Prints the sweep time of each and their ratio
// (target: at most 1.01).
//
//   build/bench/tarvik-bench-tcp [rounds] [sweeps-per-round]
//   build-windows/tarvik-bench-tcp.exe [rounds] [sweeps-per-round]   (tarvik-sim.exe beside it)
// Or give TARVIK_SIM the simulator's path.

#include "app/Wiring.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "bench/BenchSupport.h"
#include "bench/Unattended.h"
#include "connection/Readings.h"
#include "link/Communication.h"
#include "link/TcpAddress.h"
#include "model/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// The same commands, written one at a time and each reply read to its CR with blocking waits.
double plainTcpSeconds(const TcpAddress &address, const QList<QByteArray> &commands)
{
    QTcpSocket socket;
    for (int attempt = 0; attempt < 50 && socket.state() != QAbstractSocket::ConnectedState;
         ++attempt) {
        // The simulator takes the next client once it has seen the program's connection go.
        socket.abort();
        socket.connectToHost(address.host, address.port);
        if (!socket.waitForConnected(2000))
            QThread::msleep(20);
    }
    if (socket.state() != QAbstractSocket::ConnectedState)
        return -1;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QElapsedTimer wall;
    wall.start();
    for (const QByteArray &command : commands) {
        socket.write(command);
        socket.flush();
        QByteArray reply;
        while (!reply.endsWith('\r')) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(3000))
                return -1;
            reply += socket.read(1); // to the CR and no further, as the serial client reads
        }
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
    return seconds;
}

// The simulator refuses connections until it has seen its client go; a connection that sends
// nothing gives way to the next one. True once the address accepts again.
bool waitUntilListening(const TcpAddress &address)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(address.host, address.port);
        if (probe.waitForConnected(2000)) {
            probe.abort();
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallProgramWiring();
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int sweeps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;

    QStringList told;
    RunUnattended(told);
    SetSerialPortFactory([] { return std::make_unique<CountingPort>(); });

    Simulator sim;
    if (!sim.start(QStringLiteral("VQ7_UT5"), true, {"--tcp", "127.0.0.1:0"})) {
        std::fprintf(stderr, "cannot start the simulator (%s)\n", qPrintable(SimulatorPath()));
        return 1;
    }
    const QString device = QString::fromLocal8Bit(qgetenv("TARVIK_COM1"));
    const auto address = ParseTcpAddress(device);
    if (!address) {
        std::fprintf(stderr, "the simulator gave no address: %s\n", qPrintable(device));
        return 1;
    }
    double program = 0, plain = 0;
    qint64 bytes = 0, programNs = 0, exchanges = 0;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        frmMain &main = Forms::get<frmMain>();
        if (!ConnectUt5(main)) {
            std::fprintf(stderr, "cannot connect (round %d, link %d, kind %d): %s\n", round + 1,
                         int(G.LinkUp), int(G.curKind()), qPrintable(told.join(" / ")));
            return 1;
        }
        CountingPort::resetCounts();
        CountingPort::commands.clear();
        CountingPort::recording = true;
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < sweeps; ++i)
            failures += MonitorSweep(KindUt5) ? 0 : 1;
        program += double(wall.nsecsElapsed()) / 1e9;
        CountingPort::recording = false;
        bytes += CountingPort::bytes;
        programNs += CountingPort::programNs;
        exchanges += CountingPort::exchanges;
        G.MonitorOn = false;
        CommClose();
        Forms::unloadAll(); // the next round connects afresh, as after Disconnect
        const double seconds = plainTcpSeconds(*address, CountingPort::commands);
        if (seconds < 0) {
            std::fprintf(stderr, "the plain client failed\n");
            return 1;
        }
        plain += seconds;
        if (!waitUntilListening(*address)) {
            std::fprintf(stderr, "the simulator no longer listens\n");
            return 1;
        }
    }
    const int total = rounds * sweeps;
    const double wire = double(bytes) * 10.0 / 9600.0;
    std::printf("paced UT5 sweeps over %s: %d (%d rounds of %d), %lld bytes on the line\n",
                qPrintable(device), total, rounds, sweeps, bytes);
    std::printf("program            %.4f s per sweep (%.3f of the wire time)\n", program / total,
                program / wire);
    std::printf("plain TCP client   %.4f s per sweep (%.3f of the wire time)\n", plain / total,
                plain / wire);
    std::printf("program / plain    %.4f (target: at most 1.01)\n", program / plain);
    std::printf("per exchange       %.3f ms in the program between a reply and the next command "
                "(%.1f exchanges a sweep)\n",
                double(programNs) / double(std::max<qint64>(1, exchanges)) / 1e6,
                double(exchanges) / total);
    if (failures)
        std::printf("failed sweeps      %d\n", failures);
    return failures ? 1 : 0;
}
