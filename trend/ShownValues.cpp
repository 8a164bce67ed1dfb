/*
 * Reads what the loaded monitor panel of a kind shows by finding the label of each channel: the
 * analog kinds through their panel's real-value label, the two discrete kinds through the point
 * panel, the L7 kind through its 32-bit label. Each public function first checks that a panel is
 * loaded, then walks channels 1 to ChannelCount(kind) in order, so names, texts and numbers line
 * up index by index. Point captions are turned into "1" or "0" by comparing them with the captions
 * DiscreteCaption gives for the two states.
 */
#include "trend/ShownValues.h"

#include "base/Forms.h"
#include "connection/DisplayRules.h"
#include "model/Catalogue.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"

#include <QLabel>

#include <cmath>
#include <limits>

namespace {

// The analog panel of the kind when it is loaded; never loads one.
AnalogPanel *loadedAnalogPanel(int kind)
{
    switch (kind) {
    case KindUt5:
        return Forms::ifLoaded<frmUt5>();
    case KindK6:
        return Forms::ifLoaded<frmK6>();
    case KindUt8:
        return Forms::ifLoaded<frmUt8>();
    default:
        return nullptr;
    }
}

// The point panel of a discrete kind when it is loaded; any other kind gives nullptr.
DiscretePanel *loadedPointPanel(int kind)
{
    if (kind == KindE4)
        return Forms::ifLoaded<frmE4>();
    if (kind == KindF9)
        return Forms::ifLoaded<frmF9>();
    return nullptr;
}

// The label that shows the value of channel ch; nullptr when the panel is not loaded.
QLabel *valueLabel(int kind, int ch)
{
    // Analog kinds are tried first, then the point kinds, then L7; a kind that matches none of
    // them gives nullptr.
    if (AnalogPanel *panel = loadedAnalogPanel(kind))
        return panel->lblReal(ch);
    if (DiscretePanel *panel = loadedPointPanel(kind))
        return panel->Label1(ch);
    if (kind == KindL7) {
        if (frmL7 *panel = Forms::ifLoaded<frmL7>())
            return panel->lbl32bit(ch);
    }
    return nullptr;
}

bool panelLoaded(int kind)
{
    // Channel 1 serves as the probe for the whole panel: once it has a label, the callers read
    // channels 1 to ChannelCount(kind) without testing each label again.
    return valueLabel(kind, 1) != nullptr;
}

// A point's caption as the state it stands for.
QString pointState(const QString &caption)
{
    // Read once, at the first call; a caption that equals neither of them turns into empty text,
    // and into NaN in ShownValueNumbers.
    static const QString on = DiscreteCaption(1).text;
    static const QString off = DiscreteCaption(0).text;
    if (caption == on)
        return QStringLiteral("1");
    if (caption == off)
        return QStringLiteral("0");
    return {};
}

} // namespace

bool ShowsPoints(int kind)
{
    return kind == KindE4 || kind == KindF9;
}

QList<ShownChannel> ShownChannels(int kind)
{
    QList<ShownChannel> channels;
    if (!panelLoaded(kind))
        return channels;
    const int count = ChannelCount(kind);
    channels.reserve(count);
    // Looked up once for all channels; a loaded kind that is neither analog nor points can only be
    // L7, which takes the counter branch.
    AnalogPanel *analog = loadedAnalogPanel(kind);
    for (int ch = 1; ch <= count; ++ch) {
        ShownChannel c;
        if (analog) {
            c.name = QStringLiteral("Ch%1").arg(ch);
            c.type = analog->lblType(ch)->text();
            c.unit = analog->lblUnit1(ch)->text();
        } else if (ShowsPoints(kind)) {
            c.name = QStringLiteral("Point%1").arg(ch);
            // E4 points are outputs and F9 points are inputs; neither has a unit.
            c.type = kind == KindE4 ? QStringLiteral("Discrete output")
                                    : QStringLiteral("Discrete input");
        } else {
            c.name = QStringLiteral("Ch%1").arg(ch);
            c.type = QStringLiteral("32-bit count");
            c.unit = QStringLiteral("counts");
        }
        channels.append(c);
    }
    return channels;
}

void ShownValueTexts(int kind, QStringList &texts)
{
    texts.clear();
    if (!panelLoaded(kind))
        return;
    const int count = ChannelCount(kind);
    const bool points = ShowsPoints(kind);
    for (int ch = 1; ch <= count; ++ch) {
        const QString shown = valueLabel(kind, ch)->text();
        texts.append(points ? pointState(shown) : shown);
    }
}

void ShownValueNumbers(int kind, std::vector<double> &numbers)
{
    numbers.clear();
    if (!panelLoaded(kind))
        return;
    const int count = ChannelCount(kind);
    const bool points = ShowsPoints(kind);
    numbers.reserve(std::size_t(count));
    for (int ch = 1; ch <= count; ++ch) {
        const QString shown = valueLabel(kind, ch)->text();
        const QString text = points ? pointState(shown) : shown;
        bool ok = false;
        const double value = text.toDouble(&ok); // the C locale: "." as point
        // "12.345" gives 12.345; an empty point state or any text that does not parse gives NaN,
        // and so does a parsed infinity, so the trend only ever gets finite values or NaN.
        numbers.push_back(ok && std::isfinite(value) ? value
                                                     : std::numeric_limits<double>::quiet_NaN());
    }
}
