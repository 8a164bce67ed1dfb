#pragma once

// What the program does before it opens a window: its command-line options and the check that
// there is a screen to open one on.

#include "base/Platform.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class StartAction
{
    Run,
    Help,
    Version
};

// The action the arguments ask for (the program's own name first, as in argv). Options that are not
// the program's own, such as Qt's -platform or -style, are left to the toolkit.
StartAction StartActionOf(const QStringList &arguments);

// The configuration file named on the command line (what the desktop passes when a .vq7 file is
// opened with the program), made absolute against `workingFolder`; empty when none. `arguments`
// as the toolkit leaves them, its own options taken out.
QString StartFileOf(const QStringList &arguments, const QString &workingFolder);

// Where the program keeps its module history: in the file --history FILE names (made absolute
// against `workingFolder`), none at all with --no-history, else in its data folder (path empty).
struct HistoryChoice
{
    bool keep = true;
    QString path;
};
HistoryChoice HistoryChoiceOf(const QStringList &arguments, const QString &workingFolder);

// The help, naming devices as the user of the platform knows them (COM7, /dev/ttyUSB0).
QString HelpText(Platform platform = CurrentPlatform());
QString VersionText();

// An environment variable's value by name, empty when unset.
using EnvironmentLookup = std::function<QString(const char *name)>;
QString SystemEnvironment(const char *name);

// Why the program cannot open its windows here, as a message for the user; nullopt when it can.
// Only desktops that announce themselves through environment variables (X11, Wayland) are checked;
// elsewhere there is always a screen.
std::optional<QString> MissingDisplay(const EnvironmentLookup &environment,
                                      const QStringList &arguments);
