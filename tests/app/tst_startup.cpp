// Before any window: the program's own options and the check for a display, as functions and on
// the built program started without a desktop.

#include "app/StartUp.h"
#include "base/Platform.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTest>

namespace {

// "NAME=value NAME=value" as an environment.
EnvironmentLookup environmentOf(const QString &assignments)
{
    // Splits on spaces, skipping empty pieces, and cuts each piece at its first '='. "DISPLAY="
    // gives DISPLAY an empty value, and an empty string gives no variables at all.
    QHash<QString, QString> values;
    for (const QString &assignment : assignments.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        values.insert(assignment.section(QLatin1Char('='), 0, 0),
                      assignment.section(QLatin1Char('='), 1));
    // The lambda keeps its own copy of the map. QHash::value returns an empty string for an absent
    // name, so to the check an unset variable looks the same as an empty one.
    return [values](const char *name) { return values.value(QString::fromLatin1(name)); };
}

// Only what the program and the sanitizers need: no desktop, no toolkit platform.
QProcessEnvironment bareEnvironment()
{
    // Copies only the listed variables that are set. DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM
    // are never copied, so the program started with this environment sees no display.
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QProcessEnvironment bare;
    for (const char *name : {"PATH", "HOME", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const QString key = QString::fromLatin1(name);
        if (system.contains(key))
            bare.insert(key, system.value(key));
    }
    return bare;
}

} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startAction_data();
    void startAction();
    void missingDisplay_data();
    void missingDisplay();
    void programWithoutDisplay_data();
    void programWithoutDisplay();
    void helpNamesThePlatformsDevices_data();
    void helpNamesThePlatformsDevices();
    void startFile_data();
    void startFile();
    void historyChoice_data();
    void historyChoice();
};

// A QSKIP in initTestCase skips every test function of the class, so on other systems nothing
// below runs.
void TestStartUp::initTestCase()
{
#if !defined(Q_OS_LINUX)
    QSKIP("the display check is made on Linux only");
#endif
}

void TestStartUp::startAction_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    // The first argument is the program's name and is never read as an option. An option placed
    // after toolkit options such as -platform offscreen is still found.
    QTest::newRow("nothing") << QStringList{"tarvik"} << int(StartAction::Run);
    QTest::newRow("--help") << QStringList{"tarvik", "--help"} << int(StartAction::Help);
    QTest::newRow("-h") << QStringList{"tarvik", "-h"} << int(StartAction::Help);
    QTest::newRow("--version") << QStringList{"tarvik", "--version"} << int(StartAction::Version);
    QTest::newRow("-v after a toolkit option")
        << QStringList{"tarvik", "-platform", "offscreen", "-v"} << int(StartAction::Version);
    QTest::newRow("toolkit options only")
        << QStringList{"tarvik", "-style", "fusion"} << int(StartAction::Run);
    QTest::newRow("the program's own name is no option")
        << QStringList{"--help"} << int(StartAction::Run);
}

void TestStartUp::startAction()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QCOMPARE(int(StartActionOf(arguments)), action);
}

// Rows give the environment, the arguments, and whether a display should be reported missing. A
// QT_QPA_PLATFORM list counts as having a display when it ends in a headless name. A -platform
// argument overrides QT_QPA_PLATFORM, and -platform with no name that follows counts as missing.
void TestStartUp::missingDisplay_data()
{
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("missing");
    const QStringList none{"tarvik"};
    QTest::newRow("no desktop") << "" << none << true;
    QTest::newRow("empty DISPLAY") << "DISPLAY=" << none << true;
    QTest::newRow("X11") << "DISPLAY=:0" << none << false;
    QTest::newRow("Wayland") << "WAYLAND_DISPLAY=wayland-0" << none << false;
    for (const char *headless : {"offscreen", "minimal", "vnc", "eglfs", "linuxfb"})
        QTest::newRow(headless) << QStringLiteral("QT_QPA_PLATFORM=%1").arg(headless) << none
                                << false;
    QTest::newRow("platform with options") << "QT_QPA_PLATFORM=vnc:size=800x600" << none << false;
    QTest::newRow("X11 platform, no X11") << "QT_QPA_PLATFORM=xcb" << none << true;
    QTest::newRow("list ending headless") << "QT_QPA_PLATFORM=xcb;offscreen" << none << false;
    QTest::newRow("-platform offscreen")
        << "" << QStringList{"tarvik", "-platform", "offscreen"} << false;
    QTest::newRow("-platform xcb over QT_QPA_PLATFORM")
        << "QT_QPA_PLATFORM=offscreen" << QStringList{"tarvik", "-platform", "xcb"} << true;
    QTest::newRow("-platform with no name") << "" << QStringList{"tarvik", "-platform"} << true;
}

// When a display is missing, the message must name both variables and end with a newline, so it
// can be written to the error stream as it is.
void TestStartUp::missingDisplay()
{
    QFETCH(QString, environment);
    QFETCH(QStringList, arguments);
    QFETCH(bool, missing);
    const std::optional<QString> problem = MissingDisplay(environmentOf(environment), arguments);
    QCOMPARE(problem.has_value(), missing);
    if (missing) {
        QVERIFY2(problem->contains(QLatin1String("neither DISPLAY nor WAYLAND_DISPLAY is set")),
                 qPrintable(*problem));
        QVERIFY(problem->endsWith(QLatin1Char('\n')));
    }
}

// Each row gives the exit code and the text that stdout and stderr must begin with; an empty
// expectation means that stream must be empty.
void TestStartUp::programWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // With no arguments the program goes on to open windows, so with no display it must stop with
    // exit code 1 and this message.
    QTest::newRow("windows") << QStringList{} << 1 << ""
                             << "tarvik: needs a graphical display, but neither DISPLAY nor "
                                "WAYLAND_DISPLAY is set.\n";
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("Tarvik %1\n").arg(TARVIK_VERSION) << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0
                        << QStringLiteral("Tarvik %1\n").arg(TARVIK_VERSION) << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: tarvik [options] [FILE.vq7]\n"
                            << "";
    // -h is still answered although -platform xcb would need a display, so help and version are
    // handled before the display check.
    QTest::newRow("-h with a toolkit option")
        << QStringList{"-platform", "xcb", "-h"} << 0 << "Usage: tarvik [options] [FILE.vq7]\n"
        << "";
}

void TestStartUp::programWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    // Runs the built program in the bare environment. The 60-second wait catches a program that
    // hangs instead of exiting, and NormalExit rules out a crash.
    QProcess program;
    program.setProcessEnvironment(bareEnvironment());
    program.start(QStringLiteral(TARVIK_PROGRAM), arguments);
    QVERIFY2(program.waitForFinished(60000), "the program did not end by itself");
    const QString stdOut = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), exitCode);
    // The first line is the message; the toolkit's own abort would say something else.
    QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), qPrintable(stdOut));
    QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
}

// The devices behind COM1 and COM2 as the user of the platform knows them; the environment
// variables work on both.
void TestStartUp::helpNamesThePlatformsDevices_data()
{
    // Each platform's help must name its own devices and must not contain the marker that belongs
    // to the other platform.
    QTest::addColumn<QString>("help");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("foreign"); // never in this platform's help
    QTest::newRow("Linux") << HelpText(Platform::Linux)
                           << QStringList{"TARVIK_COM1", "default /dev/ttyS0", "/dev/ttyUSB0"}
                           << "COM7";
    QTest::newRow("Windows") << HelpText(Platform::Windows)
                             << QStringList{"TARVIK_COM1", "default COM1", "COM7"} << "/dev/";
}

void TestStartUp::helpNamesThePlatformsDevices()
{
    QFETCH(QString, help);
    QFETCH(QStringList, names);
    QFETCH(QString, foreign);
    for (const QString &name : names)
        QVERIFY2(help.contains(name), qPrintable(name + QStringLiteral(" in:\n") + help));
    QVERIFY2(!help.contains(foreign), qPrintable(help));
}

// The file the desktop hands over when a configuration file is opened with the program: the first
// argument that is no option, made absolute against the folder the program was started in (which
// the program leaves for its own folder).
void TestStartUp::startFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    // cleanPath normalises the start folder, so the expected paths match even if tempPath ends in
    // a slash or holds "..".
    const QString here = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/plant"));
    QTest::newRow("none") << QStringList{"tarvik"} << QString();
    QTest::newRow("relative") << QStringList{"tarvik", "line 3.vq7"} << here + "/line 3.vq7";
    QTest::newRow("up a folder") << QStringList{"tarvik", "../b.vq7"}
                                 << QDir::cleanPath(QDir::tempPath() + QStringLiteral("/b.vq7"));
    const QString absolute = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/x/a.vq7"));
    QTest::newRow("absolute") << QStringList{"tarvik", absolute} << absolute;
    // The -reverse option is passed over and the next word becomes the file.
    QTest::newRow("after an option") << QStringList{"tarvik", "-reverse", "a.vq7"}
                                     << here + "/a.vq7";
    // "--" and "-" are both taken as options here, so no file results.
    QTest::newRow("options only") << QStringList{"tarvik", "--", "-"} << QString();
    // The word after --history names the history file and is never taken as the start file.
    QTest::newRow("the history's file is none") << QStringList{"tarvik", "--history", "h.sqlite"}
                                                << QString();
    QTest::newRow("a file after the history's")
        << QStringList{"tarvik", "--history", "h.sqlite", "a.vq7"} << here + "/a.vq7";
}

void TestStartUp::startFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QCOMPARE(StartFileOf(arguments, QDir::tempPath() + QStringLiteral("/plant")), file);
}

// Where the module history is kept: the data folder unless a file is named, none when asked.
void TestStartUp::historyChoice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("path");
    // An empty path with keep true means the default location. A relative name given after
    // --history is made absolute against the start folder, and the later of --no-history and
    // --history wins.
    const QString here = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/plant"));
    QTest::newRow("default") << QStringList{"tarvik", "a.vq7"} << true << QString();
    QTest::newRow("a file named") << QStringList{"tarvik", "--history", "team/h.sqlite"} << true
                                  << here + "/team/h.sqlite";
    QTest::newRow("none") << QStringList{"tarvik", "--no-history"} << false << QString();
    QTest::newRow("the last word counts") << QStringList{"tarvik", "--no-history", "--history", "h"}
                                          << true << here + "/h";
    // --history with no file after it still keeps history, at the default location.
    QTest::newRow("a file missing") << QStringList{"tarvik", "--history"} << true << QString();
}

void TestStartUp::historyChoice()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, keep);
    QFETCH(QString, path);
    const HistoryChoice choice =
        HistoryChoiceOf(arguments, QDir::tempPath() + QStringLiteral("/plant"));
    QCOMPARE(choice.keep, keep);
    QCOMPARE(choice.path, path);
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
