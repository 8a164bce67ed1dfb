#pragma once

// The module history of this PC: the store and the recorder that feeds it, opened by the program
// once the main window shows (so that start-up does not wait for the disk), and by tarvik-cli
// before its command, and closed at the end.

#include <QString>

#include <functional>

// Opens the history in the file at `path` and starts recording. What the user must hear of it
// (history not kept and why, a damaged file set aside) goes to `tell`, once each time; by default
// to the main window's status strip.
void StartHistory(const QString &path, std::function<void(const QString &notice)> tell = {});
// Stops recording and closes the file.
void StopHistory();
