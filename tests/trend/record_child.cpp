// The program the crash test kills: it connects to a simulated UT5 module in-process, monitors it
// and records every completed sweep into the file named on its command line, until it is killed
// (or a minute has passed). On its standard output, unbuffered, it tells for every sweep
//   "handing N"  before the recorder is handed row N, and
//   "written M"  after it, with the rows the writer had confirmed by then,
// so that the test knows how many rows the file may hold at most and must hold at least.
//
//   tarvik-record-child FILE.csv [REPLY-DELAY-MS]

#include "app/Wiring.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "bench/Unattended.h"
#include "connection/MonitorEvents.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "trend/Recorder.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {
void say(const QByteArray &line)
{
    const QByteArray text = line + '\n';
    if (::write(STDOUT_FILENO, text.constData(), std::size_t(text.size())) < 0)
        std::_Exit(3);
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallProgramWiring();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.csv [REPLY-DELAY-MS]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    // Live values (noise and drift); with no delay the sweeps follow each other as fast as the
    // event loop goes.
    module->setReplyDelay(argc > 2 ? std::atoi(argv[2]) : 0);

    QStringList told;
    RunUnattended(told);
    frmMain &main = Forms::get<frmMain>();
    main.mnuConnConn->trigger();
    if (!G.LinkUp) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(told.join(" / ")));
        return 1;
    }

    Recorder recorder;
    qint64 handed = 0;
    MonitorListener listener([&](MonitorEvent event) {
        if (event == MonitorEvent::Started) {
            QString error;
            if (!recorder.start(path, G.curKind(), main.lblData(1)->text(), main.lblData(4)->text(),
                                error)) {
                std::fprintf(stderr, "cannot record: %s\n", qPrintable(error));
                std::_Exit(1);
            }
            say("recording");
        } else if (event == MonitorEvent::SweepDone) {
            say("handing " + QByteArray::number(++handed));
            if (!recorder.sweep(QDateTime::currentDateTime())) {
                std::fprintf(stderr, "recording stopped: %s\n", qPrintable(recorder.failure()));
                std::_Exit(1);
            }
            say("written " + QByteArray::number(recorder.rows()));
        }
    });
    QTimer::singleShot(60000, [] { G.MonitorOn = false; });
    main.mnuMonitorStart->trigger();
    recorder.stop();
    Forms::unloadAll();
    return 0;
}
