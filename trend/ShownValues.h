#pragma once

// What the monitor panel of a kind shows for each channel, as the recorder writes it and the trend
// plots it: an analog channel's real value with its unit, a discrete point as 1 or 0, a counter's
// 32-bit count. The panel is the display of record: these read its captions, never the module.

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

struct ShownChannel
{
    QString name; // "Ch1" .. "Ch16", "Point1" .. "Point32"
    QString type; // the input type caption, or what a point or counter is
    QString unit; // the unit shown beside an analog value, "counts" for counters, empty for points

    bool operator==(const ShownChannel &) const = default;
};

// The channels of the kind in panel order, with the type and unit the panel shows now; empty for
// no kind or a panel that is not loaded.
QList<ShownChannel> ShownChannels(int kind);

// The value of each channel as text, in the order of ShownChannels: "12.345" ("." as point
// whatever the locale), "1" / "0", the count as shown; empty where the panel shows nothing.
void ShownValueTexts(int kind, QStringList &texts);

// The same values as numbers; NaN where the shown text is no number.
void ShownValueNumbers(int kind, std::vector<double> &numbers);

// Points of the discrete kinds plot as steps between 0 and 1.
bool ShowsPoints(int kind);
