// What recording and the trend cost the monitoring loop, and whether their memory stays flat.
//
// Starts `tarvik-sim --pace` for a UT5 module on a pseudo-terminal and connects through the
// program's real serial port and windows. Prints:
//   - paced sweeps without and with a recording running and the trend open on all 16 channels
//     over a 60-minute span already full, taking turns: the change of the sweep time (target:
//     under 1 %) and of the processor share (target: under 2 points);
//   - resident memory while a simulated day of sweeps (one every 2 s, 43200) is fed to the
//     recorder and the trend without the line: after the first simulated hour (the trend's span
//     full) against after 24 hours (target: flat).
//
//   build/bench/tarvik-bench-record [paced-sweeps] [simulated-hours]
// Run it from the build folder's parent or give TARVIK_SIM the simulator's path.

#include "app/Wiring.h"
#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "bench/BenchSupport.h"
#include "bench/Unattended.h"
#include "connection/DisplayRules.h"
#include "connection/MonitorEvents.h"
#include "connection/Readings.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "trend/TrendTools.h"
#include "trend/frmTrend.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Record and Trend as a user sets them up: a new CSV file in `folder`, the trend on every channel
// over 60 minutes. False when the recording did not start.
bool recordAndTrend(frmMain &main, const QString &folder, std::function<qint64()> clock = {})
{
    SetModalHook([folder](QDialog &dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            const QString name = QFileInfo(files->selectedFiles().value(0)).fileName();
            files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                ->setText(QDir(folder).filePath(name));
            dialog.accept();
        } else if (auto *port = qobject_cast<frmCommPort *>(&dialog)) {
            port->cmdOK->click();
        } else {
            dialog.reject();
        }
    });
    TrendTools &tools = *TrendToolsOf(main);
    NotifyMonitor(MonitorEvent::Started);
    tools.Record_Click();
    for (int i = 0; i < 50 && !tools.recorder().recording(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    tools.Trend_Click();
    frmTrend &trend = *tools.trend();
    if (clock)
        trend.setClock(std::move(clock));
    trend.cboSpan->setCurrentIndex(2); // 60 minutes
    trend.cmdAll->click();
    return tools.recorder().recording();
}

// What the sweeps cost: seconds per sweep and the processor share of one core.
struct SweepCost
{
    double seconds = 0; // wall time
    double cpu = 0;     // processor time

    SweepCost &operator+=(const SweepCost &o)
    {
        seconds += o.seconds;
        cpu += o.cpu;
        return *this;
    }
};

SweepCost pacedSweeps(int count, int &failures, bool notify, double *notifySeconds = nullptr)
{
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = CpuSeconds();
    for (int i = 0; i < count; ++i) {
        QCoreApplication::processEvents(); // the loop's own pass of the event queue
        const bool ok = MonitorSweep(KindUt5);
        failures += ok ? 0 : 1;
        if (ok && notify) {
            QElapsedTimer told;
            told.start();
            NotifyMonitor(MonitorEvent::SweepDone);
            if (notifySeconds)
                *notifySeconds += double(told.nsecsElapsed()) / 1e9;
        }
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    return {seconds, CpuSeconds() - cpuBefore};
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallProgramWiring();
    const int pacedCount = argc > 1 ? std::atoi(argv[1]) : 6;
    const int simulatedHours = argc > 2 ? std::atoi(argv[2]) : 24;
    QTemporaryDir scratch;

    QStringList told;
    RunUnattended(told);
    SetSerialPortFactory([] { return std::make_unique<CountingPort>(); });

    int failures = 0;
    {
        // Paced sweeps without and with a recording and the trend, one after the other on the
        // same line.
        Simulator sim;
        if (!sim.start(QStringLiteral("VQ7_UT5"), true))
            return 1;
        frmMain &main = Forms::get<frmMain>();
        if (!ConnectUt5(main))
            return 1;
        pacedSweeps(1, failures, false); // the panel's captions and units filled once
        qint64 fakeNow = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
        bool realTime = false;
        if (!recordAndTrend(main, scratch.path(), [&] {
                return realTime ? QDateTime::currentMSecsSinceEpoch() : fakeNow;
            }))
            std::printf("the recording did not start: %s\n", qPrintable(told.join(" / ")));
        frmTrend &trend = *TrendToolsOf(main)->trend();
        // The trend already holds an hour: one sample every 2 s.
        for (int i = 0; i < 1800; ++i, fakeNow += 2000)
            trend.SweepDone();
        realTime = true;
        trend.refresh();
        // Blocks of sweeps without and with the recording and the trend, taking turns, so that
        // both meet the same moods of the simulated line.
        SweepCost plain, traced;
        double notifySeconds = 0;
        const int blocks = std::max(1, pacedCount / 2);
        for (int b = 0; b < blocks; ++b) {
            NotifyMonitor(MonitorEvent::Ended);
            trend.hide();
            plain += pacedSweeps(2, failures, false);
            NotifyMonitor(MonitorEvent::Started);
            TrendToolsOf(main)->Record_Click();
            trend.show();
            traced += pacedSweeps(2, failures, true, &notifySeconds);
        }
        NotifyMonitor(MonitorEvent::Ended);
        const int sweeps = 2 * blocks;
        // What one redraw of the full trend costs the window thread, painting included.
        realTime = false;
        fakeNow = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer drawing;
        drawing.start();
        constexpr int Redraws = 20;
        for (int i = 0; i < Redraws; ++i) {
            fakeNow += 2000;
            trend.SweepDone();
            trend.refresh();
            trend.chtTrend->repaint();
        }
        const double redrawSeconds = double(drawing.nsecsElapsed()) / 1e9 / Redraws;
        std::printf(
            "with recording and trend (16 lines, 60 min), %d sweeps each: %.4f s per sweep "
            "against %.4f (%+.2f %%, target: under 1 %%); processor share %.2f %% against "
            "%.2f %% (%+.2f points, target: under 2)\n"
            "                   beside the simulated line's own variation: the window thread "
            "spends %.3f ms a sweep in the recorder and the trend's sample, and %.1f ms in "
            "a redraw, made at most every %.1f s: at most %+.2f %% of the sweep time, had "
            "all of it held the loop\n",
            sweeps, traced.seconds / sweeps, plain.seconds / sweeps,
            100.0 * (traced.seconds / plain.seconds - 1.0), 100.0 * traced.cpu / traced.seconds,
            100.0 * plain.cpu / plain.seconds,
            100.0 * (traced.cpu / traced.seconds - plain.cpu / plain.seconds),
            1000.0 * notifySeconds / sweeps, 1000.0 * redrawSeconds,
            trend.redrawInterval() / 1000.0,
            100.0 *
                (notifySeconds / sweeps +
                 redrawSeconds *
                     std::min(1.0, plain.seconds / sweeps * 1000.0 / trend.redrawInterval())) /
                (plain.seconds / sweeps));
        Forms::unloadAll();
    }
    if (simulatedHours > 0) {
        // A simulated day fed to the recorder and the trend without the line: the panel's values
        // change as a sweep would change them, one sweep every 2 s of a simulated clock.
        auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
        module->setReplyDelay(0);
        frmMain &main = Forms::get<frmMain>();
        main.mnuConnConn->trigger();
        G.MonitorHold = false;
        G.MonitorOn = true;
        MonitorSweep(KindUt5);
        qint64 simulated = QDateTime::currentMSecsSinceEpoch();
        if (!recordAndTrend(main, scratch.path(), [&simulated] { return simulated; }))
            std::printf("the recording did not start: %s\n", qPrintable(told.join(" / ")));
        frmUt5 &panel = Forms::get<frmUt5>();
        frmTrend &trend = *TrendToolsOf(main)->trend();
        const int sweeps = simulatedHours * 1800;
        long afterHour = 0;
        QStringList samples; // resident memory every 4 simulated hours
        QElapsedTimer wall;
        wall.start();
        for (int i = 1; i <= sweeps; ++i) {
            simulated += 2000;
            for (int ch = 1; ch <= 16; ++ch)
                panel.lblReal(ch)->setText(ValueText(100.0 * std::sin(i / 300.0 + ch)));
            NotifyMonitor(MonitorEvent::SweepDone);
            if (i % 150 == 0) { // the picture redrawn every 5 simulated minutes
                trend.refresh();
                QCoreApplication::processEvents();
            }
            if (i == 1800)
                afterHour = ResidentKiB();
            if (i % (4 * 1800) == 0)
                samples << QStringLiteral("%1 h %2").arg(i / 1800).arg(ResidentKiB());
        }
        const long afterDay = ResidentKiB();
        const qint64 rows = TrendToolsOf(main)->recorder().rows();
        NotifyMonitor(MonitorEvent::Ended);
        std::printf("simulated %d h      %d sweeps fed in %.1f s; %lld rows recorded; resident "
                    "memory %ld KiB after 1 h, %ld KiB after %d h (%+ld KiB); KiB by hour: %s\n",
                    simulatedHours, sweeps, double(wall.nsecsElapsed()) / 1e9, rows, afterHour,
                    afterDay, simulatedHours, afterDay - afterHour,
                    qPrintable(samples.join(QStringLiteral(", "))));
        G.MonitorOn = false;
        Forms::unloadAll();
    }
    SetSerialPortFactory({});
    if (failures || !told.isEmpty())
        std::printf("failed sweeps      %d; the program said: %s\n", failures,
                    qPrintable(told.join(" / ")));
    return failures == 0 ? 0 : 1;
}
