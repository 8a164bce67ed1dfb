// tarvik-sim: one simulated module on a pseudo-terminal or over TCP, until SIGINT or SIGTERM (on
// Windows: Ctrl+C, Ctrl+Break or the console closing).

#include "sim/SimModule.h"
#include "sim/SimOptions.h"
#include "sim/TcpServer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include "sim/PtyServer.h"

#include <QSocketNotifier>

#include <csignal>

#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Runs on a thread of its own that the system starts: the quit is queued to the event loop.
BOOL WINAPI onConsoleControl(DWORD)
{
    // The handler runs on a thread the system starts, outside the event loop, so the quit is
    // posted to the application's thread as a queued call instead of being made here.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
    // TRUE marks the event as handled, so the system's default handler, which ends the process at
    // once, is not run for it.
    return TRUE;
}

// Console control events end the event loop, so that the program cleans up in the normal way.
void quitOnSignals(QCoreApplication &)
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}
#else
// A self-pipe: the signal handler writes to the write end ([1]) and the event loop watches the
// read end ([0]); both stay -1 if the pipe cannot be made.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only write(2), which may be called from a signal handler; a failed write is ignored because
    // nothing more can be done safely here.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// Signals end the event loop through a pipe, so that the program cleans up in the normal way.
void quitOnSignals(QCoreApplication &app)
{
    // Without the pipe no handlers are installed, so these signals keep their default action and
    // end the program without the cleanup after exec().
    if (::pipe(signalPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    // The notifier is owned by the application and fires on its thread when a byte arrives, so
    // quit() runs inside the event loop and exec() returns normally.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
}
#endif

int serveOverTcp(QCoreApplication &app, SimModule &module, const SimOptions &options)
{
    QTextStream err(stderr);
    SimTcpServer server(module);
    QString error;
    if (!server.listen(*ParseTcpAddress(options.tcp, nullptr, true), &error)) {
        err << "tarvik-sim: " << error << Qt::endl;
        return 1;
    }
    // Stdout carries only the address, with the port the server really took, so a program that
    // starts the simulator can read it; the flush sends it at once even when stdout is a pipe.
    std::printf("%s\n", qPrintable(server.address()));
    std::fflush(stdout);
    err << "tarvik-sim: " << options.model << " on " << server.address() << Qt::endl;
    QObject::connect(&server, &SimTcpServer::clientChanged, &app, [&err](bool present) {
        err << "tarvik-sim: " << (present ? "client connected" : "client gone") << Qt::endl;
    });
    quitOnSignals(app);
    const int code = app.exec();
    server.close();
    return code;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvik-sim"));
    QTextStream err(stderr);

    SimOptions options;
    QString text;
    // Exit codes: 0 after help, 2 for bad options or an unwritable transcript, 1 when the module
    // cannot be served.
    switch (ParseSimOptions(app.arguments(), options, &text)) {
    case SimOptionsResult::Help:
        QTextStream(stdout) << text;
        return 0;
    case SimOptionsResult::Error:
        err << "tarvik-sim: " << text << Qt::endl;
        return 2;
    case SimOptionsResult::Run:
        break;
    }

    SimModule module(options.model);
    ApplySimOptions(options, module);

    QFile transcript(options.transcript);
    if (!options.transcript.isEmpty()) {
        // "-" sends the transcript to stderr; any other name is a file, truncated on open.
        const bool opened = options.transcript == QLatin1String("-")
                                ? transcript.open(stderr, QIODevice::WriteOnly)
                                : transcript.open(QIODevice::WriteOnly | QIODevice::Truncate |
                                                  QIODevice::Text);
        if (!opened) {
            err << "tarvik-sim: cannot write " << options.transcript << ": "
                << transcript.errorString() << Qt::endl;
            return 2;
        }
        // One time-stamped line per exchange, flushed each time so the transcript is complete even
        // if the process is killed.
        QObject::connect(&module, &SimModule::exchanged, &app, [&transcript](const SimExchange &e) {
            const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"));
            transcript.write(TranscriptLine(e, time).toUtf8() + '\n');
            transcript.flush();
        });
    }
    // With --tcp the module is served over TCP and the pseudo-terminal is not used.
    if (!options.tcp.isEmpty())
        return serveOverTcp(app, module, options);

#ifdef Q_OS_WIN
    // No pseudo-terminals on Windows: the module is served over TCP only there.
    err << "tarvik-sim: this system has no pseudo-terminals to serve the module on; serve it "
           "with --tcp HOST:PORT"
        << Qt::endl;
    return 1;
#else
    PtyServer server(module);
    QString error;
    // The || stops at the first failure, so setLink runs only on an opened device and error holds
    // the message of whichever step failed.
    if (!server.open(&error) || !server.setLink(options.link, &error)) {
        err << "tarvik-sim: " << error << Qt::endl;
        return 1;
    }
    std::printf("%s\n", qPrintable(server.devicePath()));
    std::fflush(stdout);
    err << "tarvik-sim: " << options.model << " on " << server.devicePath();
    if (!options.link.isEmpty())
        err << " (" << options.link << ")";
    err << Qt::endl;
    QObject::connect(&server, &PtyServer::deviceChanged, &app, [&err](const QString &path) {
        err << "tarvik-sim: line dropped; back on " << path << Qt::endl;
    });

    quitOnSignals(app);
    const int code = app.exec();
    server.close();
    return code;
#endif
}
