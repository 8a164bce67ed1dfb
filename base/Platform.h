#pragma once

// The operating system whose ways the program follows where Linux and Windows differ: how serial
// ports are named and looked for, what is said when one will not open, the help texts, the folders
// offered for the user's files. The system the program was built for, unless a test chooses the
// other one, so that both ways run in the tests of either build.

#include <QtGlobal>

enum class Platform
{
    Linux, // and any other system with /dev devices
    Windows,
};

constexpr Platform BuiltPlatform =
#ifdef Q_OS_WIN
    Platform::Windows;
#else
    Platform::Linux;
#endif

Platform CurrentPlatform();
// Test seam: the platform whose ways apply from now on (BuiltPlatform again to undo).
void SetCurrentPlatform(Platform platform);

class QByteArray;
class QString;

// The line end of a text file saved for the user to read in the platform's own tools: CR LF on
// Windows, where older editors and viewers show a file of bare LFs as one long line; LF on Linux.
QByteArray TextLineEnd(Platform platform = CurrentPlatform());

// The folder a save dialog offers when the user has chosen none: the home folder on Linux, the
// Documents folder on Windows (where a home folder holds no files of the user's own), or the home
// folder when there is none.
QString UserFilesFolder(Platform platform = CurrentPlatform());
