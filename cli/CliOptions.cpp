/*
 * Parses the tarvik-cli command line into a CliParse that either runs a command, shows help or
 * version, or carries an error message; it also supplies the help and version texts. Two static
 * tables drive the parse. One lists each command with its file count and whether it needs a module
 * port; the other lists each option, whether it takes a value and which commands accept it.
 * ParseCliArguments looks for help and version first, then collects options and positional words,
 * then validates each option against the command, then checks combinations and the file count.
 * Each check returns at its first failure, so only one error is reported.
 */
#include "cli/CliOptions.h"

#include "app/frmAbout.h"
#include "base/Platform.h"
#include "link/PortNames.h"
#include "link/TcpAddress.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

struct CommandEntry
{
    const char *name;
    CliCommand command;
    int files; // file names it takes
    bool port; // needs a module
};

// Names are matched exactly and case-sensitively. `files` is the exact number of positional words
// after the command name: diff requires two, backup one, and identify none.
constexpr CommandEntry Commands[] = {
    {"identify", CliCommand::Identify, 0, true}, {"read", CliCommand::Read, 0, true},
    {"backup", CliCommand::Backup, 1, true},     {"restore", CliCommand::Restore, 1, true},
    {"verify", CliCommand::Verify, 1, true},     {"diff", CliCommand::Diff, 2, false},
    {"history", CliCommand::History, 0, false},
};

// The table entry with exactly this name, or null for an unknown command.
const CommandEntry *commandNamed(const QString &name)
{
    for (const CommandEntry &entry : Commands) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// The options that take a value, and the commands they belong to (empty: every command).
struct OptionEntry
{
    const char *name;
    // True when the option takes a value, given either as --name=value or as the next argument.
    bool value;
    // An empty list means every command accepts the option, as for --history, --no-history and
    // --json.
    std::initializer_list<CliCommand> commands;
};

// optionNamed matches names whole, so each spelling must appear here; ParseCliArguments then
// handles each option by its name.
const OptionEntry Options[] = {
    {"--port",
     true,
     {CliCommand::Identify, CliCommand::Read, CliCommand::Backup, CliCommand::Restore,
      CliCommand::Verify, CliCommand::History}},
    {"--serial", true, {CliCommand::History}},
    {"--snapshot", true, {CliCommand::History}},
    {"--out", true, {CliCommand::History}},
    {"--history", true, {}},
    {"--no-history", false, {}},
    {"--sweeps", true, {CliCommand::Read}},
    {"--interval", true, {CliCommand::Read}},
    {"--csv", true, {CliCommand::Read}},
    {"--yes", false, {CliCommand::Restore}},
    {"--log",
     true,
     {CliCommand::Identify, CliCommand::Read, CliCommand::Backup, CliCommand::Restore,
      CliCommand::Verify}},
    {"--json", false, {}},
};

// Null for any word not in the table. The parser reports such a word as unknown, and its value
// lookahead takes such a word as a value.
const OptionEntry *optionNamed(const QString &name)
{
    for (const OptionEntry &entry : Options) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

// True for an empty command list or for a command on the list; false otherwise.
bool belongsTo(const OptionEntry &option, CliCommand command)
{
    if (option.commands.size() == 0)
        return true;
    for (CliCommand c : option.commands) {
        if (c == command)
            return true;
    }
    return false;
}

// The option's commands as a comma-separated list in table order, for the error that says where an
// option belongs: --sweeps gives "read".
QString commandsOf(const OptionEntry &option)
{
    QStringList names;
    for (CliCommand c : option.commands) {
        for (const CommandEntry &entry : Commands) {
            if (entry.command == c)
                names << QString::fromLatin1(entry.name);
        }
    }
    return names.join(QStringLiteral(", "));
}

// Builds an Error result; the caller returns it at once, so no later check runs.
CliParse failure(const QString &message)
{
    CliParse parse;
    parse.action = CliParse::Action::Error;
    parse.error = message;
    return parse;
}

std::optional<int> sweepCount(const QString &text)
{
    // At most nine digits, so toInt cannot overflow an int. A sign, a space or a tenth digit makes
    // the text invalid, and "0" is accepted.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

std::optional<double> seconds(const QString &text)
{
    // Plain decimals only: "2", "2.", "2.5" and ".5" pass, while "-1", "1e3", "" and "." fail.
    static const QRegularExpression number(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    const double value = text.toDouble();
    // Anything that is not finite or is above 86400, one day in seconds, is refused.
    if (!std::isfinite(value) || value > 86400.0)
        return std::nullopt;
    return value;
}

// What is wrong with the port of --port, empty when nothing is. COM1 and COM2 are the windows'
// ports everywhere; on Linux any other port is a device path, on Windows a COM port the system
// numbers (or a device name of its own, which the open then judges).
QString portProblem(const QString &port)
{
    // An empty value gets a hint that fits the platform.
    if (port.isEmpty())
        return CurrentPlatform() == Platform::Windows
                   ? QStringLiteral("--port needs a port such as COM7")
                   : QStringLiteral("--port needs a device or COM1 or COM2");
    static const QRegularExpression comPort(
        QStringLiteral("^(\\\\\\\\[.?]\\\\|//[.?]/)?COM[0-9]+$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!comPort.match(port).hasMatch())
        return {};
    // On Windows, a COM name passes only when WindowsComNumber gives a non-zero number for it.
    if (CurrentPlatform() == Platform::Windows) {
        if (WindowsComNumber(port) == 0)
            return QStringLiteral("%1 is not a port: Windows numbers its ports COM1 to COM%2")
                .arg(port)
                .arg(MaxWindowsComNumber);
        return {};
    }
    // Elsewhere, CliPortNumber compares the whole text, so only the bare names COM1 and COM2 pass;
    // "COM3" and "\\.\COM1" are refused with a pointer to a device path.
    if (CliPortNumber(port) == 0)
        return QStringLiteral("%1 is not a port here: COM1 and COM2 stand for their devices as "
                              "the windows map them; give any other port by its device path, "
                              "such as /dev/ttyUSB0")
            .arg(port);
    return {};
}

} // namespace

// 1 or 2 for exactly COM1 or COM2 in any letter case ("com2" gives 2); 0 for every other text,
// including the prefixed forms.
int CliPortNumber(const QString &port)
{
    if (port.compare(QLatin1String("COM1"), Qt::CaseInsensitive) == 0)
        return 1;
    if (port.compare(QLatin1String("COM2"), Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}

CliParse ParseCliArguments(const QStringList &arguments)
{
    // Help and version win over everything else on the line, as in the windows' program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // Index 0 is the program name; both passes start at 1.
        const QString &a = arguments.at(i);
        // Only words before a lone "--" are looked at; after it, "--help" counts as a file name.
        if (a == QLatin1String("--"))
            break;
        // This pass ignores option values, so -h means help even where it follows a value-taking
        // option: "--csv -h" shows help.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            CliParse parse;
            parse.action = CliParse::Action::Help;
            return parse;
        }
        if (a == QLatin1String("--version") || a == QLatin1String("-v")) {
            CliParse parse;
            parse.action = CliParse::Action::Version;
            return parse;
        }
    }

    // Options are gathered first and validated only once the command is known, so the error for an
    // option given to the wrong command can name both.
    struct Given
    {
        const OptionEntry *option;
        QString value;
    };
    QList<Given> given;
    QStringList positional;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Positional words are the command name and its files: any word after "--", any word not
        // starting with '-', and a lone "-".
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            positional << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // For "--port=COM3" the name is "--port" and the value "COM3". The split is at the first
        // '=', so the value itself may contain '='.
        const qsizetype equals = a.indexOf(QLatin1Char('='));
        const QString name = equals > 0 ? a.left(equals) : a;
        const OptionEntry *option = optionNamed(name);
        // An unknown name fails here, before the command is looked at.
        if (!option)
            return failure(QStringLiteral("unknown option %1").arg(name));
        QString value;
        if (option->value) {
            if (equals > 0) {
                value = a.mid(equals + 1);
            } else if (i + 1 < arguments.size() && !optionNamed(arguments.at(i + 1))) {
                // "--port --json" misses the port; it does not name a device "--json".
                value = arguments.at(++i);
            } else {
                // A value-taking option at the end of the line, or followed by a known option
                // name, has no value.
                return failure(QStringLiteral("%1 needs a value").arg(name));
            }
        } else if (equals > 0) {
            // An option that takes no value refuses an attached one, such as "--json=1".
            return failure(QStringLiteral("%1 takes no value").arg(name));
        }
        // Each option may appear only once, whether written with '=' or with a separate value.
        for (const Given &g : given) {
            if (g.option == option)
                return failure(QStringLiteral("%1 is given twice").arg(name));
        }
        given << Given{option, value};
    }

    // The first positional word is the command; the rest stay behind as its files.
    if (positional.isEmpty())
        return failure(QStringLiteral("no command given"));
    const QString commandName = positional.takeFirst();
    const CommandEntry *command = commandNamed(commandName);
    if (!command)
        return failure(QStringLiteral("unknown command \"%1\"").arg(commandName));

    CliParse parse;
    parse.action = CliParse::Action::Run;
    CliRequest &r = parse.request;
    r.command = command->command;
    r.commandName = commandName;
    for (const Given &g : given) {
        const QString name = QString::fromLatin1(g.option->name);
        // Options are checked in the order given, so the first misplaced or invalid option is the
        // one reported.
        if (!belongsTo(*g.option, r.command))
            return failure(QStringLiteral("%1 is an option of %2, not of %3")
                               .arg(name, commandsOf(*g.option), commandName));
        if (name == QLatin1String("--port")) {
            QString why;
            // An address that IsTcpAddress recognises is validated by ParseTcpAddress and kept
            // exactly as written. Any other port goes through portProblem and then
            // NormalPortDevice.
            if (IsTcpAddress(g.value)) {
                if (!ParseTcpAddress(g.value, &why))
                    return failure(QStringLiteral("--port %1: %2").arg(g.value, why));
                r.port = g.value;
                continue;
            }
            const QString problem = portProblem(g.value);
            if (!problem.isEmpty())
                return failure(problem);
            r.port = NormalPortDevice(g.value);
        } else if (name == QLatin1String("--sweeps")) {
            const auto n = sweepCount(g.value);
            if (!n)
                return failure(
                    QStringLiteral("--sweeps needs a whole number (0: until interrupted), not "
                                   "\"%1\"")
                        .arg(g.value));
            // 0 is stored as given; the help text describes it as reading until interrupted.
            r.sweeps = *n;
        } else if (name == QLatin1String("--interval")) {
            const auto s = seconds(g.value);
            if (!s)
                return failure(
                    QStringLiteral("--interval needs seconds from 0 to 86400, not \"%1\"")
                        .arg(g.value));
            r.interval = *s;
        } else if (name == QLatin1String("--csv")) {
            // An empty name, as from "--csv=", is refused. "-" is accepted here and checked
            // against --json later.
            if (g.value.isEmpty())
                return failure(QStringLiteral("--csv needs a file name (- for standard output)"));
            r.csv = g.value;
        } else if (name == QLatin1String("--log")) {
            if (g.value.isEmpty())
                return failure(QStringLiteral("--log needs a file name (- for standard error)"));
            r.log = g.value;
        } else if (name == QLatin1String("--yes")) {
            r.yes = true;
        } else if (name == QLatin1String("--json")) {
            r.json = true;
        } else if (name == QLatin1String("--serial")) {
            // The serial is stored trimmed, and a value made only of spaces is refused.
            if (g.value.trimmed().isEmpty())
                return failure(QStringLiteral("--serial needs a serial number"));
            r.serial = g.value.trimmed();
        } else if (name == QLatin1String("--snapshot")) {
            // The value must be 6 to 64 hexadecimal digits in either case; it is stored in lower
            // case.
            static const QRegularExpression key(QStringLiteral("^[0-9a-fA-F]{6,64}$"));
            if (!key.match(g.value).hasMatch())
                return failure(QStringLiteral("--snapshot needs a snapshot id as the history "
                                              "lists it (6 to 64 hexadecimal digits), not \"%1\"")
                                   .arg(g.value));
            r.snapshot = g.value.toLower();
        } else if (name == QLatin1String("--out")) {
            if (g.value.isEmpty())
                return failure(QStringLiteral("--out needs a file name"));
            r.out = g.value;
        } else if (name == QLatin1String("--history")) {
            if (g.value.isEmpty())
                return failure(QStringLiteral("--history needs a file name"));
            r.historyFile = g.value;
        } else if (name == QLatin1String("--no-history")) {
            r.noHistory = true;
        }
    }
    // These cross-checks run only after every option has been read, so the order of the options
    // does not affect them.
    if (r.noHistory && !r.historyFile.isEmpty())
        return failure(QStringLiteral("--history and --no-history: choose one"));
    // For history, --serial and --port each pick one module and exclude each other. --snapshot and
    // --out must come as a pair, so --snapshot alone fails.
    if (r.command == CliCommand::History) {
        if (r.noHistory)
            return failure(QStringLiteral("history with --no-history has nothing to show"));
        if (!r.serial.isEmpty() && !r.port.isEmpty())
            return failure(QStringLiteral("history takes --serial or --port, not both"));
        if (r.snapshot.isEmpty() != r.out.isEmpty())
            return failure(QStringLiteral("--snapshot and --out go together: the snapshot and "
                                          "the file it is written to"));
    }
    // history is not marked as needing a port, so its --port stays optional; identify, read,
    // backup, restore and verify fail without one.
    if (command->port && r.port.isEmpty())
        return failure(
            CurrentPlatform() == Platform::Windows
                ? QStringLiteral("%1 needs --port PORT (such as COM7)").arg(commandName)
                : QStringLiteral("%1 needs --port DEVICE (or COM1, COM2)").arg(commandName));
    // The file count must match exactly, and with too many the first surplus word is named. "diff
    // a b c" reports that diff takes 2 file names and "c" is one too many; "read x" reports that
    // read takes no file.
    if (positional.size() != command->files) {
        if (command->files == 0)
            return failure(
                QStringLiteral("%1 takes no file: \"%2\"").arg(commandName, positional.first()));
        if (positional.size() < command->files)
            return failure(
                command->files == 1
                    ? QStringLiteral("%1 needs a configuration file").arg(commandName)
                    : QStringLiteral("%1 needs two configuration files").arg(commandName));
        return failure(QStringLiteral("%1 takes %2 file name%3; \"%4\" is one too many")
                           .arg(commandName)
                           .arg(command->files)
                           .arg(command->files == 1 ? QString() : QStringLiteral("s"))
                           .arg(positional.at(command->files)));
    }
    // An empty argument such as "" is refused as a file name.
    for (const QString &file : positional) {
        if (file.isEmpty())
            return failure(QStringLiteral("%1: a file name is empty").arg(commandName));
    }
    r.files = positional;
    // "--csv -" sends the CSV to standard output, where --json writes its objects, so the two are
    // refused together.
    if (r.json && r.csv == QLatin1String("-"))
        return failure(QStringLiteral("--csv - and --json both write to standard output: "
                                      "choose one"));
    return parse;
}

QString CliHelpText(Platform platform)
{
    // The ports as the user of each system knows them.
    const QString port =
        platform == Platform::Windows
            ? QStringLiteral(
                  "  --port PORT     a serial port such as COM7 (COM1 to COM256); COM1 and COM2\n"
                  "                  as the windows map them (TARVIK_COM1, TARVIK_COM2, the\n"
                  "                  device chosen)\n")
            : QStringLiteral(
                  "  --port PORT     a serial device such as /dev/ttyUSB0, or COM1 or COM2 as the\n"
                  "                  windows map them (TARVIK_COM1, TARVIK_COM2, the device "
                  "chosen)\n");
    // The TCP form is described on both platforms, right after the platform's port lines.
    const QString server = QStringLiteral(
        "                  or a serial device server in raw TCP mode as tcp://HOST:PORT\n"
        "                  (tcp://192.168.1.50:4001, tcp://[fe80::1]:4001)\n");
    const QString head = QStringLiteral(
        "Usage: tarvik-cli COMMAND [options] [files]\n"
        "Talks to a remote I/O module over a serial port without a display, the way the\n"
        "windows of tarvik do.\n"
        "\n"
        "Commands:\n"
        "  identify --port PORT              model, kind, versions, serial number, dates\n"
        "  read --port PORT [--sweeps N] [--interval S] [--csv FILE]\n"
        "                                    live values, one sweep per line\n"
        "  backup --port PORT FILE.vq7       reads the whole configuration into the file\n"
        "  restore --port PORT FILE.vq7 [--yes]\n"
        "                                    writes the file's configuration into the module\n"
        "  verify --port PORT FILE.vq7       the module's configuration against the file\n"
        "  diff A.vq7 B.vq7                  one file against another\n"
        "  history [--serial S | --port PORT]\n"
        "                                    the modules the history knows; with --serial\n"
        "                                    or --port (identified first), one module's\n"
        "                                    timeline, newest first\n"
        "  history --snapshot ID --out FILE.vq7\n"
        "                                    writes a configuration the history keeps\n"
        "\n"
        "Options:\n");
    const QString rest = QStringLiteral(
        "  --sweeps N      read: sweeps to make (default 1; 0: until interrupted)\n"
        "  --interval S    read: seconds from the start of one sweep to the next (default 0)\n"
        "  --csv FILE      read: record the sweeps as CSV, as the windows' Record does, into a\n"
        "                  new FILE (- for standard output instead of the sweep lines)\n"
        "  --yes           restore: write without asking\n"
        "  --log FILE      write what went over the line (the windows' communication log) to\n"
        "                  FILE when the command ends (- for standard error)\n"
        "  --json          machine-readable output: one JSON object per line\n"
        "  --history FILE  keep the module history in FILE (default: history.sqlite in the\n"
        "                  program's data folder, shared with the windows)\n"
        "  --no-history    keep no module history\n"
        "  -h, --help      show this help and exit\n"
        "  -v, --version   show the program's version and exit\n"
        "\n"
        "What the windows would show in a message box goes to standard error.\n"
        "\n"
        "Exit status:\n"
        "  0  done; verify and diff: the configurations are the same\n"
        "  1  verify and diff: settings differ (or the kinds do)\n"
        "  2  bad usage, or a restore that was not confirmed\n"
        "  3  the port did not open, or the module did not answer as it should\n"
        "  4  a file did not read or could not be written, or is for another kind of module\n");
    // The parts are joined in this order: usage and commands, the platform's port lines, the TCP
    // lines, then the other options and the exit statuses.
    return head + port + server + rest;
}

QString CliVersionText()
{
    // One line holding ProgramVersionText after the program name, ending in a newline.
    return QStringLiteral("tarvik-cli %1\n").arg(ProgramVersionText);
}
