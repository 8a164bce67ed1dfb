// The command line of tarvik-cli as the parser reads it, in the ways of either platform: which
// names --port takes (device paths on Linux, COM ports on Windows) and how the help names them.

#include "base/Platform.h"
#include "cli/CliOptions.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// Registers Platform with Qt's meta-type system so that it can be a QTest data column and be read
// back by QFETCH.
Q_DECLARE_METATYPE(Platform)

class TestCliOptions : public QObject
{
    Q_OBJECT
private slots:
    // Each row starts from a fresh program state, so the platform set by SetCurrentPlatform in one
    // row cannot carry into the next.
    void init() { ResetProgramState(); }
    void portOfEachPlatform_data();
    void portOfEachPlatform();
    void helpNamesThePlatformsPorts_data();
    void helpNamesThePlatformsPorts();
};

void TestCliOptions::portOfEachPlatform_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("given"); // after --port; empty: no --port at all
    QTest::addColumn<QString>("port");  // as the request holds it; empty: refused
    QTest::addColumn<int>("number");    // CliPortNumber of it: 1 and 2 as the windows map them
    QTest::addColumn<QString>("error");

    const Platform onLinux = Platform::Linux;
    const Platform onWindows = Platform::Windows;
    QTest::newRow("Linux: a device path") << onLinux << "/dev/ttyUSB0"
                                          << "/dev/ttyUSB0" << 0 << "";
    // On Linux the name is kept as typed, in small letters, and CliPortNumber still maps it to 1.
    QTest::newRow("Linux: COM1 as the windows map it") << onLinux << "com1"
                                                       << "com1" << 1 << "";
    // Only COM1 and COM2 have a meaning on Linux, so any other COM name is refused, the request's
    // port is left empty and its number is 0.
    QTest::newRow("Linux: COM7 is no port")
        << onLinux << "COM7"
        << "" << 0
        << "COM7 is not a port here: COM1 and COM2 stand for their devices as the windows map "
           "them; give any other port by its device path, such as /dev/ttyUSB0";
    QTest::newRow("Linux: no port") << onLinux << ""
                                    << "" << 0 << "identify needs --port DEVICE (or COM1, COM2)";

    QTest::newRow("Windows: COM7") << onWindows << "COM7"
                                   << "COM7" << 0 << "";
    // On Windows the name is put in capitals: "com7" is held as "COM7".
    QTest::newRow("Windows: small letters") << onWindows << "com7"
                                            << "COM7" << 0 << "";
    // The C++ literal is the text \\.\COM10, and the request holds it without its prefix, as
    // "COM10".
    QTest::newRow("Windows: the system's spelling") << onWindows << "\\\\.\\COM10"
                                                    << "COM10" << 0 << "";
    QTest::newRow("Windows: the highest number") << onWindows << "COM256"
                                                 << "COM256" << 0 << "";
    QTest::newRow("Windows: COM2 as the windows map it") << onWindows << "com2"
                                                         << "COM2" << 2 << "";
    // COM257 and COM0 fall outside 1 to 256 and share one message, with the given name at its
    // start.
    QTest::newRow("Windows: past the highest number")
        << onWindows << "COM257"
        << "" << 0 << "COM257 is not a port: Windows numbers its ports COM1 to COM256";
    QTest::newRow("Windows: COM0")
        << onWindows << "COM0"
        << "" << 0 << "COM0 is not a port: Windows numbers its ports COM1 to COM256";
    QTest::newRow("Windows: another device name") << onWindows << "\\\\.\\CNCA0"
                                                  << "\\\\.\\CNCA0" << 0 << "";
    QTest::newRow("Windows: no port") << onWindows << ""
                                      << "" << 0 << "identify needs --port PORT (such as COM7)";
}

void TestCliOptions::portOfEachPlatform()
{
    QFETCH(Platform, platform);
    QFETCH(QString, given);
    QFETCH(QString, port);
    QFETCH(int, number);
    QFETCH(QString, error);
    SetCurrentPlatform(platform);
    // The program name stands first, as in argv, and the identify command never changes: only
    // --port differs from row to row.
    QStringList arguments{QStringLiteral("tarvik-cli"), QStringLiteral("identify")};
    // An empty given leaves --port out entirely, which exercises the missing-port message of each
    // platform.
    if (!given.isEmpty())
        arguments << QStringLiteral("--port") << given;
    const CliParse parse = ParseCliArguments(arguments);
    QCOMPARE(parse.error, error);
    // The action follows the message: no message means Run, any message means Error.
    QCOMPARE(parse.action, error.isEmpty() ? CliParse::Action::Run : CliParse::Action::Error);
    QCOMPARE(parse.request.port, port);
    // CliPortNumber is checked on refused rows too, where the port is empty and the number must be
    // 0.
    QCOMPARE(CliPortNumber(parse.request.port), number);
}

// The help names the ports as the user of the platform knows them; the environment variables work
// on both.
void TestCliOptions::helpNamesThePlatformsPorts_data()
{
    QTest::addColumn<QString>("help");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("foreign"); // never in this platform's help

    const QStringList linuxCli{"/dev/ttyUSB0", "TARVIK_COM1"};
    const QStringList windowsCli{"COM7 (COM1 to COM256)", "TARVIK_COM1"};
    // CliHelpText takes the platform as its argument, so these rows need no SetCurrentPlatform.
    QTest::newRow("Linux") << CliHelpText(Platform::Linux) << linuxCli << "COM7";
    QTest::newRow("Windows") << CliHelpText(Platform::Windows) << windowsCli << "/dev/";
}

void TestCliOptions::helpNamesThePlatformsPorts()
{
    QFETCH(QString, help);
    QFETCH(QStringList, names);
    QFETCH(QString, foreign);
    // Every expected name must appear; a failure prints the missing name followed by the whole
    // help.
    for (const QString &name : names)
        QVERIFY2(help.contains(name), qPrintable(name + QStringLiteral(" in:\n") + help));
    // The Linux help must not name COM7, and the Windows help must not name any /dev/ path.
    QVERIFY2(!help.contains(foreign), qPrintable(help));
}

// Runs the tests under a QCoreApplication, without any widgets.
QTEST_GUILESS_MAIN(TestCliOptions)
#include "tst_clioptions.moc"
