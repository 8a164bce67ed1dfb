#pragma once

// Running one command of tarvik-cli: the windows' own procedures on windows that are never shown,
// with every message box written to standard error and every question of a window answered from
// the command line.

#include "cli/CliOptions.h"

// Runs the request and returns the exit status. `argv0` is the program's name as started.
int RunCli(const CliRequest &request, char *argv0);

// A usage error as the program reports it: a line on standard error and, with --json among the
// arguments, an object on standard output.
int ReportUsageError(const QString &error, const QStringList &arguments);
