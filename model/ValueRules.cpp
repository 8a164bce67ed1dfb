/*
 * Type codes are checked by a linear search of the kind's table from the catalogue. Filter-time
 * text is checked in three steps: its length, then a scan of its characters, then its number,
 * converted only after the scan has passed.
 */
#include "model/ValueRules.h"

#include "model/Catalogue.h"
#include "model/Globals.h"

#include <algorithm>

namespace {

// Takes any container of TypeEntry that has begin and end; an empty table matches no code.
template <typename Table>
bool inTable(const Table &table, int16_t code)
{
    return std::any_of(table.begin(), table.end(),
                       [code](const TypeEntry &entry) { return entry.code == code; });
}

} // namespace

bool IsTypeCodeOfKind(int kind, int16_t code)
{
    switch (kind) {
    case KindUt5:
        return inTable(VoltTcTypes, code);
    case KindUt8:
        return inTable(WideVoltTcTypes, code);
    case KindK6:
        // 0 is accepted before the table is searched, so it counts for K6 whether or not
        // RtdResTypes holds it.
        return code == 0 || inTable(RtdResTypes, code);
    default:
        return false;
    }
}

bool IsAnyTypeCode(int16_t code)
{
    return IsTypeCodeOfKind(KindUt5, code) || IsTypeCodeOfKind(KindUt8, code) ||
           IsTypeCodeOfKind(KindK6, code);
}

bool IsPlainDecimalText(const QString &text)
{
    int digits = 0;
    int points = 0;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') || c == QLatin1Char(','))
            ++points;
        else
            return false;
    }
    // "" has no digits and fails, "." fails the same way, "1.2,3" has two points and fails, and
    // "5." passes with one digit and one point.
    return digits > 0 && points <= 1;
}

bool IsFilterTimeText(const QString &text)
{
    // The checks run in order and stop at the first that fails. "0,5" passes the scan, goes
    // through ToDecimalPoint and converts to 0.5, which is within 100 and accepted. "100.01"
    // passes the scan but converts above 100 and is rejected.
    return text.size() <= FilterTimeMaxChars && IsPlainDecimalText(text) &&
           ToDecimalPoint(text).toDouble() <= FilterTimeMaxSeconds;
}
