/*
 * Wraps the program's serial port to count bytes and time each command and its reply, reads
 * processor time and resident memory from the operating system, runs the simulator as a child
 * process and sends recorded commands through a bare blocking client. CountingPort keeps all its
 * counts in static fields, so every instance adds to the same totals. resetCounts must run first:
 * it clears the totals and starts the shared clock that output and input read their times from.
 * Simulator::start publishes the device it gets as TARVIK_COM1, and ConnectUt5 then connects the
 * main window to it.
 */
#include "bench/BenchSupport.h"

#include "app/frmMain.h"
#include "model/Catalogue.h"
#include "model/Globals.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#endif

bool CountingPort::open()
{
    m_port.setSettings(settings());
    m_port.setCommPort(commPort());
    return m_port.open();
}

bool CountingPort::output(const QByteArray &text)
{
    // The gap from the last complete reply to this command counts as program time. lastReplyNs is
    // 0 until a reply ends, so the first command adds nothing. Example: a reply at 10 ms and the
    // next command at 13 ms add 3 ms.
    const qint64 now = clock.nsecsElapsed();
    if (lastReplyNs > 0)
        programNs += now - lastReplyNs;
    sentNs = now;
    sentBytes = text.size();
    if (recording)
        commands.append(text);
    bytes += text.size();
    return m_port.output(text);
}

QByteArray CountingPort::input()
{
    QByteArray in = m_port.input();
    bytes += in.size();
    replyBytes += in.size();
    // A reply can arrive over several reads, so replyBytes gathers the pieces. The read that ends
    // in CR closes the exchange: it adds the time since the command was written, plus the
    // command's and the reply's bytes.
    if (in.endsWith('\r')) {
        lastReplyNs = clock.nsecsElapsed();
        exchangeNs += lastReplyNs - sentNs;
        exchangeBytes += sentBytes + replyBytes;
        replyBytes = 0;
        ++exchanges;
    }
    return in;
}

void CountingPort::resetCounts()
{
    // Restarting the clock makes every later time count from this reset.
    bytes = programNs = exchangeNs = exchangeBytes = exchanges = lastReplyNs = 0;
    commands.clear();
    clock.start();
}

double CpuSeconds()
{
#ifdef Q_OS_WIN
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto seconds = [](const FILETIME &t) {
        // A FILETIME counts 100 ns units in two 32-bit halves; joined and divided by 1e7 they give
        // seconds.
        return double((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

long ResidentKiB()
{
#ifdef Q_OS_WIN
    return -1; // read from /proc, which Windows has not
#else
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
#endif
}

QString SimulatorPath()
{
    const QString given = qEnvironmentVariable("TARVIK_SIM");
    if (!given.isEmpty())
        return given;
#ifdef Q_OS_WIN
    // The Windows build puts every program in the build folder itself.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvik-sim.exe");
#else
    const QString beside =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../sim/tarvik-sim");
#endif
    return QFileInfo(beside).canonicalFilePath();
}

bool Simulator::start(const QString &model, bool paced, const QStringList &more)
{
    QStringList arguments{QStringLiteral("--model"), model, QStringLiteral("--reply-delay"),
                          QStringLiteral("0")};
    if (paced)
        arguments << QStringLiteral("--pace");
    arguments << more;
    process.start(SimulatorPath(), arguments);
    // The simulator prints its device as its first output line. Each step here waits at most 5 s.
    if (!process.waitForStarted(5000) || !process.waitForReadyRead(5000))
        return false;
    const QByteArray device = process.readLine().trimmed();
    qputenv("TARVIK_COM1", device);
    return !device.isEmpty();
}

Simulator::~Simulator()
{
#ifdef Q_OS_WIN
    process.kill(); // a console program has no window to take terminate()'s close message
#else
    process.terminate();
#endif
    process.waitForFinished(3000);
}

double PlainClientSeconds(const QByteArray &device, const QList<QByteArray> &commands)
{
#ifdef Q_OS_WIN
    // A pseudo-terminal device, which Windows has not.
    Q_UNUSED(device);
    Q_UNUSED(commands);
    return -1;
#else
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios raw{};
    tcgetattr(fd, &raw);
    // Raw mode passes bytes unchanged, with no line editing or echo.
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    QElapsedTimer wall;
    wall.start();
    for (const QByteArray &command : commands) {
        if (::write(fd, command.constData(), size_t(command.size())) != command.size())
            break;
        char c = 0;
        // Reads one byte at a time until the CR that ends the reply. A failed read also ends the
        // wait.
        while (::read(fd, &c, 1) == 1 && c != '\r') {
        }
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    ::close(fd);
    return seconds;
#endif
}

bool ConnectUt5(frmMain &main)
{
    G.LinkUp = false;
    if (main.MSComm1().isOpen())
        main.MSComm1().close();
    // The connect command shows the port dialog, which must be answered with OK for the link to
    // come up.
    main.mnuConnConn->trigger();
    G.MonitorHold = false;
    G.MonitorOn = true;
    return G.LinkUp && G.curKind() == KindUt5;
}
