#pragma once

// The arithmetic of a calibration: the span of the range a channel is calibrated in, the mean and
// spread of the readings taken for a point, and a point's error against the reference the engineer
// applies, in the unit and in per cent of span, judged against the tolerance.

#include <QList>
#include <QString>

#include <optional>

// The nominal range of an input type, in the unit the adjustment windows use for it (AdjUnit):
// volts or millivolts for a voltage range, degrees Celsius for a thermocouple or a resistance
// thermometer, per cent for a resistance range (0 % to 100 % of the range).
struct RangeSpan
{
    double low = 0;
    double high = 0;
    QString unit;

    double span() const { return high - low; }
};

// The range of a type code of a kind; nullopt for a code the kind does not have.
std::optional<RangeSpan> RangeOf(int kind, int typeCode);

// Readings taken for a point: their mean, the spread (highest less lowest) and how many.
struct ReadingStats
{
    double mean = 0;
    double spread = 0;
    int count = 0;
};
ReadingStats StatsOf(const QList<double> &readings);

// A reading against the reference: the error (reading less reference) in the unit and in per cent
// of the range's span, and whether its magnitude is within the tolerance (per cent of span). A
// value exactly on the tolerance passes.
struct PointError
{
    double error = 0;
    double percentOfSpan = 0;
    bool pass = false;
};
PointError ErrorOf(double reading, double reference, const RangeSpan &range,
                   double tolerancePercent);

// The tolerance a range is judged against unless the engineer sets another, in per cent of span.
double DefaultTolerancePercent(int kind, int typeCode);
