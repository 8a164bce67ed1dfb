#include "calibration/CalibrationMath.h"

#include "adjust/AdjustRules.h"
#include "model/Globals.h"

#include <algorithm>
#include <cmath>

namespace {

struct RangeRow
{
    int code;
    double low, high;
};

// Voltage ranges of the UT5 kind (the UT8 kind's one range is code 0 of its own table).
constexpr RangeRow Ut5Volt[] = {
    {0, -20, 20}, {1, -5, 5}, {2, -1, 1}, {3, -800, 800}, {4, -200, 200}, {5, -50, 50},
    {6, -10, 10},
};

// Thermocouples, in degrees Celsius: the ranges their reference tables cover.
constexpr RangeRow Thermocouples[] = {
    {16, 0, 1760},    // PR (platinum-rhodium 40/20)
    {17, -200, 1372}, // K
    {18, -200, 1000}, // E
    {19, -210, 1200}, // J
    {20, -200, 400},  // T
    {21, 0, 1820},    // B
    {22, -50, 1768},  // R
    {23, -50, 1768},  // S
    {24, 0, 2315},    // C (W5Re-W26Re)
    {25, -200, 1300}, // N
    {26, -200, 600},  // U
    {27, -200, 900},  // L
    {28, 0, 1395},    // Platinel II
};

// Resistance thermometers of the K6 kind, in degrees Celsius.
constexpr RangeRow Rtds[] = {
    {48, -200, 640}, // JPt100 (JIS 1989)
    {49, -200, 850}, // Pt100 (JIS 1989)
    {50, -200, 850}, // Pt100 (JIS 1997)
    {51, -200, 649}, // Pt50 (JIS 1981)
    {52, -50, 200},  // Ni508.4
    {53, -200, 850}, // Pt1000
};

template <std::size_t N>
std::optional<RangeSpan> find(const RangeRow (&rows)[N], int code, const QString &unit)
{
    for (const RangeRow &row : rows) {
        if (row.code == code)
            return RangeSpan{row.low, row.high, unit};
    }
    return std::nullopt;
}

} // namespace

std::optional<RangeSpan> RangeOf(int kind, int typeCode)
{
    const QString unit = AdjUnit(kind, typeCode);
    switch (kind) {
    case KindUt5:
        if (typeCode < 16)
            return find(Ut5Volt, typeCode, unit);
        return find(Thermocouples, typeCode, unit);
    case KindUt8:
        if (typeCode == 0)
            return RangeSpan{-10, 10, unit};
        return find(Thermocouples, typeCode, unit);
    case KindK6:
        if (typeCode >= 64 && typeCode <= 67)
            return RangeSpan{0, 100, unit};
        return find(Rtds, typeCode, unit);
    default:
        return std::nullopt;
    }
}

ReadingStats StatsOf(const QList<double> &readings)
{
    ReadingStats stats;
    stats.count = int(readings.size());
    if (readings.isEmpty())
        return stats;
    double sum = 0;
    for (double r : readings)
        sum += r;
    stats.mean = sum / double(readings.size());
    const auto [lowest, highest] = std::minmax_element(readings.begin(), readings.end());
    stats.spread = *highest - *lowest;
    return stats;
}

PointError ErrorOf(double reading, double reference, const RangeSpan &range,
                   double tolerancePercent)
{
    PointError e;
    e.error = reading - reference;
    e.percentOfSpan = range.span() > 0 ? 100.0 * e.error / range.span() : 0.0;
    // A hair's breadth of rounding does not fail a value shown exactly on the tolerance.
    e.pass = std::abs(e.percentOfSpan) <= tolerancePercent + 1e-9;
    return e;
}

double DefaultTolerancePercent(int kind, int typeCode)
{
    // Voltage and resistance ranges are measured directly; a temperature carries the sensor
    // table's linearisation and the cold junction as well.
    const QString unit = AdjUnit(kind, typeCode);
    if (unit == QLatin1String("degC"))
        return 0.2;
    return 0.1;
}
