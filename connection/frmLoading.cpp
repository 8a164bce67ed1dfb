#include "connection/frmLoading.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "connection/MonitorEvents.h"
#include "connection/Readings.h"
#include "link/EventWait.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "link/PortNames.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "panels/Lamp.h"
#include "panels/PanelOfKind.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace frmLoading {

namespace {

struct StartState
{
    bool running = false;       // between Starting and Stopping
    bool stopRequested = false; // Stop came before the loop began
};

StartState &start()
{
    static StartState s;
    return s;
}

const QString MonitoringTitle = QStringLiteral("Monitoring");

void uploadIncomplete()
{
    MsgBox(LoadResString(3004), MsgIcon::Critical, MonitoringTitle);
}

void noModel()
{
    MsgBox(QStringLiteral("No Model"), MsgIcon::None, QStringLiteral("Type set"));
}

} // namespace

bool ReadIdentityRow(int row)
{
    frmMain &main = Forms::get<frmMain>();
    static const int captions[] = {0, 2002, 2003, 2004, 2005, 2006, 2007};
    QString payload;
    if (!DataRead(int16_t(Item::ModelName + row - 1), 0, payload))
        return false;
    main.lblTitle(row)->setText(LoadResString(captions[row]));
    main.lblData(row)->setText(payload);
    return true;
}

namespace {

// The port of the link, as the user chose it ("COM1 (/dev/ttyUSB0)").
QString linkPortLabel()
{
    if (!G.CommForm)
        return QStringLiteral("COM%1").arg(G.PortNumber.value_or(0));
    const SerialPort &port = G.CommForm->MSComm1();
    return PortLabel(port.commPort(), port.deviceName());
}

bool identityRowFailed(int row, QString *why)
{
    static const int captions[] = {0, 2002, 2003, 2004, 2005, 2006, 2007};
    if (why)
        *why = LoadResString(4871).arg(linkPortLabel(), LoadResString(captions[row]));
    return false;
}

} // namespace

bool ReadIdentity(QString *why)
{
    for (int row = 1; row <= 5; ++row) {
        if (!ReadIdentityRow(row))
            return identityRowFailed(row, why);
    }

    frmMain &main = Forms::get<frmMain>();
    const int index = ModelIndex(main.lblData(1)->text());
    if (index == 0) {
        if (why)
            *why = LoadResString(4872).arg(linkPortLabel(), main.lblData(1)->text());
        return false;
    }
    G.CurModelKind = G.ModelKind[std::size_t(index)];
    const int kind = G.curKind();

    if (kind == KindUt5 || kind == KindK6 || kind == KindL7) {
        if (!ReadIdentityRow(6))
            return identityRowFailed(6, why);
    }

    if (kind == KindUt8) {
        QString payload;
        G.ForceChannelField = true;
        const bool ok = DataRead(Item::OptionCode, 0, payload);
        G.ForceChannelField = false;
        if (!ok) {
            if (why)
                *why = LoadResString(4871).arg(linkPortLabel(), LoadResString(4874));
            return false;
        }
        // An option code that is not a number sets nothing, as an unknown code does.
        switch (WholeNumber(payload).value_or(-1)) {
        case 48:
            G.Ut8SettingsOption = true;
            G.Ut8AddressOption = true;
            break;
        case 16:
            G.Ut8SettingsOption = true;
            G.Ut8AddressOption = false;
            break;
        case 32:
            G.Ut8SettingsOption = false;
            G.Ut8AddressOption = true;
            break;
        case 0:
            G.Ut8SettingsOption = false;
            G.Ut8AddressOption = false;
            break;
        default:
            break;
        }
    }
    return true;
}

namespace {

// The panel buttons that monitoring takes away and gives back. False for no model.
bool setMonitoringButtons(int kind, bool monitoring)
{
    if (AnalogPanel *panel = AnalogPanelOfKind(kind)) {
        for (int ch = 1; ch <= panel->channels(); ++ch) {
            panel->cmdCh(ch)->setEnabled(!monitoring);
            if (!monitoring)
                panel->shpOut(ch)->setFillColor(NeutralLampColour());
        }
        return true;
    }
    switch (kind) {
    case KindE4: {
        frmE4 &panel = Forms::get<frmE4>();
        for (int p = 1; p <= DiscretePanel::Points; ++p)
            panel.cmdOut(p)->setEnabled(monitoring);
        return true;
    }
    case KindF9:
        Forms::get<frmF9>().cmdCntPre->setEnabled(!monitoring);
        return true;
    case KindL7: {
        frmL7 &panel = Forms::get<frmL7>();
        for (int ch = 1; ch <= frmL7::Channels; ++ch)
            panel.cmdCh(ch)->setEnabled(!monitoring);
        return true;
    }
    case KindNone:
        return false;
    default:
        return true; // a kind without a panel changes no button
    }
}

} // namespace

double VersionNumber(const QString &text)
{
    const qsizetype v = text.lastIndexOf(QLatin1Char('V'));
    const QString number = v >= 0 ? text.mid(v + 1) : text;
    // The leading decimal number of the text, "." as point; none gives 0.
    static const QRegularExpression leading(QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+))"));
    const auto match = leading.match(number);
    if (!match.hasMatch())
        return 0.0;
    return match.captured(0).trimmed().toDouble();
}

namespace {

// The one box of a Connect that reached no module: why the link did not come up.
void tellLinkFailure(const ConnectAttempt &attempt)
{
    switch (attempt.failure()) {
    case ConnectAttempt::Failure::NoPort:
        MsgBox(attempt.failureText(), MsgIcon::Exclamation, LoadResString(3001));
        break;
    case ConnectAttempt::Failure::NoAnswer:
        MsgBox(LoadResString(3000) + QStringLiteral("\n\n") + LoadResString(4870).arg(linkPortLabel()),
               MsgIcon::Exclamation, LoadResString(3001));
        break;
    case ConnectAttempt::Failure::None:
        break; // refused before it began (the lost link's own box has said so)
    }
}

} // namespace

namespace {

// While Connect runs, the status strip says so: a module that does not answer takes three tries
// and the waits for a late reply between them, some ten seconds, before the box that says why.
class ConnectingNotice
{
public:
    explicit ConnectingNotice(frmMain &main)
        : m_main(main)
        , m_text(LoadResString(4875))
    {
        m_main.ShowNotice(m_text, 0);
    }
    ~ConnectingNotice()
    {
        if (m_main.lblNotice->text() == m_text)
            m_main.ShowNotice(QString(), 0);
    }
    ConnectingNotice(const ConnectingNotice &) = delete;
    ConnectingNotice &operator=(const ConnectingNotice &) = delete;

private:
    frmMain &m_main;
    const QString m_text;
};

} // namespace

bool Connecting()
{
    frmMain &main = Forms::get<frmMain>();
    const ConnectingNotice notice(main);
    // A Connect that reaches no module (no port, no answer, no identity) leaves the commands as
    // they were before it: nothing was connected that Start, Upload or Disconnect could act on.
    const CommandStates before(main);
    const std::optional<int16_t> kindBefore = G.CurModelKind;
    ConnectAttempt attempt;
    if (!OpenLink()) {
        if (!ModuleCommand::Cancelled())
            tellLinkFailure(attempt);
        before.Restore();
        return false;
    }

    ConnectedCommands(ConnectedBy::Connect);

    QString why;
    if (!ReadIdentity(&why)) {
        const bool cancelled = ModuleCommand::Cancelled();
        // The module answered the group select but is none this program can work with: the link
        // goes down again, so that the next Connect starts afresh.
        CommClose();
        G.CurModelKind = kindBefore;
        before.Restore();
        if (!cancelled)
            MsgBox(LoadResString(3004) + QStringLiteral("\n\n") + why, MsgIcon::Critical,
                   MonitoringTitle);
        return false;
    }
    // From here on the module is connected; what fails now is told as it happens.
    attempt.Speak();
    const int kind = G.curKind();
    const int index = ModelIndex(main.lblData(1)->text());

    ShowPanelOfKind(kind);

    if (!ReadConfiguration(kind, index)) {
        uploadIncomplete();
        return false;
    }
    return true;
}

void ConnectedCommands(ConnectedBy by)
{
    frmMain &main = Forms::get<frmMain>();
    const bool connect = by == ConnectedBy::Connect;
    main.mnuConfig->setEnabled(true);
    main.mnuMonitor->setEnabled(true);
    main.mnuAdjustment->setEnabled(true);
    if (connect)
        main.mnuModel->setEnabled(false);
    main.mnuConnConn->setEnabled(false);
    main.mnuConnDisConn->setEnabled(true);
    if (connect) {
        main.mnuMonitorStop->setEnabled(false);
        main.button(QStringLiteral("MonitorStart"))->setEnabled(true);
        main.button(QStringLiteral("ConfigUpload"))->setEnabled(true);
        main.button(QStringLiteral("ConfigDownload"))->setEnabled(true);
    } else {
        main.button(4)->setEnabled(true);
        main.button(5)->setEnabled(true);
    }
}

void DisConnecting()
{
    CommClose();
    G.PendingOutput = 0;
    frmMain &main = Forms::get<frmMain>();
    SetMenuStates(main, {{&frmMain::mnuConfig, false},
                         {&frmMain::mnuMonitor, false},
                         {&frmMain::mnuAdjustment, false},
                         {&frmMain::mnuModel, true},
                         {&frmMain::mnuConnConn, true},
                         {&frmMain::mnuConnDisConn, false}});
    main.button(QStringLiteral("MonitorStart"))->setEnabled(false);
    main.button(QStringLiteral("ConfigUpload"))->setEnabled(false);
    main.button(QStringLiteral("ConfigDownload"))->setEnabled(false);
}

void Starting()
{
    start() = {true, false};
    G.PendingOutput = 0; // a press belongs to the run it was made in
    frmMain &main = Forms::get<frmMain>();
    SetMenuStates(main, {{&frmMain::mnuFile, false},
                         {&frmMain::mnuConn, false},
                         {&frmMain::mnuModel, false},
                         {&frmMain::mnuConfig, false},
                         {&frmMain::mnuMonitorStart, false},
                         {&frmMain::mnuMonitorStop, true},
                         {&frmMain::mnuHelp, false},
                         {&frmMain::mnuAdjustment, false},
                         {&frmMain::mnuAlarm, false}});
    main.setButtonsEnabled(false);
    main.button(QStringLiteral("MonitorStop"))->setEnabled(true);
    if (!setMonitoringButtons(G.curKind(), true))
        noModel();
}

void Monitoring()
{
    frmMain &main = Forms::get<frmMain>();
    if (!OpenLink() || start().stopRequested || ModuleCommand::Cancelled())
        return;

    const int index = ModelIndex(main.lblData(1)->text());
    if (index == 0)
        return uploadIncomplete();
    G.MonitorOn = true;
    G.CurModelKind = G.ModelKind[std::size_t(index)];
    const int kind = G.curKind();
    if (kind != KindUt8)
        ShowPanelOfKind(kind);
    NotifyMonitor(MonitorEvent::Started);

    // The kind comes from the catalogue, so there is always a sweep to make.
    for (;;) {
        if (!G.MonitorOn)
            return;
        QCoreApplication::processEvents();
        bool whole = false;
        if (!MonitorSweep(kind, &whole)) {
            // Ended on a failed read: the same state as a loop ended by Stop.
            G.MonitorOn = false;
            return uploadIncomplete();
        }
        if (whole)
            NotifyMonitor(MonitorEvent::SweepDone);
    }
}

void MonitorPause()
{
    if (G.PendingOutput != 0)
        Forms::get<frmE4>().DiscreteDown();
    if (!G.MonitorHold)
        return;
    // Held until Start or Stop: sleep between events, waking now and then in any case.
    QTimer wake;
    wake.start(100);
    EventWait wait;
    wait.wakeOn(&wake, &QTimer::timeout);
    while (G.MonitorHold)
        wait.sleep();
}

void RequestStop()
{
    start().stopRequested = true;
}

bool StartRunning()
{
    return start().running;
}

void LinkLost()
{
    G.MonitorOn = false;
    if (Forms::ifLoaded<frmMain>())
        DisConnecting();
    else
        G.PendingOutput = 0;
}

void Stopping()
{
    start() = {};
    G.PendingOutput = 0;
    NotifyMonitor(MonitorEvent::Ended);
    frmMain *loaded = Forms::ifLoaded<frmMain>();
    if (!loaded) {
        // A link without its main window (a tool or a check of the link alone): no commands.
        G.TimeoutFlag = false;
        return;
    }
    frmMain &main = *loaded;
    SetMenuStates(main, {{&frmMain::mnuFile, true},
                         {&frmMain::mnuConn, true},
                         {&frmMain::mnuConfig, true},
                         {&frmMain::mnuMonitorStart, true},
                         {&frmMain::mnuMonitorStop, false},
                         {&frmMain::mnuAdjustment, true},
                         {&frmMain::mnuHelp, true}});
    main.setButtonsEnabled(true);
    main.button(QStringLiteral("MonitorStop"))->setEnabled(false);
    G.TimeoutFlag = false;

    const int kind = G.curKind();
    if (!setMonitoringButtons(kind, false)) {
        noModel();
        return;
    }
    if (kind == KindL7) {
        main.button(QStringLiteral("Save"))->setEnabled(false);
        main.button(QStringLiteral("SaveAs"))->setEnabled(false);
        main.mnuAdjustment->setEnabled(false);
    } else if (kind == KindUt8) {
        main.mnuAlarm->setEnabled(true);
    }
}

} // namespace frmLoading
