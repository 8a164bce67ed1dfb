// A picture of the trend for the documentation: monitors a simulated UT5 module in-process while
// its inputs move (a furnace heating up, a cooling channel, a voltage swinging), over ten
// simulated minutes, and saves the trend window as a PNG.
//
//   QT_QPA_PLATFORM=offscreen build/bench/tarvik-trend-screenshot FILE.png [en|ja]

#include "app/Wiring.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Resources.h"
#include "bench/Unattended.h"
#include "connection/MonitorEvents.h"
#include "connection/Readings.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "trend/TrendTools.h"
#include "trend/frmTrend.h"

#include <QApplication>
#include <QDateTime>

#include <cmath>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstallProgramWiring();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.png [en|ja]\n", argv[0]);
        return 2;
    }
    SetUiLanguage(argc > 2 && QByteArray(argv[2]) == "ja" ? UiLanguage::Japanese
                                                          : UiLanguage::English);
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true, 7);
    module->setReplyDelay(0);
    module->setTypeCode(1, 17); // K thermocouples
    module->setTypeCode(2, 17);
    module->setTypeCode(3, 1); // -5 to 5 V
    module->setTypeCode(4, 4); // -200 to 200 mV

    QStringList told;
    RunUnattended(told);
    frmMain &main = Forms::get<frmMain>();
    main.mnuConnConn->trigger();
    G.MonitorHold = false;
    G.MonitorOn = true;

    // A quarter past ten on some morning, one sweep every 2 s.
    qint64 now = QDateTime(QDate(2024, 5, 3), QTime(10, 15)).toMSecsSinceEpoch();
    TrendTools &tools = *TrendToolsOf(main);
    NotifyMonitor(MonitorEvent::Started);
    tools.Trend_Click();
    frmTrend &trend = *tools.trend();
    trend.setClock([&now] { return now; });
    for (int ch : {1, 2, 3})
        trend.setChannelShown(ch, true);
    constexpr int Sweeps = 300;
    for (int i = 0; i < Sweeps; ++i) {
        const double minutes = i * 2.0 / 60.0;
        module->setInput(1, 25.0 + 180.0 * (1.0 - std::exp(-minutes / 3.0)));
        module->setInput(2, 60.0 - 30.0 * (1.0 - std::exp(-minutes / 4.0)));
        module->setInput(3, 2.5 + 1.5 * std::sin(minutes * 1.3));
        module->setInput(4, 0.08 * std::sin(minutes * 0.7) + 0.02);
        module->advanceClock(2000);
        now += 2000;
        if (!MonitorSweep(KindUt5))
            break;
        NotifyMonitor(MonitorEvent::SweepDone);
    }
    G.MonitorOn = false;
    NotifyMonitor(MonitorEvent::Ended);
    trend.resize(1000, 560);
    trend.show();
    QApplication::processEvents();
    trend.refresh();
    QApplication::processEvents();

    if (!told.isEmpty())
        std::fprintf(stderr, "the program said: %s\n",
                     qPrintable(told.join(QStringLiteral(" / "))));
    const bool saved = trend.grab().save(QString::fromLocal8Bit(argv[1]));
    Forms::unloadAll();
    return saved && told.isEmpty() ? 0 : 1;
}
