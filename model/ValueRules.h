#pragma once

// What the values of a configuration may be, as the module and its editors know them: the input
// types of each kind, the filter time constant as text. Plain checks, no windows, no messages.

#include <QString>

#include <cstdint>

// The code is an input type of the kind (UT5, K6 or UT8). The K6 kind also takes 0, which it
// holds for a channel whose type was never read and shows as the first resistance thermometer.
// Kinds without input types have no codes.
bool IsTypeCodeOfKind(int kind, int16_t code);

// The code is an input type of any analog kind (or 0): what a channel the kind does not use may
// still hold from a configuration of another kind.
bool IsAnyTypeCode(int16_t code);

// A plain non-negative decimal number: digits with at most one decimal point ("." or ","), at
// least one digit; no sign, no exponent, no spaces.
bool IsPlainDecimalText(const QString &text);

// The filter time constant (item 16) as the module takes it, in seconds: a plain decimal number of
// at most FilterTimeMaxChars characters, from 0 to FilterTimeMaxSeconds. "1.0", "0,5", ".5", "5."
// and "100" are taken; "", " 1", "+1", "-1", "1e3", "1.2.3" and "123456" are not.
bool IsFilterTimeText(const QString &text);

inline constexpr int FilterTimeMaxChars = 6;
inline constexpr double FilterTimeMaxSeconds = 100.0;

// The cold-junction sensor's reference values as their editor states them ("#0.000"): the
// temperature in degC and the voltage in V.
struct CjmLimits
{
    const char *min;
    const char *max;
    const char *unit;
};
inline constexpr CjmLimits CjmTempLimits{"0.000", "100.000", "degC"};
inline constexpr CjmLimits CjmVoltLimits{"0.400", "0.700", "V"};
