#pragma once

// The program's own module history: the store on this PC and the recorder that feeds it, opened
// once the main window shows (so that start-up does not wait for the disk) and closed at the end.

#include <QString>

// Opens the history in the file at `path` and starts recording. What the user must hear of it
// (history not kept, a damaged file set aside) is told once in the main window's status strip.
void StartHistory(const QString &path);
// Stops recording and closes the file.
void StopHistory();

// After a Connect that read the module's configuration: the configuration as found.
void RecordConnect();
