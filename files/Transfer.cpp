/*
 * Moves a whole configuration between the module and the program-wide configuration. Upload reads
 * the identity rows and looks the model up in the catalogue. It then shows the kind's panel, lets
 * ReadConfiguration fill it and records what it found in the module history. Download writes the
 * current kind's settings channel by channel, checking each echo, and tells the history recorder
 * when it starts and how it ended. Progress shows the channel on the status strip and clears it
 * when destroyed, on every return path.
 */
#include "files/Transfer.h"

#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "connection/Readings.h"
#include "connection/frmLoading.h"
#include "files/ConfigFile.h"
#include "history/HistoryRecorder.h"
#include "link/Communication.h"
#include "link/ExchangeFailure.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/PanelOfKind.h"

#include <QAction>
#include <QLabel>

namespace {

// Shows which channel a transfer is at, at the foot of the status strip, until it ends.
class Progress
{
public:
    explicit Progress(frmMain &main) : m_main(main) {}
    ~Progress() { m_main.ShowNotice(QString(), 0); }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    // Tells WritingChannel the position, then shows resource text 4400 with the channel and the
    // count as its first and second arguments.
    void channel(int ch, int channels)
    {
        WritingChannel(ch, channels);
        m_main.ShowNotice(LoadResString(4400).arg(ch).arg(channels), 0);
    }

private:
    frmMain &m_main;
};

QString dec(int value)
{
    return QString::number(value);
}

// One write of the download: the module must echo exactly the expected text.
bool write(int16_t item, const QString &value, const QString &echo)
{
    QString reply;
    // EchoConfirmed is reached only when the transaction itself succeeded; the reply must then
    // equal the expected echo exactly.
    return ParameterWrite(item, value, reply) && EchoConfirmed(reply == echo);
}

// The same for a channel's item.
bool write(int16_t item, int channel, const QString &value, const QString &echo)
{
    QString reply;
    return ParameterWrite(item, int16_t(channel), value, reply) && EchoConfirmed(reply == echo);
}

bool downloadAnalog(int kind, Progress &progress)
{
    const int channels = kind == KindUt5 ? 16 : 8;
    // False only for a UT8 without Ut8SettingsOption. The cold-junction switches, the module
    // burnout and the line noise are then skipped, while the input types, alarm output and filter
    // constant are still written.
    const bool settings = kind != KindUt8 || G.Ut8SettingsOption;
    for (int ch = 1; ch <= channels; ++ch) {
        progress.channel(ch, channels);
        const auto c = std::size_t(ch);
        // The value sent goes through NN, while the echo expected is the plain decimal of the same
        // code.
        if (!write(Item::InputType, ch, NN(G.ChTypeCode[c]), dec(G.ChTypeCode[c])))
            return false;
        if (kind != KindK6 && settings &&
            !write(Item::CjcSwitch, ch, dec(G.ChCjcSw[c]), dec(G.ChCjcSw[c])))
            return false;
        // UT5 and K6 take the burnout type on every channel, the same value each time; UT8 takes
        // it once, after the channels.
        if (kind != KindUt8 &&
            !write(Item::Burnout, ch, dec(G.BurnoutType), dec(G.BurnoutType)))
            return false;
    }
    WritingChannel(0, channels); // the module-level settings follow
    if (kind == KindUt8) {
        if (settings && !write(Item::Burnout, dec(G.BurnoutType), dec(G.BurnoutType)))
            return false;
        if (!write(Item::DiscreteOutput, 1, dec(G.AlarmOut), dec(G.AlarmOut)))
            return false;
        // No selection is sent, and expected back, as an empty text.
        const QString lineNoise = G.LineNoiseSel ? dec(*G.LineNoiseSel) : QString();
        if (settings && !write(Item::LineNoise, lineNoise, lineNoise))
            return false;
    }
    return write(Item::FilterConst, G.FilterConst, G.FilterConst);
}

bool downloadCounter(Progress &progress)
{
    for (int ch = 1; ch <= 8; ++ch) {
        progress.channel(ch, 8);
        const auto c = std::size_t(ch);
        // Output mode, then preset text; the first write not echoed ends the whole counter
        // download.
        if (!write(Item::DiscreteOutput, ch, dec(G.ChDoMode[c]), dec(G.ChDoMode[c])) ||
            !write(Item::CountPreset, ch, G.ChPreset[c], G.ChPreset[c]))
            return false;
    }
    return true;
}

bool upload(frmMain &main)
{
    for (int row = 1; row <= 5; ++row) {
        if (!frmLoading::ReadIdentityRow(row))
            return false;
    }
    // 0 means the model name is in no catalogue entry, and the upload stops before the kind or the
    // panel change.
    const int index = ModelIndex(main.lblData(1)->text());
    if (index == 0)
        return false;
    const int16_t kind = G.ModelKind[std::size_t(index)];
    if ((kind == KindUt5 || kind == KindK6 || kind == KindL7) && !frmLoading::ReadIdentityRow(6))
        return false;
    // The kind and panel are set before the configuration is read, and Progress lives until
    // ReadConfiguration returns, so the strip is cleared only after the last read.
    G.CurModelKind = kind;
    ShowPanelOfKind(kind);
    Progress progress(main);
    return ReadConfiguration(kind, index, true,
                             [&progress](int ch, int channels) { progress.channel(ch, channels); });
}

} // namespace

bool ConfigUpload()
{
    ModuleCommand command;
    if (!command)
        return false;
    frmMain &main = Forms::get<frmMain>();
    if (!OpenLink())
        return false;
    frmLoading::ConnectedCommands(frmLoading::ConnectedBy::Upload);
    if (upload(main)) {
        RecordConfigurationFound(QStringLiteral("Upload"));
        return true;
    }
    MsgBox(LoadResString(3004), MsgIcon::Critical, QStringLiteral("Monitoring"));
    return false;
}

void RecordConfigurationFound(const QString &how)
{
    HistoryRecorder *recorder = HistoryRecorder::Current();
    if (!recorder)
        return;
    // Nothing is recorded without a running recorder, or when the configuration holds a text the
    // file format cannot store.
    if (const auto content = FormatConfigFile(CaptureConfig()))
        recorder->ConfigurationFound(*content, how);
}

bool ConfigDownload(DownloadAs as, const QString &from)
{
    ModuleCommand command;
    if (!command)
        return false;
    if (as == DownloadAs::Download) {
        frmDialog::Dialog(QStringLiteral("Starting download for All Channels."));
        if (!G.DialogOk)
            return false;
    } else {
        // A restore counts as confirmed, so callers that read DialogOk afterwards see it as
        // confirmed.
        G.DialogOk = true;
    }
    frmMain &main = Forms::get<frmMain>();
    const TalkingButtonsHeld held(main);
    WriteSeries series;
    bool ok = OpenLink();
    HistoryRecorder *recorder = HistoryRecorder::Current();
    const int kind = G.curKind();
    // E4 and F9 write nothing, so no transfer is announced for them, nor for an unknown kind.
    const bool writes = kind == KindUt5 || kind == KindK6 || kind == KindUt8 || kind == KindL7;
    if (ok && recorder && writes) {
        // The intent, before the first write; the configuration as it is written.
        if (const auto content = FormatConfigFile(CaptureConfig())) {
            recorder->TransferStarting(
                as == DownloadAs::Restore ? HistoryKind::Restore : HistoryKind::Download,
                *content, from);
        }
    }
    if (ok) {
        Progress progress(main);
        switch (G.curKind()) {
        case KindUt5:
        case KindK6:
        case KindUt8:
            ok = downloadAnalog(G.curKind(), progress);
            break;
        case KindL7:
            ok = downloadCounter(progress);
            break;
        case KindE4:
        case KindF9:
            break; // the point states are not part of a configuration
        default:
            MsgBox(QStringLiteral("No Model"), MsgIcon::None, QStringLiteral("Type set"));
            // This return skips the outcome, the recorder's end and the failure box; no start was
            // announced for such a kind.
            return false;
        }
    }
    // What was written, or where and why it stopped, stays on the status strip after the box.
    main.ShowOutcome(ok ? series.doneText() : series.stoppedText());
    if (recorder)
        recorder->TransferEnded(ok, ok ? series.doneText() : series.stoppedText());
    // The configuration stays in memory whatever the module did, ready to be saved or sent again.
    if (!ok)
        MsgBox(LoadResString(3003), MsgIcon::Critical, QStringLiteral("Download all channels"));
    return ok;
}
