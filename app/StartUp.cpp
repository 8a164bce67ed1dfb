/*
 * Reads the command line and the environment before any window opens. StartActionOf, StartFileOf
 * and HistoryChoiceOf each scan the arguments from index 1, past the program name, and resolve
 * relative paths against the given working folder. HelpText and VersionText build the printed
 * texts. MissingDisplay takes the environment as a lookup function, so the check works on any set
 * of variables. It checks only on Unix systems other than macOS and Android.
 */
#include "app/StartUp.h"

#include "app/frmAbout.h"

#include <QDir>
#include <QtGlobal>

#include <algorithm>

StartAction StartActionOf(const QStringList &arguments)
{
    // The first help or version option met decides, so "-v -h" gives Version. Anything else,
    // unknown options included, leaves Run.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return StartAction::Help;
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return StartAction::Version;
    }
    return StartAction::Run;
}

QString StartFileOf(const QStringList &arguments, const QString &workingFolder)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--history")) {
            // Skipping the next argument keeps "--history h.sqlite a.vq7" from opening h.sqlite as
            // a configuration. A trailing --history just ends the loop.
            ++i; // its file is no configuration to open
            continue;
        }
        // Empty arguments and anything starting with '-' are not file names, a lone "-" included.
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        // The first plain argument wins; for example "conf/../a.vq7" with working folder /w
        // becomes /w/a.vq7.
        return QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument));
    }
    return {};
}

HistoryChoice HistoryChoiceOf(const QStringList &arguments, const QString &workingFolder)
{
    HistoryChoice choice;
    // Later options override earlier ones: "--history a --no-history" keeps no history, and the
    // reverse order keeps it in a.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--no-history")) {
            choice = {false, {}};
        } else if (argument == QLatin1String("--history") && i + 1 < arguments.size()) {
            const QString file = arguments.at(++i);
            choice = {true, QDir::cleanPath(QDir(workingFolder).absoluteFilePath(file))};
        }
    }
    return choice;
}

QString HelpText(Platform platform)
{
    // The devices as the user of each system knows them.
    const QString devices =
        platform == Platform::Windows
            ? QStringLiteral(
                  "  TARVIK_COM1, TARVIK_COM2  the port behind COM1 and COM2 (default COM1 and\n"
                  "                            COM2), for instance COM7\n")
            : QStringLiteral(
                  "  TARVIK_COM1, TARVIK_COM2  the device behind COM1 and COM2 (default /dev/ttyS0 "
                  "and\n"
                  "                            /dev/ttyS1), for instance /dev/ttyUSB0\n");
    const QString options =
        QStringLiteral("Usage: tarvik [options] [FILE.vq7]\n"
                       "Connects a PC to a remote I/O module over a serial port. A configuration\n"
                       "file named is opened as File, Open opens it.\n"
                       "\n"
                       "Options:\n"
                       "  -h, --help      show this help and exit\n"
                       "  -v, --version   show the program's version and exit\n"
                       "  --history FILE  keep the module history in FILE (default: history.sqlite\n"
                       "                  in the program's data folder)\n"
                       "  --no-history    keep no module history\n"
                       "  -platform NAME  the toolkit's display platform (also QT_QPA_PLATFORM)\n"
                       "\n"
                       "Environment:\n");
    // The device lines come last, under the "Environment:" heading that ends the options text.
    return options + devices;
}

QString VersionText()
{
    return QStringLiteral("Tarvik %1\n").arg(ProgramVersionText);
}

QString SystemEnvironment(const char *name)
{
    return qEnvironmentVariable(name);
}

// Only the X11 and Wayland desktops can be missing; elsewhere the toolkit always has a screen.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
namespace {

// The toolkit's platform: its -platform option wins over QT_QPA_PLATFORM.
QString chosenPlatform(const EnvironmentLookup &environment, const QStringList &arguments)
{
    // The loop stops one short of the end so a name always follows. A trailing -platform with no
    // name falls back to QT_QPA_PLATFORM.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-platform") ||
            arguments.at(i) == QLatin1String("--platform"))
            return arguments.at(i + 1);
    }
    return environment("QT_QPA_PLATFORM");
}

// A platform list such as "wayland;xcb" or "vnc:size=800x600": true when one of its platforms
// draws without a desktop.
bool drawsWithoutDesktop(const QString &platforms)
{
    static const QStringList Headless{
        QStringLiteral("offscreen"),    QStringLiteral("minimal"), QStringLiteral("minimalegl"),
        QStringLiteral("vnc"),          QStringLiteral("eglfs"),   QStringLiteral("linuxfb"),
        QStringLiteral("vkkhrdisplay"),
    };
    const QStringList names = platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
        // Only the part before any ':' counts, so "vnc:size=800x600" matches vnc. An empty
        // platform string yields no names and so false.
        return Headless.contains(name.section(QLatin1Char(':'), 0, 0).trimmed());
    });
}

} // namespace
#endif

std::optional<QString> MissingDisplay(const EnvironmentLookup &environment,
                                      const QStringList &arguments)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    const QString platform = chosenPlatform(environment, arguments);
    // A headless platform needs no display even when both variables are unset; for example
    // QT_QPA_PLATFORM=offscreen passes here.
    if (drawsWithoutDesktop(platform))
        return std::nullopt;
    // Either variable being non-empty is enough; whether it names a running server is not checked.
    if (!environment("DISPLAY").isEmpty() || !environment("WAYLAND_DISPLAY").isEmpty())
        return std::nullopt;
    QString message = QStringLiteral(
        "tarvik: needs a graphical display, but neither DISPLAY nor WAYLAND_DISPLAY is set");
    // The chosen platform is named only when one was given, for example "xcb".
    if (!platform.isEmpty())
        message += QStringLiteral(", and the platform \"%1\" needs one").arg(platform);
    message += QStringLiteral(".\nStart it from a desktop session, or with "
                              "QT_QPA_PLATFORM=offscreen to run it without a screen.\n");
    return message;
#else
    Q_UNUSED(environment);
    Q_UNUSED(arguments);
    return std::nullopt;
#endif
}
