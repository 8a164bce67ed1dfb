/*
 * Reads a module's configuration, or one pass of its live values, and stores each reply in the
 * program-wide variables G and on the panel of its kind. readKind sends each kind to the analog,
 * counter or 32-point routine, and the When mode decides what is read. Sweeps add live values and
 * status and run channelStep before each channel. Connect and upload report progress through
 * g_progress instead, which ReadConfiguration sets only for the length of its call. Every routine
 * returns false at the first failed read and keeps what it had already stored and shown.
 */
#include "connection/Readings.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/DisplayRules.h"
#include "connection/frmLoading.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "panels/Lamp.h"
#include "panels/PanelOfKind.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Connect and Upload read configuration only; Sweep also reads live values and pauses before each
// channel, but reports no progress.
enum class When { Connect, Upload, Sweep };

// Told each channel of a configuration read before it is read.
std::function<void(int, int)> g_progress;

// An empty function, which is ReadConfiguration's default, is skipped, so reporting costs nothing
// when nobody asked for it.
void tellProgress(int channel, int channels)
{
    if (g_progress)
        g_progress(channel, channels);
}

// One read; false when the transaction fails.
bool read(int16_t item, int16_t channel, QString &payload)
{
    return DataRead(item, channel, payload);
}

// One read whose payload must be a whole number (a type code, a switch, a selection). A payload
// that is not one is a failed read: nothing is stored from it.
bool readWhole(int16_t item, int16_t channel, int16_t &value)
{
    QString payload;
    if (!read(item, channel, payload))
        return false;
    const auto number = WholeNumber(payload);
    if (!number)
        return false;
    value = *number;
    return true;
}

// A read of a state that is only shown: a payload that is not a whole number shows no state.
bool readState(int16_t item, int16_t channel, ColouredCaption &caption)
{
    QString payload;
    if (!read(item, channel, payload))
        return false;
    // Unlike readWhole, the optional goes to DiscreteCaption unchecked, so a payload that is not a
    // number still counts as a successful read.
    caption = DiscreteCaption(WholeNumber(payload));
    return true;
}

// The step before each channel of a sweep.
void channelStep()
{
    // Queued window events run first, so a Stop click made during the previous channel has already
    // changed G.MonitorOn when the caller tests it; frmLoading::MonitorPause then runs before this
    // channel's reads.
    QCoreApplication::processEvents();
    frmLoading::MonitorPause();
}

// ---- analog kinds ----

bool readAnalogChannel(AnalogPanel &panel, int kind, int16_t ch, When when)
{
    int16_t code = 0;
    if (!readWhole(Item::InputType, ch, code))
        return false;
    // A K6 type code outside 48..67 is replaced by 48 before it is stored or shown; a reply of 12
    // is stored and shown as 48.
    if (kind == KindK6 && (code < 48 || code > 67))
        code = 48;
    G.ChTypeCode[std::size_t(ch)] = code;
    SplitTypeCode(ch, code);
    panel.lblType(ch)->setText(TypeCaption(kind, code));

    // Real and raw values are read only on sweeps; a configuration read shows only the type and,
    // for the other kinds, the CJC switch.
    if (when == When::Sweep) {
        QString payload;
        if (!read(Item::RealValue, ch, payload))
            return false;
        const ValueWithUnit real = RealValue(kind, code, payload);
        panel.lblReal(ch)->setText(real.text);
        panel.lblUnit1(ch)->setText(real.unit);
        if (!read(Item::RawValue, ch, payload))
            return false;
        const ValueWithUnit raw = RawValue(kind, code, payload);
        panel.lblRaw(ch)->setText(raw.text);
        panel.lblUnit2(ch)->setText(raw.unit);
    }
    // K6 reads no CJC switch; for the others the caption uses the type code this channel just
    // stored in G.
    if (kind != KindK6) {
        int16_t cjc = 0;
        if (!readWhole(Item::CjcSwitch, ch, cjc))
            return false;
        G.ChCjcSw[std::size_t(ch)] = cjc;
        panel.lblCjmSw(ch)->setText(CjcCaption(G.ChTypeCode[std::size_t(ch)], cjc));
    }
    if (when == When::Sweep) {
        QString payload;
        if (!read(Item::ChannelStatus, ch, payload))
            return false;
        // The status lamp is the channel's last read, so a failure before it leaves the lamp's
        // previous colour.
        panel.shpOut(ch)->setFillColor(LampColour(payload));
    }
    return true;
}

// Module-wide reads made after the channels; only Ut8 reads the alarm output and line noise, and
// Burnout is read at channel 0 for Ut8 and channel 1 for the others.
bool readAnalogModule(AnalogPanel &panel, int kind)
{
    ColouredCaption state;
    if (!readState(Item::DiscreteInput, 1, state))
        return false;
    ShowCaption(panel.lblDiscInput, state);

    if (kind == KindUt8) {
        int16_t alarm = 0;
        if (!readWhole(Item::DiscreteOutput, 1, alarm))
            return false;
        G.AlarmOut = alarm;
        ShowCaption(panel.lblDiscOutput, DiscreteCaption(int(alarm)));
    }

    int16_t burnout = 0;
    if (!readWhole(Item::Burnout, kind == KindUt8 ? 0 : 1, burnout))
        return false;
    G.BurnoutType = burnout;
    panel.lblBurnout->setText(BurnoutCaption(burnout));

    if (kind == KindUt8) {
        int16_t lineNoise = 0;
        if (!readWhole(Item::LineNoise, 0, lineNoise))
            return false;
        G.LineNoiseSel = lineNoise;
        panel.lblLineNoise->setText(LineNoiseCaption(lineNoise));
    }

    // The filter constant is stored and shown as the raw payload text, with no number check.
    QString filter;
    if (!read(Item::FilterConst, 0, filter))
        return false;
    G.FilterConst = filter;
    panel.lblFilter->setText(filter);
    return true;
}

// `whole` is cleared when Stop ends a sweep before its last channel.
bool readAnalog(int kind, When when, bool &whole)
{
    AnalogPanel &panel = *AnalogPanelOfKind(kind);
    for (int16_t ch = 1; ch <= panel.channels(); ++ch) {
        if (when == When::Sweep) {
            channelStep();
            if (!G.MonitorOn) {
                whole = false;
                break; // stopped: the module-level reads of this pass are still made
            }
        } else {
            tellProgress(ch, panel.channels());
        }
        if (!readAnalogChannel(panel, kind, ch, when))
            return false;
    }
    // Runs in every mode, and its result is the return value, so a sweep ended by Stop can still
    // return true.
    return readAnalogModule(panel, kind);
}

// ---- counter kind ----

bool readCounter(When when, bool &whole)
{
    // Has no module-level reads; each channel reads input state, output mode, 32-bit count, preset
    // and rate in that order, and only the mode and the preset are kept in G.
    frmL7 &panel = Forms::get<frmL7>();
    for (int16_t ch = 1; ch <= frmL7::Channels; ++ch) {
        if (when == When::Sweep) {
            channelStep();
            if (!G.MonitorOn) {
                whole = false;
                break;
            }
        } else {
            tellProgress(ch, frmL7::Channels);
        }
        ColouredCaption input;
        if (!readState(Item::DiscreteInput, ch, input))
            return false;
        panel.lblDI(ch)->setText(input.text); // the input column takes no colour

        int16_t mode = 0;
        if (!readWhole(Item::DiscreteOutput, ch, mode))
            return false;
        G.ChDoMode[std::size_t(ch)] = mode;
        panel.lblDO(ch)->setText(OutputModeCaption(mode));

        QString payload;
        if (!read(Item::Count32, ch, payload))
            return false;
        panel.lbl32bit(ch)->setText(payload);
        if (!read(Item::CountPreset, ch, payload))
            return false;
        G.ChPreset[std::size_t(ch)] = payload;
        panel.lblPreset(ch)->setText(payload);
        if (!read(Item::CountRate, ch, payload))
            return false;
        panel.lblRate(ch)->setText(payload);
    }
    return true;
}

// ---- 32-point kinds: a started pass always covers every point ----

bool readPoints(DiscretePanel &panel, int16_t item, When when, frmE4 *outputs)
{
    // channelStep runs before each point but G.MonitorOn is never tested here, so `whole` stays
    // true for these kinds.
    for (int16_t p = 1; p <= DiscretePanel::Points; ++p) {
        if (when == When::Sweep)
            channelStep();
        else
            tellProgress(p, DiscretePanel::Points);
        ColouredCaption state;
        if (!readState(item, p, state))
            return false;
        ShowCaption(panel.Label1(p), state);
        // F9 passes null, so only E4 touches output buttons.
        if (outputs && when == When::Connect)
            outputs->cmdOut(p)->setEnabled(false);
    }
    return true;
}

void emptyCalibrationRow()
{
    frmMain &main = Forms::get<frmMain>();
    main.lblTitle(6)->clear();
    main.lblData(6)->clear();
}

// `whole` is set true first, so only a Stop break in an analog or counter sweep clears it; any
// kind not listed reads nothing and returns true.
bool readKind(int kind, When when, int modelIndex, bool &whole)
{
    whole = true;
    switch (kind) {
    case KindUt5:
    case KindK6:
    case KindUt8:
        return readAnalog(kind, when, whole);
    case KindL7:
        return readCounter(when, whole);
    case KindE4: {
        if (when != When::Sweep)
            emptyCalibrationRow();
        frmE4 &panel = Forms::get<frmE4>();
        return readPoints(panel, Item::DiscreteOutput, when, &panel);
    }
    case KindF9: {
        frmF9 &panel = Forms::get<frmF9>();
        if (when != When::Sweep)
            emptyCalibrationRow();
        if (when == When::Connect) {
            // The version is parsed from the text of row 3 of the main window's data column, so
            // that row must already be filled before a connect read.
            const double version = frmLoading::VersionNumber(Forms::get<frmMain>().lblData(3)->text());
            // modelIndex is checked against 1..ModelCount before G.ModelName is indexed, so the
            // default 0 never matches and only the version decides: 3.0 shows the button, 2.9
            // hides it.
            const bool w2 = modelIndex >= 1 && modelIndex <= ModelCount &&
                            G.ModelName[std::size_t(modelIndex)] == QLatin1String("VQ7_F9W2");
            panel.cmdCntPre->setVisible(w2 || version >= 3.0);
        }
        return readPoints(panel, Item::DiscreteInput, when, nullptr);
    }
    default:
        return true;
    }
}

} // namespace

// `whole` is ignored because only sweeps can stop early; g_progress is cleared afterwards, so
// later sweeps report nothing.
bool ReadConfiguration(int kind, int modelIndex, bool forUpload,
                       const std::function<void(int, int)> &progress)
{
    bool whole = true;
    g_progress = progress;
    const bool ok = readKind(kind, forUpload ? When::Upload : When::Connect, modelIndex, whole);
    g_progress = nullptr;
    return ok;
}

bool MonitorSweep(int kind, bool *whole)
{
    // modelIndex 0 is passed because only connect reads use it; `*whole` is true only when every
    // read succeeded and no Stop break happened.
    bool all = true;
    const bool ok = readKind(kind, When::Sweep, 0, all);
    if (whole)
        *whole = ok && all;
    return ok;
}
