#pragma once

// What the module takes for a value given as text. Checked where a value enters the program (typed
// in a window, read from a configuration file), so that nothing the module would refuse reaches a
// panel, the configuration, a file or the wire.

#include <QString>

// The filter time constant (item 16), in seconds: digits with at most one decimal point (a ","
// counts as "."), no sign, no exponent, no blanks, at most FilterTimeMaxChars characters, from 0
// to FilterTimeMaxSeconds. "1.5", "1,5", "0", ".5", "5." and "100" are taken; "", " 1", "+1",
// "-1", "1e3", "1.2.3" and "123456" are not.
bool IsFilterTimeText(const QString &text);

inline constexpr int FilterTimeMaxChars = 6;
inline constexpr double FilterTimeMaxSeconds = 100.0;
