// tarvik-cli as a script runs it: the built program against the built simulator on a
// pseudo-terminal, with no display in its environment. Exit statuses, what it prints (JSON parsed),
// the bytes of the files it writes, and the module's state afterwards.

#include "files/ConfigFile.h"
#include "history/SqliteHistoryStore.h"
#include "model/Catalogue.h"
#include "model/Globals.h"
#include "tests/support/SimProgram.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

using Sim = SimProgram;

// Runs the built command-line program as a child process against simulator processes from
// SimProgram. Display variables are removed and the configuration and data folders are moved into
// a temporary folder. The tests check exit statuses, text and JSON output, written files, and the
// module's configuration after each command. Most tests go through cli: it builds the environment,
// turns TARVIK_COM assignments in the argument list into environment variables, can feed typed
// text through a pseudo-terminal, and returns a Run. backupBytes reads a module back through the
// program itself, so module state is compared as file bytes. init empties the shared folder before
// each test.
struct Run
{
    // Stays -1 when the program did not end normally within the time given; cli then killed it.
    int status = -1;
    QString out;
    QString err;
    // Time in milliseconds from start to the end of the collection.
    qint64 ms = 0;

    // Standard output as JSON objects, one a line; empty when a line is no object.
    QList<QJsonObject> json() const
    {
        QList<QJsonObject> objects;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
            // A single line that is not a JSON object empties the whole result. A test that counts
            // objects therefore also catches stray text on standard output.
            if (error.error != QJsonParseError::NoError || !document.isObject())
                return {};
            objects << document.object();
        }
        return objects;
    }
    // Both streams together, used in failure messages.
    QString all() const { return out + err; }
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // When the file cannot be opened, a marker text comes back instead of empty bytes, so a
    // missing file never equals an expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written. Any earlier content is truncated
    // first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void commandLine_data();
    void commandLine();
    void identifiesEachModel_data();
    void identifiesEachModel();
    void portByComNumber();
    void overADeviceServer();
    void portNamedAsGiven_data();
    void portNamedAsGiven();
    void readsSweeps();
    void recordsCsv();
    void readEndsOnSignal();
    void backupSavesTheUpload_data();
    void backupSavesTheUpload();
    void backupRestoreRoundTrip();
    void verifyAndDiff();
    void restoreAsksOnATerminal_data();
    void restoreAsksOnATerminal();
    void failures_data();
    void failures();
    void logsTheLine();
    void historyOfABackupAndARestore();
    void historyKeptWhileAnotherProgramWrites();
    void nightlyCheckOfTheReadme();

private:
    // Runs the program once with these arguments. timeoutMs bounds the wait, and a non-null input
    // is typed into a pseudo-terminal on standard input.
    Run cli(const QStringList &arguments, int timeoutMs = 60000, const QString &input = {});
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A backup of the module on the device, as a snapshot; nullopt when it fails.
    std::optional<QByteArray> backupBytes(const QString &device, const QString &name);

    // One folder serves the whole test object; init clears it before each test function.
    QTemporaryDir m_dir;
};

void TestCli::init()
{
    QVERIFY(m_dir.isValid());
    // Every test starts with an empty folder.
    for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot))
        QFile::remove(m_dir.filePath(name));
    // entryList took files only, so the config and data folders are removed here, together with
    // their settings and history.
    QDir(m_dir.filePath(QStringLiteral("config"))).removeRecursively();
    QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
}

Run TestCli::cli(const QStringList &arguments, int timeoutMs, const QString &terminalInput)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No display, no platform chosen, no port settings or devices of the user's.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TARVIK_COM1",
                             "TARVIK_COM2", "LC_ALL", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    // Gives the child a fixed UTF-8 C locale whatever the user's locale is.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // Settings written by portByComNumber land under this folder, which the program reads as its
    // configuration home.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    // The module history in the test's folder, never the user's.
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    for (const QString &a : arguments) {
        // An argument of the form TARVIK_COMn=device is set as an environment variable instead of
        // being passed. Section 0 is the name before the first '=', and section 1 onwards is
        // everything after it.
        if (a.startsWith(QLatin1String("TARVIK_COM")))
            env.insert(a.section(QLatin1Char('='), 0, 0), a.section(QLatin1Char('='), 1));
    }
    // The program sees only the remaining arguments, in their original order.
    QStringList args;
    for (const QString &a : arguments) {
        if (!a.startsWith(QLatin1String("TARVIK_COM")))
            args << a;
    }
    process.setProcessEnvironment(env);
    // Relative paths, such as nightly files, resolve inside the test folder.
    process.setWorkingDirectory(m_dir.path());

    // A terminal on standard input when the test types an answer there.
    int master = -1, slave = -1;
    // Only the default null string skips the terminal. An empty but non-null string still opens
    // one and types nothing.
    if (!terminalInput.isNull()) {
        char name[256] = {};
        // If no pseudo-terminal can be had, the Run comes back with status -1 and the test's
        // status comparison fails.
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return {};
        // The child opens the terminal's slave side by its device name as standard input.
        process.setStandardInputFile(QString::fromLocal8Bit(name));
        const QByteArray typed = terminalInput.toLocal8Bit();
        // The text goes into the master side before the program starts. The terminal holds it
        // until the program reads its answer.
        if (::write(master, typed.constData(), size_t(typed.size())) != typed.size())
            return {};
    }
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(TARVIK_CLI_PROGRAM), args);
    Run run;
    // The status is kept only for a normal exit within the time. A crash or time-out leaves -1 and
    // kills the process.
    if (process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit)
        run.status = process.exitCode();
    else
        process.kill();
    // Waits again after a kill so the process has ended before its output is read.
    process.waitForFinished();
    run.ms = clock.elapsed();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    // Both sides are closed only after the child has ended, so its standard input stays open for
    // its whole run.
    if (master >= 0) {
        ::close(master);
        ::close(slave);
    }
    return run;
}

std::optional<QByteArray> TestCli::backupBytes(const QString &device, const QString &name)
{
    // The module is read through the program's own backup command, so the bytes are exactly what a
    // user would get.
    const Run r = cli({QStringLiteral("backup"), QStringLiteral("--port"), device, path(name)});
    if (r.status != 0) {
        // The program's output goes into the test log so a later comparison failure can be traced.
        qWarning("backup failed: %s", qPrintable(r.all()));
        // nullopt never equals bytes read from a file, so a failed backup shows up in the
        // comparison that follows.
        return std::nullopt;
    }
    return readFile(path(name));
}

// ---- the command line ----

void TestCli::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    // Status 0 is success and status 2 a command-line error. The fragment only has to appear
    // somewhere in the stream.
    QTest::addColumn<QString>("says"); // on standard output for status 0, else standard error
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: tarvik-cli COMMAND";
    QTest::newRow("help after a command") << QStringList{"backup", "-h"} << 0 << "Exit status:";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "tarvik-cli " TARVIK_VERSION;
    QTest::newRow("nothing") << QStringList{} << 2 << "no command given";
    QTest::newRow("unknown command") << QStringList{"backupp"} << 2 << "unknown command";
    QTest::newRow("history of a serial and a port")
        << QStringList{"history", "--serial", "A1", "--port", "COM1"} << 2 << "not both";
    QTest::newRow("snapshot without a file")
        << QStringList{"history", "--snapshot", "abcdef"} << 2 << "go together";
    QTest::newRow("snapshot id not hexadecimal")
        << QStringList{"history", "--snapshot", "first", "--out", "x.vq7"} << 2
        << "--snapshot needs a snapshot id";
    QTest::newRow("history without a history")
        << QStringList{"history", "--no-history"} << 2 << "nothing to show";
    QTest::newRow("another history and none")
        << QStringList{"identify", "--port", "COM1", "--history", "h.sqlite", "--no-history"}
        << 2 << "choose one";
    QTest::newRow("serial of another command")
        << QStringList{"identify", "--port", "COM1", "--serial", "A1"} << 2
        << "--serial is an option of history";
    QTest::newRow("no port") << QStringList{"identify"} << 2 << "needs --port";
    // --port= with nothing after the sign is an empty value, which differs from the next row where
    // no value follows at all.
    QTest::newRow("empty port") << QStringList{"identify", "--port="} << 2 << "--port needs";
    QTest::newRow("port without value")
        << QStringList{"identify", "--port"} << 2 << "needs a value";
    QTest::newRow("COM3") << QStringList{"identify", "--port", "COM3"} << 2 << "COM3 is not a port";
    QTest::newRow("device server without port number")
        << QStringList{"identify", "--port", "tcp://192.168.1.50"} << 2
        << "--port tcp://192.168.1.50: the port number is missing";
    QTest::newRow("unknown option")
        << QStringList{"identify", "--port", "x", "--fast"} << 2 << "unknown option --fast";
    QTest::newRow("option of another command")
        << QStringList{"backup", "--port", "x", "a.vq7", "--yes"} << 2
        << "--yes is an option of restore, not of backup";
    // The two forms, separate and joined with '=', count as the same option.
    QTest::newRow("given twice") << QStringList{"identify", "--port", "x", "--port=y"} << 2
                                 << "--port is given twice";
    QTest::newRow("backup without file")
        << QStringList{"backup", "--port", "x"} << 2 << "backup needs a configuration file";
    QTest::newRow("diff with one file")
        << QStringList{"diff", "a.vq7"} << 2 << "diff needs two configuration files";
    QTest::newRow("restore with two files")
        << QStringList{"restore", "--port", "x", "a.vq7", "b.vq7"} << 2 << "one too many";
    QTest::newRow("identify with a file")
        << QStringList{"identify", "--port", "x", "a.vq7"} << 2 << "identify takes no file";
    QTest::newRow("diff with a port")
        << QStringList{"diff", "--port", "x", "a", "b"} << 2 << "--port is an option of";
    QTest::newRow("negative sweeps") << QStringList{"read", "--port", "x", "--sweeps", "-1"} << 2
                                     << "--sweeps needs a whole number";
    QTest::newRow("sweeps not a number")
        << QStringList{"read", "--port", "x", "--sweeps=2x"} << 2 << "not \"2x\"";
    QTest::newRow("interval not a number")
        << QStringList{"read", "--port", "x", "--interval", "1e3"} << 2 << "--interval needs";
    // Both would write to standard output, so the program refuses the pair.
    QTest::newRow("csv and json on standard output")
        << QStringList{"read", "--port", "x", "--csv", "-", "--json"} << 2 << "choose one";
    QTest::newRow("log of a command without a module")
        << QStringList{"diff", "a", "b", "--log", "x"} << 2 << "--log is an option of identify";
    QTest::newRow("flag with value")
        << QStringList{"restore", "--port", "x", "a", "--yes=1"} << 2 << "--yes takes no value";
}

void TestCli::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    const Run r = cli(arguments);
    QCOMPARE(r.status, status);
    // The expected text is looked for on standard output when the status is 0 and on standard
    // error otherwise.
    QVERIFY2((status == 0 ? r.out : r.err).contains(says), qPrintable(r.all()));
    // The JSON rerun is skipped when the arguments already hold --json, because adding it again
    // would give a different error: that the option is given twice.
    if (status != 0 && !arguments.contains(QStringLiteral("--json"))) {
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY(r.err.contains(QLatin1String("Try tarvik-cli --help.")));
        // With --json the same failure is an object on standard output.
        const Run j = cli(arguments + QStringList{QStringLiteral("--json")});
        QCOMPARE(j.status, status);
        const QList<QJsonObject> objects = j.json();
        QCOMPARE(objects.size(), 1);
        // The default true makes a missing "ok" key fail the comparison instead of passing it.
        QCOMPARE(objects[0].value("ok").toBool(true), false);
        // Command-line errors keep status 2 in the JSON form too.
        QCOMPARE(objects[0].value("status").toInt(), 2);
        QVERIFY(!objects[0].value("error").toString().isEmpty());
    }
}

// ---- identify ----

void TestCli::identifiesEachModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("calibrated");
    // One row for each catalogue entry. Only the UT5, K6 and L7 kinds are expected to show a
    // calibration date.
    for (const CatalogueEntry &e : Catalogue) {
        // The name is a string_view with no terminating null, so its size is passed with its data.
        const QString name = QString::fromLatin1(e.name.data(), qsizetype(e.name.size()));
        const std::string_view family = KindFamily(e.kind);
        QTest::newRow(qPrintable(name))
            << name << QString::fromLatin1(family.data(), qsizetype(family.size()))
            << (e.kind == KindUt5 || e.kind == KindK6 || e.kind == KindL7);
    }
}

void TestCli::identifiesEachModel()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(bool, calibrated);
    Sim sim;
    // A firmware version the tests set, so the expected text does not depend on the simulator's
    // default.
    QVERIFY(sim.start({"--model", model, "--firmware", "V3.10"}));

    const Run text = cli({"identify", "--port", sim.device});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.err.isEmpty(), qPrintable(text.err));
    // The text form starts with the model and kind in fixed-width columns and ends with the port
    // line.
    QVERIFY2(text.out.startsWith(
                 QStringLiteral("Model name:        %1\nKind:              %2\n").arg(model, kind)),
             qPrintable(text.out));
    QVERIFY(text.out.contains(QLatin1String("\nFirmware version:  V3.10\n")));
    // The calibration date line appears exactly when the row expects a calibrated kind.
    QCOMPARE(text.out.contains(QLatin1String("\nCalibration date:  2024/04/18\n")), calibrated);
    QVERIFY(text.out.endsWith(QStringLiteral("Port:              %1\n").arg(sim.device)));

    // The joined --port=value form, checked alongside the separate form used above.
    const Run json = cli({"identify", "--json", "--port=" + sim.device});
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> objects = json.json();
    QCOMPARE(objects.size(), 1);
    const QJsonObject &o = objects[0];
    QCOMPARE(o.value("command").toString(), QStringLiteral("identify"));
    QCOMPARE(o.value("ok").toBool(), true);
    // The default -1 makes a missing status key fail.
    QCOMPARE(o.value("status").toInt(-1), 0);
    QCOMPARE(o.value("model").toString(), model);
    QCOMPARE(o.value("kind").toString(), kind);
    QCOMPARE(o.value("hardwareVersion").toString(), QStringLiteral("V1.10"));
    QCOMPARE(o.value("firmwareVersion").toString(), QStringLiteral("V3.10"));
    QVERIFY(o.value("serialNumber").toString().startsWith(QLatin1String("A24")));
    QCOMPARE(o.value("manufactureDate").toString(), QStringLiteral("2024/04/15"));
    // Kinds without a calibration date give a null value, not an absent or empty one.
    QCOMPARE(o.value("calibrationDate").isNull(), !calibrated);
    QCOMPARE(o.value("device").toString(), sim.device);
    QCOMPARE(o.value("messages").toArray().size(), 0);
    // The UT8 options, read as Connect reads them (the simulator's option code 48: both).
    QCOMPARE(o.contains("settingsOption"), kind == QLatin1String("UT8"));
    if (kind == QLatin1String("UT8")) {
        QCOMPARE(o.value("settingsOption").toBool(), true);
        QCOMPARE(o.value("addressOption").toBool(), true);
        QVERIFY(text.out.contains(QLatin1String("\nOptions:           settings, node address\n")));
    }
}

void TestCli::portByComNumber()
{
    // COM1 and COM2 stand for the devices the windows map them to: the environment first.
    Sim one, two;
    QVERIFY(one.start({"--model", "VQ7_K6"}));
    QVERIFY(two.start({"--model", "VQ7_L7"}));
    // cli moves both TARVIK_COM assignments into the environment before starting the program.
    const Run r1 = cli({"TARVIK_COM1=" + one.device, "TARVIK_COM2=" + two.device, "identify",
                        "--port", "COM1", "--json"});
    // The lower-case com2 must select the same mapping.
    const Run r2 = cli({"TARVIK_COM1=" + one.device, "TARVIK_COM2=" + two.device, "identify",
                        "--port", "com2", "--json"});
    QCOMPARE(r1.status, 0);
    QCOMPARE(r2.status, 0);
    // value(0) gives an empty object when no JSON came back, so the comparison fails instead of
    // indexing past the end.
    QCOMPARE(r1.json().value(0).value("model").toString(), QStringLiteral("VQ7_K6"));
    QCOMPARE(r1.json().value(0).value("device").toString(), one.device);
    QCOMPARE(r2.json().value(0).value("model").toString(), QStringLiteral("VQ7_L7"));

    // The device chosen for COM2 in the windows' port dialog, remembered in their settings (a port
    // without USB identity is remembered by its path).
    {
        // The path is under the XDG_CONFIG_HOME that cli sets. The block closes the settings
        // object so they are written before the program runs.
        QSettings chosen(m_dir.filePath(QStringLiteral("config/Tarvik/tarvik.conf")),
                         QSettings::IniFormat);
        chosen.setValue(QStringLiteral("Ports/COM2/device"), two.device);
    }
    // This run sets no TARVIK_COM2, so only the remembered setting can name the device.
    const Run remembered = cli({"identify", "--port", "COM2", "--json"});
    QCOMPARE(remembered.status, 0);
    QCOMPARE(remembered.json().value(0).value("model").toString(), QStringLiteral("VQ7_L7"));
    QCOMPARE(remembered.json().value(0).value("device").toString(), two.device);

    // A device path wins over the environment's COM1.
    const Run r3 = cli({"TARVIK_COM1=/dev/null", "identify", "--port", two.device});
    QCOMPARE(r3.status, 0);
    QVERIFY(r3.out.contains(QLatin1String("VQ7_L7")));
}

// --port tcp://HOST:PORT against tarvik-sim --tcp: identify and backup as over a serial line
// (the same file as a backup through a pseudo-terminal), and an address where nothing listens
// said as such.
void TestCli::overADeviceServer()
{
    Sim server;
    QVERIFY(server.start({"--model", "VQ7_UT5", "--tcp", "127.0.0.1:0"}));
    QVERIFY2(server.device.startsWith(QLatin1String("tcp://127.0.0.1:")),
             qPrintable(server.device));
    const Run id = cli({"identify", "--port", server.device, "--json"});
    QCOMPARE(id.status, 0);
    QVERIFY2(id.err.isEmpty(), qPrintable(id.err));
    const QJsonObject o = id.json().value(0);
    QCOMPARE(o.value("model").toString(), QStringLiteral("VQ7_UT5"));
    QCOMPARE(o.value("port").toString(), server.device);

    Sim serial;
    QVERIFY(serial.start({"--model", "VQ7_UT5"}));
    // The same module kind backed up over TCP and over a pseudo-terminal must give the same bytes.
    QCOMPARE(backupBytes(server.device, QStringLiteral("tcp.vq7")),
             backupBytes(serial.device, QStringLiteral("serial.vq7")));

    // The address is kept because it cannot be read from the server once it has stopped.
    const QString address = server.device;
    // The server must stop with status 0 before the refused connection is tried.
    QCOMPARE(server.stop(), 0);
    const Run refused = cli({"identify", "--port", address});
    QCOMPARE(refused.status, 3); // the port did not open
    QVERIFY2(refused.err.contains(
                 QStringLiteral("%1 cannot be opened: connection refused").arg(address)),
             qPrintable(refused.err));
    QVERIFY2(refused.err.contains(QStringLiteral("Nothing accepts connections at %1").arg(address)),
             qPrintable(refused.err));
}

void TestCli::portNamedAsGiven_data()
{
    QTest::addColumn<QStringList>("simulator"); // empty: no simulator
    QTest::addColumn<QStringList>("arguments"); // PORT and DIR replaced
    QTest::addColumn<QString>("says");
    QTest::newRow("missing device")
        << QStringList{} << QStringList{"identify", "--port", "DIR/ttyUSB9"}
        << "There is no device DIR/ttyUSB9 now.";
    QTest::newRow("not a serial port")
        << QStringList{} << QStringList{"identify", "--port", "DIR/plain"}
        << "DIR/plain is not a serial port.";
    QTest::newRow("line dropped") << QStringList{"--fault", "drop:after=8"}
                                  << QStringList{"backup", "--port", "PORT", "DIR/a.vq7"}
                                  << "lost: PORT: the port is no longer available";
    // Only the identity was read: no Upload, no monitoring.
    QTest::newRow("identify of a silent module")
        << QStringList{"--fault", "silence:cmd=D,after=3"}
        << QStringList{"identify", "--port", "PORT"} << "tarvik-cli: Identify: Upload Incomplete";
}

// A port given by its device path is called by that path, never by the COM1 it stands for.
void TestCli::portNamedAsGiven()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    // An ordinary file in the folder, for the row that names a path that exists but is no serial
    // port.
    QVERIFY(writeFile(path(QStringLiteral("plain")), "not a device\n"));
    Sim sim;
    // Rows with an empty simulator list need no simulator, and their arguments use no PORT.
    if (!simulator.isEmpty())
        QVERIFY(sim.start(simulator + QStringList{"--model", "VQ7_UT5"}));
    // Replaces the PORT and DIR placeholders in both the arguments and the expected text.
    const auto filled = [&](QString text) {
        return text.replace(QLatin1String("PORT"), sim.device)
            .replace(QLatin1String("DIR"), m_dir.path());
    };
    QStringList args;
    for (const QString &a : arguments)
        args << filled(a);
    const Run r = cli(args);
    // Status 3 is a failure of the port or the module.
    QCOMPARE(r.status, 3);
    QVERIFY2(r.err.contains(filled(says)), qPrintable(r.err));
    // The message must name the path as given, never a COM number.
    QVERIFY2(!r.err.contains(QLatin1String("COM1")), qPrintable(r.err));
    // Stopping after the identity means no monitoring is mentioned.
    QVERIFY2(!r.err.contains(QLatin1String("Monitoring")), qPrintable(r.err));
}

// ---- read ----

void TestCli::readsSweeps()
{
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_UT5"}));

    // One sweep per line after a header of the columns; the interval spaces them.
    const Run text = cli({"read", "--port", sim.device, "--sweeps", "3", "--interval", "0.4"});
    QCOMPARE(text.status, 0);
    QVERIFY2(text.err.isEmpty(), qPrintable(text.err));
    const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A header line and three sweep lines.
    QCOMPARE(lines.size(), 4);
    const QStringList header = lines[0].split(QLatin1Char('\t'));
    // 17 columns: the time and 16 channels.
    QCOMPARE(header.size(), 17);
    QCOMPARE(header[0], QStringLiteral("Time"));
    QVERIFY2(header[1].startsWith(QLatin1String("Ch1 (")), qPrintable(header[1]));
    QList<QDateTime> times;
    for (int i = 1; i <= 3; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        QCOMPARE(fields.size(), 17);
        times << QDateTime::fromString(fields[0], QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        QVERIFY2(times.last().isValid(), qPrintable(fields[0]));
        for (int ch = 1; ch <= 16; ++ch) {
            bool number = false;
            // Every channel field must read as a number.
            fields[ch].toDouble(&number);
            QVERIFY2(number, qPrintable(lines[i]));
        }
    }
    // An interval of 0.4 s allows 20 ms of slack: each step must be at least 380 ms.
    QVERIFY2(times[0].msecsTo(times[1]) >= 380 && times[1].msecsTo(times[2]) >= 380,
             qPrintable(lines.join('\n')));

    // JSON: one object a sweep, with each channel's name, unit and value.
    const Run json = cli({"read", "--port", sim.device, "--sweeps=2", "--json"});
    QCOMPARE(json.status, 0);
    const QList<QJsonObject> sweeps = json.json();
    QCOMPARE(sweeps.size(), 2);
    // Sweeps are numbered from 1, so the second object carries 2.
    QCOMPARE(sweeps[1].value("sweep").toInt(), 2);
    QCOMPARE(sweeps[1].value("model").toString(), QStringLiteral("VQ7_UT5"));
    const QJsonArray channels = sweeps[1].value("channels").toArray();
    QCOMPARE(channels.size(), 16);
    // Ch3 is at index 2 of the zero-based array.
    const QJsonObject ch3 = channels[2].toObject();
    QCOMPARE(ch3.value("name").toString(), QStringLiteral("Ch3"));
    QVERIFY(ch3.value("value").isDouble());
    // The text field is the value written with three decimals.
    QCOMPARE(QString::number(ch3.value("value").toDouble(), 'f', 3), ch3.value("text").toString());
}

void TestCli::recordsCsv()
{
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_E4"}));
    const QString csv = path(QStringLiteral("points.csv"));
    const Run r = cli({"read", "--port", sim.device, "--sweeps", "2", "--csv", csv, "--json"});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.json().size(), 2); // the sweeps still go to standard output
    const QList<QByteArray> rows = readFile(csv).split('\n');
    // Four header rows, two sweeps, each record closed by CR LF.
    QCOMPARE(rows.size(), 7);
    QVERIFY(rows.last().isEmpty());
    for (qsizetype i = 0; i + 1 < rows.size(); ++i)
        QVERIFY2(rows[i].endsWith('\r'), rows[i].constData());
    QVERIFY(rows[0].startsWith("Model,VQ7_E4,"));
    QVERIFY(rows[1].startsWith("Serial number,A24"));
    QVERIFY(rows[3].startsWith("Time,Point1,Point2,"));
    // The time plus 32 points gives 32 commas.
    QCOMPARE(rows[4].count(','), 32);
    // A sweep row is a time to the millisecond, then 32 fields of 0 or 1, then the CR.
    QVERIFY(QRegularExpression(
                QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(,[01]){32}\r$"))
                .match(QString::fromLatin1(rows[5]))
                .hasMatch());

    // An existing file is never written over, and the module is not even asked.
    const Run again = cli({"read", "--port", "/nonexistent/tty", "--csv", csv});
    // Status 4 is a file failure. It comes before the port is tried, so a port that does not exist
    // does not matter.
    QCOMPARE(again.status, 4);
    QVERIFY2(again.err.contains(QLatin1String("already exists")), qPrintable(again.err));
    // The existing file still has its seven pieces.
    QCOMPARE(readFile(csv).split('\n').size(), 7);

    // A module that stops answering: the rows of the sweeps made are kept; a file that got none is
    // not left in the way of the next try.
    Sim stops;
    QVERIFY(stops.start({"--model", "VQ7_E4", "--fault", "silence:after=80"}));
    const QString part = path(QStringLiteral("part.csv"));
    // Five sweeps are asked for, but the fault stops the module before they are all done.
    const Run broken = cli({"read", "--port", stops.device, "--sweeps", "5", "--csv", part});
    QCOMPARE(broken.status, 3);
    QVERIFY2(broken.err.contains(QLatin1String("reading stopped after 1 sweep\n")),
             qPrintable(broken.err));
    // Five LFs: four header rows and the one sweep that was read.
    QCOMPARE(readFile(part).count('\n'), 5);
    const Run none =
        cli({"read", "--port", stops.device, "--csv", path(QStringLiteral("none.csv"))});
    QCOMPARE(none.status, 3);
    // No file is left behind when no sweep was read.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("none.csv"))));

    // "-": the rows themselves on standard output.
    const Run out = cli({"read", "--port", sim.device, "--csv", "-"});
    QCOMPARE(out.status, 0);
    QVERIFY(out.out.startsWith(QLatin1String("Model,VQ7_E4,")));
    // No --sweeps means one sweep: four header rows and one sweep row give five CR LF pairs.
    QCOMPARE(out.out.count(QLatin1String("\r\n")), 5);
}

void TestCli::readEndsOnSignal()
{
    // Reading until interrupted: a signal ends it at the next channel, with whole rows recorded.
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_UT5"}));
    const QString csv = path(QStringLiteral("long.csv"));
    // Started directly, not through cli, so it can be signalled while it still runs.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TARVIK_CLI_PROGRAM),
                  {"read", "--port", sim.device, "--sweeps", "0", "--csv", csv});
    QVERIFY(process.waitForStarted());
    // Two sweeps, then the signal.
    QElapsedTimer clock;
    clock.start();
    // Six LFs are the four header rows and two sweeps. The file is polled every 20 ms for up to 30
    // s.
    while (readFile(csv).count('\n') < 6) {
        QVERIFY2(clock.elapsed() < 30000, "no sweeps");
        QTest::qWait(20);
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // A stop by signal must still end with status 0.
    QCOMPARE(process.exitCode(), 0);
    const QByteArray bytes = readFile(csv);
    QVERIFY(bytes.endsWith("\r\n"));
    // Past the four header rows, every row holds the time and 16 channels: 16 commas.
    for (const QByteArray &row : bytes.split('\n').mid(4)) {
        if (!row.isEmpty())
            QCOMPARE(row.count(','), 16);
    }
}

// ---- backup and restore ----

void TestCli::backupSavesTheUpload_data()
{
    QTest::addColumn<QString>("model");
    // Six models, one of each kind the restore below handles.
    for (const char *model : {"VQ7_UT5", "VQ7_K6", "VQ7S_UT8", "VQ7_E4", "VQ7_F9", "VQ7_L7"})
        QTest::newRow(model) << QString::fromLatin1(model);
}

void TestCli::backupSavesTheUpload()
{
    QFETCH(QString, model);
    Sim sim;
    QVERIFY(sim.start({"--model", model}));
    const QString file = path(QStringLiteral("module.vq7"));
    // An older file already at the path must be replaced by the backup, not appended to.
    QVERIFY(writeFile(file, "an older backup\r\n"));
    const Run r = cli({"backup", "--port", sim.device, file, "--json"});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    const QJsonObject o = r.json().value(0);
    QCOMPARE(o.value("model").toString(), model);
    QCOMPARE(o.value("file").toString(), file);

    // The file is the windows' file of what the module holds, replacing the old one whole.
    const QByteArray bytes = readFile(file);
    QString error;
    const std::optional<ConfigSnapshot> config = ParseConfigFile(bytes, &error);
    QVERIFY2(config, qPrintable(error));
    QCOMPARE(QString::fromLatin1(KindFamily(config->kind.value_or(0)).data()),
             o.value("kind").toString());
    // Formatting the parsed file gives back the same bytes, so the backup is in the program's own
    // file form.
    QCOMPARE(FormatConfigFile(*config).value_or(QByteArray()), bytes);
    if (config->kind == KindUt5) {
        for (int ch = 1; ch <= 16; ++ch)
            QCOMPARE(config->cjcSwitch[std::size_t(ch)], int16_t(1)); // the simulator's start
        QCOMPARE(config->burnout, int16_t(1));
    }
    // Only the one file matches the pattern, so no temporary or extra copy is left beside it.
    QVERIFY(QDir(m_dir.path()).entryList({"module.vq7*"}, QDir::Files).size() == 1);

    // Written back, the module holds what it held: the Download of each kind takes the file.
    const Run back = cli({"restore", "--yes", "--port", sim.device, file});
    QCOMPARE(back.status, 0);
    // For the E4 and F9 kinds, the restore reports that there is nothing to write.
    const bool discrete = config->kind == KindE4 || config->kind == KindF9;
    QVERIFY2(back.out.startsWith(discrete ? QLatin1String("Nothing to write: ")
                                          : QLatin1String("Wrote ")),
             qPrintable(back.out));
    // A second backup after the restore must equal the first byte for byte.
    QCOMPARE(backupBytes(sim.device, QStringLiteral("again.vq7")), bytes);
}

void TestCli::backupRestoreRoundTrip()
{
    Sim first, second;
    QVERIFY(first.start({"--model", "VQ7_UT5"}));
    QVERIFY(second.start({"--model", "VQ7_UT5"}));

    // A configuration unlike the simulator's start: other types, switches, burnout and filter.
    const auto start = backupBytes(first.device, QStringLiteral("start.vq7"));
    QVERIFY(start);
    std::optional<ConfigSnapshot> wanted = ParseConfigFile(*start);
    QVERIFY(wanted);
    for (int ch = 1; ch <= 16; ++ch) {
        const auto c = std::size_t(ch);
        // Odd and even channels get different type codes, and every third channel has its switch
        // off, so the file differs from the start across many settings.
        wanted->typeCode[c] = int16_t(ch % 2 ? 17 + ch % 5 : ch % 7);
        wanted->cjcSwitch[c] = int16_t(ch % 3 == 0 ? 0 : 1);
    }
    wanted->burnout = 2;
    wanted->filter = QStringLiteral("2.5");
    const QByteArray wantedBytes = FormatConfigFile(*wanted).value_or(QByteArray());
    // The test would prove nothing if the changes left the start's bytes unchanged.
    QVERIFY(wantedBytes != *start);
    QVERIFY(writeFile(path(QStringLiteral("wanted.vq7")), wantedBytes));

    // Into the first module, read back byte for byte.
    const Run restored = cli(
        {"restore", "--port", first.device, "--yes", path(QStringLiteral("wanted.vq7")), "--json"});
    QCOMPARE(restored.status, 0);
    QVERIFY2(restored.err.isEmpty(), qPrintable(restored.err));
    QCOMPARE(restored.json().value(0).value("ok").toBool(), true);
    QCOMPARE(backupBytes(first.device, QStringLiteral("first.vq7")), wantedBytes);

    // Its backup into a second module, read back byte for byte.
    const Run copied =
        cli({"restore", "--port", second.device, "--yes", path(QStringLiteral("first.vq7"))});
    QCOMPARE(copied.status, 0);
    QVERIFY(copied.out.startsWith(QLatin1String("Wrote ")));
    QCOMPARE(backupBytes(second.device, QStringLiteral("second.vq7")), wantedBytes);
    const Run verified =
        cli({"verify", "--port", second.device, path(QStringLiteral("first.vq7"))});
    QCOMPARE(verified.status, 0);
    // A module compared with a file compares 34 settings.
    QVERIFY2(
        verified.out.contains(QLatin1String("No differences: the 34 settings compared are equal.")),
        qPrintable(verified.out));
    // Against the simulator's start, every setting that was changed, and only those.
    const Run changes =
        cli({"verify", "--port", second.device, path(QStringLiteral("start.vq7")), "--json"});
    // Status 1 means differences were found.
    QCOMPARE(changes.status, 1);
    const std::optional<ConfigSnapshot> was = ParseConfigFile(*start);
    QVERIFY(was);
    // Each changed setting adds one. The comparisons of bools are summed as 0 or 1.
    int changed = (wanted->burnout != was->burnout) + (wanted->filter != was->filter);
    for (std::size_t c = 1; c <= 16; ++c)
        changed +=
            (wanted->typeCode[c] != was->typeCode[c]) + (wanted->cjcSwitch[c] != was->cjcSwitch[c]);
    QCOMPARE(changes.json().value(0).value("differences").toArray().size(), changed);
    // Every compared setting is counted either as equal or as different, never both.
    QCOMPARE(changes.json().value(0).value("equal").toInt(), 34 - changed);
}

void TestCli::verifyAndDiff()
{
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_UT5"}));
    const auto same = backupBytes(sim.device, QStringLiteral("a.vq7"));
    QVERIFY(same);
    const QString a = path(QStringLiteral("a.vq7"));

    // The module as saved: what the Upload reads is equal, the Modbus and CJM values not compared.
    const Run equal = cli({"verify", "--port", sim.device, a});
    QCOMPARE(equal.status, 0);
    QVERIFY2(equal.err.isEmpty(), qPrintable(equal.err));
    // The whole text output is compared, with the file path in the platform's native separators.
    QCOMPARE(equal.out,
             QStringLiteral("Module VQ7_UT5, serial number A241037\nFile %1\n"
                            "No differences: the 34 settings compared are equal.\n"
                            "Not compared, as no value was read for them (7 settings): the Modbus "
                            "settings, the cold-junction sensor values.\n\n"
                            "Ch.\tSetting\tModule\ta.vq7\n")
                 .arg(QDir::toNativeSeparators(a)));

    // Two settings changed in the file: exactly those two rows, module first.
    std::optional<ConfigSnapshot> changed = ParseConfigFile(*same);
    QVERIFY(changed);
    // Exactly two settings are changed: channel 5's type and the module-wide burnout.
    changed->typeCode[5] = 20;
    changed->burnout = 0;
    const QString b = path(QStringLiteral("b.vq7"));
    QVERIFY(writeFile(b, FormatConfigFile(*changed).value()));
    const Run differ = cli({"verify", "--port", sim.device, b});
    QCOMPARE(differ.status, 1);
    QVERIFY2(differ.out.endsWith(QLatin1String("Ch.\tSetting\tModule\tb.vq7\n"
                                               "5\tInput Type\tJ(IC)\tT(CC)\n"
                                               "\tBurnout Type\tUp\tNone\n")),
             qPrintable(differ.out));
    const QJsonObject o = cli({"verify", "--port", sim.device, b, "--json"}).json().value(0);
    QCOMPARE(o.value("status").toInt(), 1);
    QCOMPARE(o.value("ok").toBool(), true);
    QCOMPARE(o.value("identical").toBool(true), false);
    // 34 compared minus the 2 differences.
    QCOMPARE(o.value("equal").toInt(), 32);
    // The seven settings that verify does not compare.
    QCOMPARE(o.value("notCompared").toArray().size(), 7);
    const QJsonArray rows = o.value("differences").toArray();
    QCOMPARE(rows.size(), 2);
    // Per-channel settings are keyed with the channel number after a dot.
    QCOMPARE(rows[0].toObject().value("setting").toString(), QStringLiteral("type.5"));
    QCOMPARE(rows[0].toObject().value("channel").toInt(), 5);
    QCOMPARE(rows[0].toObject().value("a").toString(), QStringLiteral("J(IC)"));
    QCOMPARE(rows[1].toObject().value("setting").toString(), QStringLiteral("burnout"));
    // Burnout applies to the whole module, so its channel is null.
    QVERIFY(rows[1].toObject().value("channel").isNull());

    // File against file: every setting of the kind compared.
    const Run files = cli({"diff", a, b, "--json"});
    QCOMPARE(files.status, 1);
    // Two files compare all 41 settings, the 34 plus the 7 a module does not report. 41 minus 2
    // differences is 39.
    QCOMPARE(files.json().value(0).value("equal").toInt(), 39);
    QCOMPARE(files.json().value(0).value("differences").toArray().size(), 2);
    const Run itself = cli({"diff", a, a});
    QCOMPARE(itself.status, 0);
    QVERIFY(itself.out.contains(
        QLatin1String("The configurations are identical: all 41 settings are equal.")));

    // Kinds that differ: said, and nothing else compared.
    {
        // The block stops the K6 simulator as soon as its file has been saved.
        Sim k6;
        QVERIFY(k6.start({"--model", "VQ7_K6"}));
        QVERIFY(backupBytes(k6.device, QStringLiteral("k6.vq7")));
    }
    const Run kinds =
        cli({"verify", "--port", sim.device, path(QStringLiteral("k6.vq7")), "--json"});
    QCOMPARE(kinds.status, 1);
    const QJsonObject k = kinds.json().value(0);
    QCOMPARE(k.value("kindsDiffer").toBool(), true);
    QCOMPARE(k.value("kindA").toString(), QStringLiteral("UT5"));
    QCOMPARE(k.value("kindB").toString(), QStringLiteral("K6"));
    // Kinds that differ give a single difference, the kind, and nothing else.
    QCOMPARE(k.value("differences").toArray().size(), 1);
    QCOMPARE(k.value("differences").toArray()[0].toObject().value("setting").toString(),
             QStringLiteral("kind"));
    QCOMPARE(cli({"diff", a, path(QStringLiteral("k6.vq7"))}).status, 1);

    // A module that stops answering half way: what was read is shown, the status is the module's.
    Sim silent;
    QVERIFY(silent.start({"--model", "VQ7_UT5", "--fault", "silence:item=25,after=40"}));
    const Run half = cli({"verify", "--port", silent.device, b});
    // Differences were found, but the status is the module failure, 3, not 1.
    QCOMPARE(half.status, 3);
    QVERIFY2(half.out.contains(QLatin1String("Reading the module stopped at channel")),
             qPrintable(half.out));
    QVERIFY2(half.err.contains(QLatin1String("Upload Incomplete")) &&
                 half.err.contains(QLatin1String("only what was read is compared")),
             qPrintable(half.err));
}

void TestCli::restoreAsksOnATerminal_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    // An answer of y, in either case, confirms. n or a bare Enter refuses with status 2.
    QTest::newRow("yes") << "y\n" << 0;
    QTest::newRow("YES") << "YES\n" << 0;
    QTest::newRow("no") << "n\n" << 2;
    QTest::newRow("just Enter") << "\n" << 2;
}

void TestCli::restoreAsksOnATerminal()
{
    QFETCH(QString, typed);
    QFETCH(int, status);
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_K6"}));
    const auto start = backupBytes(sim.device, QStringLiteral("start.vq7"));
    QVERIFY(start);
    std::optional<ConfigSnapshot> other = ParseConfigFile(*start);
    QVERIFY(other);
    // One changed type makes the restore visible in the module's bytes afterwards.
    other->typeCode[3] = 66;
    const QByteArray otherBytes = FormatConfigFile(*other).value_or(QByteArray());
    QVERIFY(writeFile(path(QStringLiteral("other.vq7")), otherBytes));

    // The answer is typed into a pseudo-terminal, so the program sees a terminal and asks.
    const Run r =
        cli({"restore", "--port", sim.device, path(QStringLiteral("other.vq7"))}, 60000, typed);
    QCOMPARE(r.status, status);
    // The question names the file, the module and the port.
    QVERIFY2(r.err.contains(QLatin1String("Starting download for All Channels.")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("into VQ7_K6 serial A24")) &&
                 r.err.contains(QStringLiteral("on %1? [y/N]").arg(sim.device)),
             qPrintable(r.err));
    // The module holds the new file only after a yes. Otherwise it is unchanged.
    QCOMPARE(backupBytes(sim.device, QStringLiteral("after.vq7")),
             status == 0 ? otherBytes : *start);
}

// ---- failures ----

void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("simulator"); // empty: no simulator
    QTest::addColumn<QStringList>("arguments"); // PORT and DIR replaced
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("moduleUntouched"); // a backup afterwards equals one before

    const QStringList ut5{"--model", "VQ7_UT5"};
    // Without a simulator the placeholder device does not exist. Status 3 means the port.
    QTest::newRow("missing port") << QStringList{}
                                  << QStringList{"identify", "--port", "DIR/ttyUSB9"} << 3
                                  << "did not open" << false;
    QTest::newRow("silent module")
        << QStringList{"--fault", "silence"} << QStringList{"identify", "--port", "PORT"} << 3
        << "Timeout" << false;
    QTest::newRow("module silent half way through a backup")
        << QStringList{"--fault", "silence:item=25"}
        << QStringList{"backup", "--port", "PORT", "DIR/kept.vq7"} << 3 << "Upload Incomplete"
        << false;
    QTest::newRow("line dropped during a backup")
        << QStringList{"--fault", "drop:after=30"}
        << QStringList{"backup", "--port", "PORT", "DIR/kept.vq7"} << 3 << "was lost" << false;
    QTest::newRow("refused write")
        << QStringList{"--fault", "refuse:writes"}
        << QStringList{"restore", "--port", "PORT", "--yes", "DIR/good.vq7"} << 3
        << "Download Incomplete" << false;
    QTest::newRow("wrong echo") << QStringList{"--fault", "wrong-echo:item=5"}
                                << QStringList{"restore", "--port", "PORT", "--yes", "DIR/good.vq7"}
                                << 3 << "may hold part of" << false;
    // Rows with true end before the module is written: file failures (status 4) and a missing
    // confirmation (status 2).
    QTest::newRow("missing file") << ut5
                                  << QStringList{"restore", "--port", "PORT", "--yes",
                                                 "DIR/none.vq7"}
                                  << 4 << "No such file" << true;
    QTest::newRow("file that does not read")
        << ut5 << QStringList{"restore", "--port", "PORT", "--yes", "DIR/bad.vq7"} << 4 << "Line 2"
        << true;
    QTest::newRow("folder as file")
        << ut5 << QStringList{"restore", "--port", "PORT", "--yes", "DIR"} << 4 << "is a directory"
        << true;
    QTest::newRow("verify against a file that does not read")
        << ut5 << QStringList{"verify", "--port", "PORT", "DIR/bad.vq7"} << 4 << "Line 2" << true;
    QTest::newRow("diff of a missing file")
        << ut5 << QStringList{"diff", "DIR/good.vq7", "DIR/none.vq7"} << 4 << "No such file"
        << true;
    QTest::newRow("kind mismatch")
        << ut5 << QStringList{"restore", "--port", "PORT", "--yes", "DIR/k6.vq7"} << 4
        << "different from Connected Model" << true;
    QTest::newRow("not confirmed without a terminal")
        << ut5 << QStringList{"restore", "--port", "PORT", "DIR/good.vq7"} << 2 << "--yes" << true;
    QTest::newRow("backup into a missing folder")
        << ut5 << QStringList{"backup", "--port", "PORT", "DIR/no/such/folder/a.vq7"} << 4
        << "could not be written" << true;
}

void TestCli::failures()
{
    QFETCH(QStringList, simulator);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    QFETCH(bool, moduleUntouched);

    // Files of the cases: a good UT5 file of other types, a K6 file, one that does not read.
    QByteArray before;
    {
        // The block stops both simulators as soon as the K6 file and the UT5 start have been
        // saved.
        Sim k6, ut5;
        QVERIFY(k6.start({"--model", "VQ7_K6"}));
        QVERIFY(ut5.start({"--model", "VQ7_UT5"}));
        QVERIFY(backupBytes(k6.device, QStringLiteral("k6.vq7")));
        const auto b = backupBytes(ut5.device, QStringLiteral("before.vq7"));
        QVERIFY(b);
        before = *b;
    }
    std::optional<ConfigSnapshot> good = ParseConfigFile(before);
    QVERIFY(good);
    // good.vq7 differs from the start, so a restore that went through would show in the module.
    good->typeCode[1] = 3;
    good->burnout = 0;
    QVERIFY(writeFile(path(QStringLiteral("good.vq7")), FormatConfigFile(*good).value()));
    QVERIFY(writeFile(path(QStringLiteral("bad.vq7")), "1\r\nseventeen,1\r\n"));
    const QByteArray kept("the backup of last night\r\n");
    QVERIFY(writeFile(path(QStringLiteral("kept.vq7")), kept));

    // Each run on a simulator of its own, fresh from its start, so that a fault that is used up
    // or a line that dropped does not change the second run.
    auto runOnSim = [&](Sim &sim, const QStringList &more) {
        // A simulator list without --model gets the UT5 model. A failed start returns a Run with
        // status -1.
        if (!simulator.isEmpty() && !sim.start(simulator.contains("--model")
                                                   ? simulator
                                                   : simulator + QStringList{"--model", "VQ7_UT5"}))
            return Run{};
        QStringList args;
        // Each argument is taken by value, so the replacements leave the row's arguments untouched
        // for the second run.
        for (QString a : arguments)
            args << a.replace(QLatin1String("PORT"), sim.device)
                        .replace(QLatin1String("DIR"), m_dir.path());
        return cli(args + more);
    };
    Sim textSim;
    // Text output first. In text mode standard output must stay empty on failure.
    const Run r = runOnSim(textSim, {});
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
    // Every failure ends with the program's own line saying what became of the module or file.
    QVERIFY2(r.err.trimmed()
                 .section(QLatin1Char('\n'), -1)
                 .startsWith(QStringLiteral("tarvik-cli: %1: ").arg(arguments[0])),
             qPrintable(r.err));
    // A file kept whole whatever the module did.
    QCOMPARE(readFile(path(QStringLiteral("kept.vq7"))), kept);

    Sim jsonSim;
    // The same case with --json on a fresh simulator.
    const Run j = runOnSim(jsonSim, {QStringLiteral("--json")});
    QVERIFY2(j.status == status, qPrintable(j.all()));
    const QJsonObject o = j.json().value(0);
    QCOMPARE(o.value("ok").toBool(true), false);
    QCOMPARE(o.value("status").toInt(), status);
    QCOMPARE(o.value("command").toString(), arguments[0]);
    // The expected text may be in the error or in any of the messages.
    bool told = o.value("error").toString().contains(says);
    for (const QJsonValue &m : o.value("messages").toArray())
        told = told || m.toObject().value("text").toString().contains(says);
    QVERIFY2(told, qPrintable(j.out));

    if (moduleUntouched)
        QCOMPARE(backupBytes(jsonSim.device, QStringLiteral("after.vq7")), before);
}

void TestCli::logsTheLine()
{
    // What went over the line, for the night a module fails: every exchange, the time-out, the
    // port.
    Sim sim;
    // A fault that silences the module part way through the backup, so the log ends with a
    // time-out.
    QVERIFY(sim.start({"--model", "VQ7_UT5", "--fault", "silence:item=25"}));
    const QString log = path(QStringLiteral("night.log"));
    const Run r =
        cli({"backup", "--port", sim.device, path(QStringLiteral("a.vq7")), "--log", log});
    QCOMPARE(r.status, 3);
    const QStringList lines = QString::fromUtf8(readFile(log)).split('\n', Qt::SkipEmptyParts);
    // At least four lines: opened, a first exchange, the time-out and closed.
    QVERIFY2(lines.size() >= 4, qPrintable(lines.join('\n')));
    QVERIFY(lines.first().endsWith(QStringLiteral(" %1 opened").arg(sim.device)));
    // The second line is the first exchange, with the command and the answer.
    QVERIFY(lines.at(1).contains(QLatin1String("G01<CR>           Denter item<CR>")));
    // The line before last is the exchange that timed out.
    QVERIFY2(lines.at(lines.size() - 2).contains(QLatin1String("D01<CR>")) &&
                 lines.at(lines.size() - 2).endsWith(QLatin1String("time-out")),
             qPrintable(lines.join('\n')));
    QVERIFY(lines.last().endsWith(QStringLiteral(" %1 closed").arg(sim.device)));

    // A log that cannot be written turns a success into a file failure.
    Sim good;
    QVERIFY(good.start({"--model", "VQ7_F9"}));
    const Run unwritten = cli(
        {"identify", "--port", good.device, "--log", path(QStringLiteral("no/such/folder/log"))});
    // The identity is still printed, but the status becomes 4 for the log file.
    QCOMPARE(unwritten.status, 4);
    QVERIFY(unwritten.out.contains(QLatin1String("VQ7_F9")));
    QVERIFY2(unwritten.err.contains(QLatin1String("the log could not be written")),
             qPrintable(unwritten.err));
}

// The history a backup and a restore leave, as the history command shows it: the configuration
// found, the whole write with the one setting it changed, a snapshot written back as a file
// byte for byte, and the same module's timeline by its port.
void TestCli::historyOfABackupAndARestore()
{
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_UT5"}));
    const QString store = QStringLiteral("h.sqlite");
    const auto start = backupBytes(sim.device, QStringLiteral("start.vq7"));
    QVERIFY(start);
    std::optional<ConfigSnapshot> wanted = ParseConfigFile(*start);
    QVERIFY(wanted);
    const int before = wanted->typeCode[2];
    // Switches between two type codes so the new value always differs from the start.
    wanted->typeCode[2] = int16_t(before == 18 ? 17 : 18);
    QVERIFY(writeFile(path(QStringLiteral("wanted.vq7")), *FormatConfigFile(*wanted)));
    // The backup above kept its history in the data folder; these in the file named.
    QVERIFY(cli({"backup", "--port", sim.device, "--history", store, path("again.vq7")}).status ==
            0);
    QCOMPARE(cli({"restore", "--port", sim.device, "--yes", "--history", store,
                  path(QStringLiteral("wanted.vq7"))})
                 .status,
             0);
    // The backup made through backupBytes, which named no history file, wrote to the default path
    // under XDG_DATA_HOME.
    QVERIFY(QFileInfo::exists(path(QStringLiteral("data/Tarvik/history.sqlite"))));

    const Run modules = cli({"history", "--history", store, "--json"});
    QCOMPARE(modules.status, 0);
    // One module in the named history.
    QCOMPARE(modules.json().size(), 1);
    const QJsonObject module = modules.json().first();
    QCOMPARE(module.value("model").toString(), QStringLiteral("VQ7_UT5"));
    QCOMPARE(module.value("changes").toInt(), 1); // the whole write, its one row within it
    const QString serial = module.value("serial").toString();

    const Run timeline = cli({"history", "--history", store, "--serial", serial, "--json"});
    QCOMPARE(timeline.status, 0);
    QStringList kinds;
    for (const QJsonObject &e : timeline.json())
        kinds << e.value("event").toString() + QLatin1Char('/') + e.value("outcome").toString();
    // Newest first, the rows of a Download after it: the restore's Download and its one row, the
    // restore's own connect, the backup's upload.
    QCOMPARE(kinds, (QStringList{"download/confirmed", "write/confirmed", "connect/confirmed",
                                 "connect/confirmed"}));
    const QList<QJsonObject> events = timeline.json();
    // The first event carries every key, even those it leaves empty.
    for (const char *key : {"time", "event", "model", "serial", "channel", "setting", "old", "new",
                            "outcome", "snapshot"})
        QVERIFY2(events.first().contains(QLatin1String(key)), key);
    QCOMPARE(events[1].value("channel").toInt(), 2);
    QCOMPARE(events[1].value("setting").toString(), QStringLiteral("Input type"));
    QCOMPARE(events[1].value("old").toString().toInt(), before);
    QCOMPARE(events[1].value("new").toString().toInt(), int(wanted->typeCode[2]));
    // The write row points to the Download it belongs to.
    QCOMPARE(events[1].value("parent").toString(), events[0].value("id").toString());
    QVERIFY(events[0].value("detail").toString().contains(QLatin1String("wanted.vq7")));
    // The snapshot before the restore is the one the backup saved.
    QCOMPARE(events[0].value("snapshotBefore").toString(), events[3].value("snapshot").toString());
    QVERIFY(QDateTime::fromString(events[1].value("time").toString(), Qt::ISODateWithMs).isValid());

    // A snapshot by the start of its id, as the lines show it.
    const QString found = events[3].value("snapshot").toString().left(12);
    const Run saved = cli({"history", "--history", store, "--snapshot", found, "--out",
                           path(QStringLiteral("found.vq7"))});
    QCOMPARE(saved.status, 0);
    // The snapshot saved at the backup, written out, equals the module's start byte for byte.
    QCOMPARE(readFile(path(QStringLiteral("found.vq7"))), *start);
    const Run written = cli({"history", "--history", store, "--snapshot",
                             events[0].value("snapshot").toString(), "--out",
                             path(QStringLiteral("written.vq7"))});
    QCOMPARE(written.status, 0);
    QCOMPARE(readFile(path(QStringLiteral("written.vq7"))), *FormatConfigFile(*wanted));
    const Run unknown = cli({"history", "--history", store, "--snapshot", "abcdef", "--out",
                             path(QStringLiteral("no.vq7"))});
    // An unknown id is a file failure, status 4, and no output file is made.
    QCOMPARE(unknown.status, 4);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("no.vq7"))));

    // By the port: the module is identified first, and it is the same timeline.
    const Run byPort = cli({"history", "--history", store, "--port", sim.device});
    QCOMPARE(byPort.status, 0);
    // One line for each of the four events.
    QCOMPARE(byPort.out.count(QLatin1Char('\n')), 4);
    QVERIFY2(byPort.out.contains(QLatin1String("Input type")), qPrintable(byPort.out));

    // None kept: no file made.
    QCOMPARE(cli({"backup", "--port", sim.device, "--no-history", "--history", store,
                  path("none.vq7")})
                 .status,
             2);
    // With the data folder gone, a backup with --no-history succeeds and must not create it again.
    QDir(path(QStringLiteral("data"))).removeRecursively();
    QCOMPARE(cli({"backup", "--port", sim.device, "--no-history", path("none.vq7")}).status, 0);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("data"))));
}

// The windows' program and the command line at once on one history file: each waits for the
// other, and neither loses an event.
void TestCli::historyKeptWhileAnotherProgramWrites()
{
    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_UT5"}));
    const QString file = path(QStringLiteral("shared.sqlite"));
    // This process opens the same file as the program, so both write to it at once.
    SqliteHistoryStore other(file);
    QVERIFY(other.status().keeping);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(TARVIK_CLI_PROGRAM),
                  {"backup", "--port", sim.device, "--history", file, path("b.vq7")});
    QVERIFY(process.waitForStarted());
    int written = 0;
    // Appends notes for as long as the program runs, pausing 2 ms between them.
    while (process.state() != QProcess::NotRunning) {
        HistoryEvent e = NewHistoryEvent(HistoryKind::Note, QStringLiteral("VQ7_K6"),
                                         QStringLiteral("OTHER"));
        e.outcome = HistoryOutcome::Confirmed;
        // A null result from append counts as a lost event.
        QVERIFY(!other.append(e).isNull());
        ++written;
        process.waitForFinished(2);
    }
    QCOMPARE(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // The program must report no trouble with its history.
    QVERIFY2(!err.contains(QLatin1String("history")), qPrintable(err));
    // More than ten notes means the writes of both processes really overlapped.
    QVERIFY(written > 10);
    // Every note appended is in the timeline.
    QCOMPARE(other.timeline(QStringLiteral("VQ7_K6"), QStringLiteral("OTHER")).size(), written);
    // Two modules: the notes' module and the one the backup recorded.
    QCOMPARE(other.modules().size(), 2);
}

void TestCli::nightlyCheckOfTheReadme()
{
    // The three lines of the README, run by the shell as a nightly job would run them.
    QFile readme(QStringLiteral(TARVIK_README));
    QVERIFY(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // The script follows the marker and the opening of the sh block.
    const qsizetype marker = text.indexOf(QLatin1String("<!-- nightly-check -->\n```sh\n"));
    QVERIFY(marker >= 0);
    // from is the first character after the line that opens the block.
    const qsizetype from =
        text.indexOf(QLatin1Char('\n'), text.indexOf(QLatin1String("```sh"), marker)) + 1;
    // The script runs up to the closing fence.
    const QString script = text.mid(from, text.indexOf(QLatin1String("```"), from) - from);
    QCOMPARE(script.count(QLatin1Char('\n')), 3);
    QVERIFY(writeFile(path(QStringLiteral("nightly.sh")), script.toUtf8()));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("nightly")));

    // The script reads the device from PORT, here a link the simulator makes at this path.
    const QString link = path(QStringLiteral("plant-com1"));
    auto night = [&] {
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("PORT"), link);
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        // The program's own folder goes first on PATH, so the script finds it by name.
        env.insert(QStringLiteral("PATH"),
                   QFileInfo(QStringLiteral(TARVIK_CLI_PROGRAM)).absolutePath() + QLatin1Char(':') +
                       env.value(QStringLiteral("PATH")));
        shell.setProcessEnvironment(env);
        shell.setWorkingDirectory(m_dir.path());
        shell.start(QStringLiteral("bash"), {QStringLiteral("nightly.sh")});
        shell.waitForFinished(60000);
        Run run;
        // -1 when the shell did not exit normally.
        run.status = shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
        run.out = QString::fromUtf8(shell.readAllStandardOutput());
        run.err = QString::fromUtf8(shell.readAllStandardError());
        return run;
    };

    Sim sim;
    QVERIFY(sim.start({"--model", "VQ7_UT5", "--link", link}));
    const auto commissioned = backupBytes(link, QStringLiteral("commissioned.vq7"));
    QVERIFY(commissioned);

    const Run calm = night();
    QCOMPARE(calm.status, 0);
    // The script names its file after today's date in ISO form.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    QCOMPARE(calm.out, QStringLiteral("Saved the configuration of VQ7_UT5 serial A241037 (UT5) to "
                                      "nightly/%1.vq7\nas commissioned\n")
                           .arg(today));
    QCOMPARE(readFile(path(QStringLiteral("nightly/%1.vq7").arg(today))), *commissioned);

    // Someone changed a setting since.
    std::optional<ConfigSnapshot> changed = ParseConfigFile(*commissioned);
    QVERIFY(changed);
    // Channel 7 gets another type, so the next night must report the change.
    changed->typeCode[7] = 2;
    QVERIFY(writeFile(path(QStringLiteral("changed.vq7")), FormatConfigFile(*changed).value()));
    QCOMPARE(cli({"restore", "--yes", "--port", link, path(QStringLiteral("changed.vq7"))}).status,
             0);
    const Run noticed = night();
    QCOMPARE(noticed.status, 0);
    QVERIFY2(noticed.out.contains(QLatin1String("\nsettings changed:\n")), qPrintable(noticed.out));
    // A changed-settings line for channel 7 that shows its new range.
    QVERIFY2(noticed.out.contains(QRegularExpression(QStringLiteral("\\n7\\t[^\\n]*-1 to 1V"))),
             qPrintable(noticed.out));

    // The module away: the first line stops the check with the status of the module failure.
    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(5000));
    const Run away = night();
    QCOMPARE(away.status, 3);
    QVERIFY(away.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
