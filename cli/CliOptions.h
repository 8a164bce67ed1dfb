#pragma once

// The command line of tarvik-cli: one command, its options and its file names.
//
//   tarvik-cli identify --port PORT [--json]
//   tarvik-cli read     --port PORT [--sweeps N] [--interval S] [--csv FILE] [--json]
//   tarvik-cli backup   --port PORT FILE.vq7 [--json]
//   tarvik-cli restore  --port PORT FILE.vq7 [--yes] [--json]
//   tarvik-cli verify   --port PORT FILE.vq7 [--json]
//   tarvik-cli diff     A.vq7 B.vq7 [--json]
//   tarvik-cli history  [--serial S | --port PORT] [--snapshot ID --out FILE.vq7] [--json]
//
// Every command that talks to the module also takes --log FILE. Every command takes
// --history FILE (the module history kept in another file) and --no-history (none kept).
//
// An option's value follows it as the next argument or after "=" (--port=/dev/ttyUSB0). "--" ends
// the options: what follows is a file name even when it begins with "-".

#include "base/Platform.h"

#include <QString>
#include <QStringList>

// What the program's exit status says.
enum class CliStatus : int
{
    Ok = 0,
    Differences = 1, // verify and diff found settings that differ
    Usage = 2,       // the command line is wrong, or a restore was not confirmed
    Module = 3,      // the port did not open, or the module did not answer as it should
    File = 4,        // a file did not read, could not be written, or is of another kind
};

enum class CliCommand
{
    None,
    Identify,
    Read,
    Backup,
    Restore,
    Verify,
    Diff,
    History,
};

struct CliRequest
{
    CliCommand command = CliCommand::None;
    QString commandName; // as typed: "backup"
    QString port;        // a device path or a Windows port (COM7), COM1 / COM2, or tcp://HOST:PORT
    QStringList files;   // the file of backup, restore and verify; the two files of diff
    int sweeps = 1;      // read: sweeps to make; 0 for until interrupted
    double interval = 0; // read: seconds from the start of one sweep to the start of the next
    QString csv;         // read: the CSV file to record to ("-": standard output)
    QString log;         // the communication log of the command to this file ("-": standard error)
    bool yes = false;    // restore: no question asked
    bool json = false;   // machine-readable output
    QString serial;      // history: the module's serial number
    QString snapshot;    // history: a snapshot's id (its key, or the start of it)
    QString out;         // history: the configuration file a snapshot is written to
    QString historyFile; // the module history's file; empty: the program's own
    bool noHistory = false; // keep no module history
};

struct CliParse
{
    enum class Action
    {
        Run,
        Help,
        Version,
        Error,
    };
    Action action = Action::Error;
    CliRequest request;
    QString error; // with Action::Error: what is wrong, for the user
};

// Parses the arguments (the program's own name first, as in argv).
CliParse ParseCliArguments(const QStringList &arguments);

// The port number COM1 or COM2 stands for (any case); 0 for a device path.
int CliPortNumber(const QString &port);

// The help, naming ports as the user of the platform knows them (COM7, /dev/ttyUSB0).
QString CliHelpText(Platform platform = CurrentPlatform());
QString CliVersionText();
