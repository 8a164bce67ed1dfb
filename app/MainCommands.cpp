// The main window's commands: what each menu entry, toolbar button and panel button does. The
// main window itself (frmMain.cpp) only builds the menus and connects them to these handlers;
// the windows and procedures they open are known here, above every one of them.

#include "app/frmMain.h"

#include "adjust/frmSetComp.h"
#include "adjust/frmZeroSpan.h"
#include "app/frmAbout.h"
#include "app/frmCommLog.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "connection/frmLoading.h"
#include "editors/frmAlarm.h"
#include "editors/frmBurnout.h"
#include "editors/frmCJM.h"
#include "editors/frmLineNoise.h"
#include "editors/frmTimeCon.h"
#include "editors/frmType.h"
#include "files/Files.h"
#include "files/Transfer.h"
#include "files/frmCompare.h"
#include "files/frmHistory.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "panels/PanelOfKind.h"
#include "settings/CountPresets.h"
#include "settings/CounterSettings.h"
#include "settings/ModbusSettings.h"
#include "trend/TrendTools.h"

#include <QLabel>

void frmMain::installCommands()
{
    InstallTrendTools(*this);
    InstallCompareCommands(*this);
}

void frmMain::mnuFileExit_Click()
{
    if (ModuleCommand::Running()) {
        // The command talking to the module ends quietly first.
        ModuleCommand::Cancel([this] { mnuFileExit_Click(); });
        return;
    }
    if (MSComm1().isOpen())
        MSComm1().close();
    // An open configuration file is closed by the file commands' own owner once they exist.
    close();
}

void frmMain::mnuConnConn_Click()
{
    // A ModuleCommand that tests false means no command may start now, so the handler does
    // nothing.
    ModuleCommand command;
    if (!command)
        return;
    // Holds monitoring and stops its timer before Connect reads; Monitor Start and Stop clear the
    // hold again.
    G.MonitorHold = true;
    Timer1().stop();
    // RecordConfigurationFound, tagged "Connect", is called only when Connecting returns true.
    if (frmLoading::Connecting())
        RecordConfigurationFound(QStringLiteral("Connect"));
}

void frmMain::mnuConnDisConn_Click()
{
    if (ModuleCommand::Running()) {
        // Disconnect while Connect still reads: Connect ends quietly, then the link closes.
        ModuleCommand::Cancel([this] { mnuConnDisConn_Click(); });
        return;
    }
    frmLoading::DisConnecting();
    // Rows 1 to 6 of the title and data labels are emptied once DisConnecting has returned.
    for (int row = 1; row <= 6; ++row) {
        lblTitle(row)->clear();
        lblData(row)->clear();
    }
    // Only an analog panel has per-channel labels to clear. The E4, F9 and L7 kinds need nothing,
    // and any other kind without a panel shows the No Model message.
    const int kind = G.curKind();
    if (AnalogPanel *panel = AnalogPanelOfKind(kind)) {
        for (int ch = 1; ch <= panel->channels(); ++ch) {
            for (QLabel *label : {panel->lblReal(ch), panel->lblUnit1(ch), panel->lblRaw(ch),
                                  panel->lblUnit2(ch)})
                label->clear();
        }
    } else if (kind != KindE4 && kind != KindF9 && kind != KindL7) {
        MsgBox(QStringLiteral("No Model"), MsgIcon::None, QStringLiteral("Type set"));
    }
}

void frmMain::mnuModelModel_Click(int index)
{
    // Menu index maps to a kind: 1 Ut5, 2 K6, 3 Ut8. Index 0 (KindNone) and anything outside 1..3
    // are ignored.
    static constexpr int16_t Kinds[] = {KindNone, KindUt5, KindK6, KindUt8};
    if (index < 1 || index > 3)
        return;
    const int16_t kind = Kinds[index];
    G.CurModelKind = kind;
    // Only the chosen analog panel stays loaded.
    if (kind != KindUt5)
        Forms::unload<frmUt5>();
    if (kind != KindK6)
        Forms::unload<frmK6>();
    if (kind != KindUt8)
        Forms::unload<frmUt8>();
    ShowPanelOfKind(kind);
}

void frmMain::mnuConfigModBus_Click()
{
    // The Ut8 kind has its own Modbus settings window; every other kind, KindNone included, uses
    // frmModSet.
    if (G.curKind() == KindUt8)
        Forms::get<frmModSetUt8>().ModSet();
    else
        Forms::get<frmModSet>().ModSet();
}

void frmMain::mnuConfigCount_Click()
{
    Forms::get<frmCountSet>().CountSet();
}

void frmMain::mnuMonitor_Click()
{
    // Holds monitoring without ending it; Start or Stop clear the hold and restart the timer.
    G.MonitorHold = true;
    Timer1().stop();
}

void frmMain::mnuMonitorStart_Click()
{
    ModuleCommand command;
    if (!command)
        return;
    // Clears any hold and restarts the timer, then runs Starting, Monitoring and Stopping in that
    // order while the one command is held.
    G.MonitorHold = false;
    Timer1().start();
    frmLoading::Starting();
    frmLoading::Monitoring();
    frmLoading::Stopping();
}

void frmMain::mnuMonitorStop_Click()
{
    // Stop releases the hold first. Then it ends a running monitor by clearing MonitorOn, or asks
    // a Start still opening the link to stop, or else runs Stopping itself.
    G.MonitorHold = false;
    Timer1().start();
    if (G.MonitorOn)
        G.MonitorOn = false;
    else if (frmLoading::StartRunning())
        frmLoading::RequestStop(); // Start still opens the link; its command runs Stopping
    else
        frmLoading::Stopping();
}

void frmMain::mnuAdjZeroSpan_Click()
{
    // The window is unloaded as soon as ZeroSpan returns; SetComp and About below are handled the
    // same way.
    Forms::get<frmZeroSpan>().ZeroSpan();
    Forms::unload<frmZeroSpan>();
}

void frmMain::mnuAdjComp_Click()
{
    Forms::get<frmSetComp>().SetComp();
    Forms::unload<frmSetComp>();
}

void frmMain::mnuHelpAbout_Click()
{
    ShowModal(Forms::get<frmAbout>());
    Forms::unload<frmAbout>();
}

void frmMain::NotSupported()
{
    MsgBox(QStringLiteral("Not supported."), MsgIcon::Information, windowTitle());
}

void frmMain::tbToolbar_ButtonClick(QAction *button)
{
    // Buttons are told apart by the key stored in their ButtonKeyProperty; a key not listed does
    // nothing.
    const QString key = button->property(ButtonKeyProperty).toString();
    if (key == QLatin1String("MonitorStart")) {
        mnuMonitorStart_Click();
    } else if (key == QLatin1String("MonitorStop")) {
        mnuMonitorStop_Click();
    } else if (key == QLatin1String("ConfigUpload")) {
        // Button 8 stays disabled until ConfigUpload returns. The this-> is needed because the
        // parameter named button hides the member function button().
        this->button(8)->setEnabled(false);
        ConfigUpload();
        this->button(8)->setEnabled(true);
    } else if (key == QLatin1String("ConfigDownload")) {
        ConfigDownload();
    } else if (key == QLatin1String("Open")) {
        FileOpen();
    } else if (key == QLatin1String("Save")) {
        FileSave();
    } else if (key == QLatin1String("SaveAs")) {
        FileSaveAs();
    } else if (key == QLatin1String("HelpContent")) {
        // Help content has no handler here and only reports that it is not supported.
        NotSupported();
    }
}

void frmMain::mnuFileOpen_Click()
{
    FileOpen();
}

void frmMain::mnuFileSave_Click()
{
    FileSave();
}

void frmMain::mnuFileSaveAs_Click()
{
    FileSaveAs();
}

void frmMain::mnuConfigBurnout_Click()
{
    frmBurnout::BurnoutSet();
}

void frmMain::mnuConfigFilter_Click()
{
    frmTimeCon::FilterSet();
}

void frmMain::mnuConfigLineNoise_Click()
{
    frmLineNoise::LineNoiseSet();
}

void frmMain::mnuConfigCJM_Click()
{
    frmCJM::CJM();
}

void frmMain::mnuConfigUpload_Click()
{
    ConfigUpload();
}

void frmMain::mnuConfigDownload_Click()
{
    ConfigDownload();
}

void frmMain::mnuAlarmOutput_Click()
{
    frmAlarm::AlarmSet();
}

void frmMain::mnuFileHistory_Click()
{
    frmHistory::Open();
}

void frmMain::tbCommLog_Click()
{
    frmCommLog::Open(*this);
}

void frmMain::ChannelTypeSet()
{
    frmType::TypeSet();
}

void frmMain::ChannelCountSet()
{
    Forms::get<frmCount>().CountSet();
}

void frmMain::CountPresetSet()
{
    Forms::get<frmCntPreset>().CntPreset();
}
