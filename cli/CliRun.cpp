#include "cli/CliRun.h"

#include "app/HistoryKeeping.h"
#include "app/Wiring.h"
#include "app/frmAbout.h"
#include "app/frmCommPort.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "cli/CliHistory.h"
#include "connection/MonitorEvents.h"
#include "connection/frmLoading.h"
#include "files/ConfigCompare.h"
#include "files/ConfigFile.h"
#include "files/Files.h"
#include "files/ModuleConfig.h"
#include "files/Transfer.h"
#include "files/frmCompare.h"
#include "history/HistoryRecorder.h"
#include "history/SqliteHistoryStore.h"
#include "link/CommLog.h"
#include "link/Communication.h"
#include "link/LinkObserver.h"
#include "link/ModuleCommand.h"
#include "link/PortNames.h"
#include "model/Catalogue.h"
#include "model/Globals.h"
#include "model/ModuleImage.h"
#include "panels/PanelOfKind.h"
#include "trend/CsvRow.h"
#include "trend/Recorder.h"
#include "trend/RowWriter.h"
#include "trend/ShownValues.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#include <atomic>

#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const QString ProgramName = QStringLiteral("tarvik-cli");

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void writeErr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

QString iconName(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QStringLiteral("critical");
    case MsgIcon::Exclamation:
        return QStringLiteral("exclamation");
    case MsgIcon::Information:
        return QStringLiteral("information");
    case MsgIcon::None:
        break;
    }
    return QStringLiteral("none");
}

QString kindName(int kind)
{
    const std::string_view family = KindFamily(kind);
    return QString::fromLatin1(family.data(), qsizetype(family.size()));
}

// ---- signals: the first SIGINT, SIGTERM or SIGHUP ends the command quietly, a second one at once

#ifdef Q_OS_WIN
// On Windows: Ctrl+C, Ctrl+Break or the console closing. The handler runs on a thread the system
// starts for it, so it only queues the interruption to the event loop.
std::atomic<int> consoleInterrupts{0};
std::function<void()> onInterrupt; // the session's handler, called in the event loop

BOOL WINAPI onConsoleControl(DWORD)
{
    // The next one is not caught: a command that does not end ends the program.
    if (consoleInterrupts.fetch_add(1) > 0 || !QCoreApplication::instance())
        return FALSE;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { if (onInterrupt) onInterrupt(); }, Qt::QueuedConnection);
    return TRUE;
}

void catchSignals()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool standardInputIsTerminal()
{
    return ::_isatty(::_fileno(stdin)) != 0;
}

// One byte from the console, false at its end; *interrupted when Ctrl+C ended the wait (the
// console then ends the read with nothing read and the operation aborted).
bool readTerminalByte(char &c, bool *interrupted)
{
    DWORD n = 0;
    SetLastError(ERROR_SUCCESS);
    const BOOL ok = ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr);
    *interrupted = n == 0 && GetLastError() == ERROR_OPERATION_ABORTED;
    return ok && n == 1;
}
#else
int signalPipe[2] = {-1, -1};

void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    // The next one is not caught: a command that does not end ends the program.
    std::signal(signal, SIG_DFL);
}

void catchSignals()
{
    if (::pipe(signalPipe) != 0)
        return;
    ::fcntl(signalPipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(signalPipe[1], F_SETFD, FD_CLOEXEC);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no restart: a question waiting on the terminal ends too
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
}

bool standardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) != 0;
}

// One byte from the terminal, false at its end; *interrupted when a signal ended the wait (no
// restart).
bool readTerminalByte(char &c, bool *interrupted)
{
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    *interrupted = n < 0 && errno == EINTR;
    return n == 1;
}
#endif

// What the link tells of the port, for the last line of a failure: whether the port opened, and
// whether it went away. Every record goes on to the communication log when it is kept.
struct PortEvents : LinkObserver
{
    bool opened = false;
    bool lost = false;
    bool forward = false;

    void linkRecord(const LinkRecord &record) override
    {
        if (record.kind == LinkRecord::Kind::Opened)
            opened = true;
        else if (record.kind == LinkRecord::Kind::Lost)
            lost = true;
        if (forward)
            CommLog::Instance().linkRecord(record);
    }
};

// Rows of a recording to standard output instead of a file (--csv -).
class StandardOutputRows : public RowFile
{
public:
    bool append(const QByteArray &bytes) override
    {
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) !=
                size_t(bytes.size()) ||
            std::fflush(stdout) != 0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        return true;
    }
    QString errorString() const override { return m_error; }

private:
    QString m_error;
};

// ---- one command

class Session
{
public:
    explicit Session(const CliRequest &request) : m_request(request) {}

    int run();

private:
    // output
    void tellBox(const MsgRecord &box);
    void note(const QString &text);
    void printLine(const QString &text);
    void printJson(QJsonObject object);
    int done(QJsonObject result, const QString &text, CliStatus status = CliStatus::Ok);
    int fail(CliStatus status, const QString &error, QJsonObject result = {});

    // the module
    bool portChosen(); // sets up COM1/COM2 for --port
    QString portText() const;
    bool openModule();
    int moduleFailed(const QString &what, QJsonObject result = {});
    int compared(const ConfigComparison &c, const CompareSide &a, const CompareSide &b,
                 QJsonObject result);
    QJsonObject identityJson() const;
    QString identityText() const;
    QString moduleName() const;
    void answerWindow(QDialog &dialog);
    bool confirmDownload(const QString &message);
    void onSignal();
    bool writeLog();

    // files
    std::optional<ConfigSnapshot> loadFile(const QString &name);

    int identify();
    int read();
    int backup();
    int restore();
    int verify();
    int diff();
    int history();

    const CliRequest &m_request;
    QJsonArray m_messages;
    int m_portNumber = 1;
    bool m_interrupted = false;
    PortEvents m_port;
    bool m_portVariableSet = false; // --port named a device, handed over as TARVIK_COM1
    bool m_optionsRead = false;     // the UT8 options were read (the Upload does not read them)

    // read
    struct Sweeping
    {
        int done = 0;
        QElapsedTimer sinceStart; // the start of the sweep being made
        std::unique_ptr<Recorder> recorder;
        bool headerShown = false;
    } m_sweeping;
    void sweepDone();
};

void Session::tellBox(const MsgRecord &box)
{
    // The windows' note that no model panel is chosen, after a connect that failed, is about their
    // panel: it says nothing about the module or the port here.
    if (box.prompt == QLatin1String("No Model"))
        return;
    QString text = box.prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (m_portVariableSet) {
        // The device of --port is handed to the link as the windows' environment variable; the
        // note that the variable set it would only puzzle whoever typed --port.
        lines.removeAll(LoadResString(4602).arg(PortName(1), PortVariable(1)));
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    text = lines.join(QLatin1Char('\n'));
    QJsonObject message{{QStringLiteral("title"), box.title},
                        {QStringLiteral("text"), text},
                        {QStringLiteral("icon"), iconName(box.icon)}};
    m_messages.append(message);
    // The program's own title says nothing the program name does not. Lines after the first are
    // indented, so that each message stands apart.
    QString shown = QStringLiteral("%1: ").arg(ProgramName);
    if (box.title != AppTitle)
        shown += box.title + QStringLiteral(": ");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            shown += lines[i].isEmpty() ? QStringLiteral("\n") : QStringLiteral("\n  ");
        shown += lines[i];
    }
    writeErr(shown + QLatin1Char('\n'));
}

void Session::note(const QString &text)
{
    writeErr(QStringLiteral("%1: %2: %3\n").arg(ProgramName, m_request.commandName, text));
}

void Session::printLine(const QString &text)
{
    writeOut(text.toLocal8Bit() + '\n');
}

void Session::printJson(QJsonObject object)
{
    object.insert(QStringLiteral("command"), m_request.commandName);
    writeOut(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

int Session::done(QJsonObject result, const QString &text, CliStatus status)
{
    if (m_request.json) {
        result.insert(QStringLiteral("ok"), true);
        result.insert(QStringLiteral("status"), int(status));
        result.insert(QStringLiteral("messages"), m_messages);
        printJson(result);
    } else if (!text.isEmpty()) {
        writeOut(text.toLocal8Bit());
    }
    return int(status);
}

int Session::fail(CliStatus status, const QString &error, QJsonObject result)
{
    note(error);
    if (m_request.json) {
        result.insert(QStringLiteral("ok"), false);
        result.insert(QStringLiteral("status"), int(status));
        result.insert(QStringLiteral("error"), error);
        result.insert(QStringLiteral("messages"), m_messages);
        printJson(result);
    }
    return int(status);
}

// ---- the port and the module

bool Session::portChosen()
{
    m_portNumber = CliPortNumber(m_request.port);
    if (m_portNumber == 0) {
        // A device path: it stands for COM1, as the environment variable makes it do in the
        // windows, whatever was chosen for COM1 there.
        m_portNumber = 1;
        m_portVariableSet = true;
        qputenv(PortVariable(1).toLatin1().constData(), m_request.port.toLocal8Bit());
        // Whoever typed the path knows the port by it, not as COM1.
        NamePort(1, m_request.port);
    }
    return true;
}

QString Session::portText() const
{
    const QString device = PortDeviceName(m_portNumber);
    if (CliPortNumber(m_request.port) == 0 || device.isEmpty())
        return m_request.port;
    return QStringLiteral("%1 (%2)").arg(m_request.port.toUpper(), device);
}

// Opens the link and reads the identity, as Connect does before it reads the configuration.
bool Session::openModule()
{
    if (!OpenLink())
        return false;
    if (frmLoading::ReadIdentity()) {
        m_optionsRead = true;
        return true;
    }
    if (!ModuleCommand::Cancelled()) {
        // The windows' Upload calls this box Monitoring; here only the identity was read.
        const bool identifying = m_request.commandName == QLatin1String("identify");
        MsgBox(LoadResString(3004), MsgIcon::Critical,
               identifying ? LoadResString(4867) : QStringLiteral("Monitoring"));
    }
    return false;
}

int Session::moduleFailed(const QString &what, QJsonObject result)
{
    if (m_interrupted)
        return fail(CliStatus::Module, QStringLiteral("interrupted; %1").arg(what), result);
    const QString why = m_port.lost ? QStringLiteral("the connection to %1 was lost")
                        : m_port.opened
                            ? QStringLiteral("the module on %1 did not answer as it should")
                            : QStringLiteral("the port %1 did not open");
    return fail(CliStatus::Module, why.arg(portText()) + QStringLiteral("; ") + what, result);
}

QString Session::moduleName() const
{
    frmMain &main = Forms::get<frmMain>();
    QString name = main.lblData(1)->text();
    const QString serial = main.lblData(4)->text();
    if (!serial.isEmpty())
        name += QStringLiteral(" serial ") + serial;
    return name;
}

QJsonObject Session::identityJson() const
{
    frmMain &main = Forms::get<frmMain>();
    const int kind = G.curKind();
    QJsonObject o{
        {QStringLiteral("port"), m_request.port},
        {QStringLiteral("device"), PortDeviceName(m_portNumber)},
        {QStringLiteral("model"), main.lblData(1)->text()},
        {QStringLiteral("kind"), kindName(kind)},
        {QStringLiteral("hardwareVersion"), main.lblData(2)->text()},
        {QStringLiteral("firmwareVersion"), main.lblData(3)->text()},
        {QStringLiteral("serialNumber"), main.lblData(4)->text()},
        {QStringLiteral("manufactureDate"), main.lblData(5)->text()},
    };
    // Only the UT5, K6 and L7 kinds keep a calibration date.
    const bool calibrated = kind == KindUt5 || kind == KindK6 || kind == KindL7;
    o.insert(QStringLiteral("calibrationDate"),
             calibrated ? QJsonValue(main.lblData(6)->text()) : QJsonValue());
    if (kind == KindUt8 && m_optionsRead) {
        o.insert(QStringLiteral("settingsOption"), G.Ut8SettingsOption);
        o.insert(QStringLiteral("addressOption"), G.Ut8AddressOption);
    }
    return o;
}

QString Session::identityText() const
{
    frmMain &main = Forms::get<frmMain>();
    const int kind = G.curKind();
    QString text;
    const auto add = [&text](const char *label, const QString &value) {
        text += QStringLiteral("%1 %2\n").arg(QLatin1String(label), -18).arg(value);
    };
    add("Model name:", main.lblData(1)->text());
    add("Kind:", kindName(kind));
    add("Hardware version:", main.lblData(2)->text());
    add("Firmware version:", main.lblData(3)->text());
    add("Serial number:", main.lblData(4)->text());
    add("Manufacture date:", main.lblData(5)->text());
    if (kind == KindUt5 || kind == KindK6 || kind == KindL7)
        add("Calibration date:", main.lblData(6)->text());
    if (kind == KindUt8 && m_optionsRead) {
        QStringList options;
        if (G.Ut8SettingsOption)
            options << QStringLiteral("settings");
        if (G.Ut8AddressOption)
            options << QStringLiteral("node address");
        add("Options:", options.isEmpty() ? QStringLiteral("none") : options.join(", "));
    }
    add("Port:", portText());
    return text;
}

// The windows' questions: the port dialog picks the port of --port, the download's confirmation
// is answered by --yes or on the terminal.
void Session::answerWindow(QDialog &dialog)
{
    if (auto *port = qobject_cast<frmCommPort *>(&dialog)) {
        port->Option1(m_portNumber)->setChecked(true);
        port->cmdOK->click();
        return;
    }
    if (auto *confirm = qobject_cast<frmDialog *>(&dialog)) {
        if (confirmDownload(confirm->lblMsg->text()))
            confirm->OKButton->click();
        else
            confirm->CancelButton->click();
        return;
    }
    note(QStringLiteral("the window \"%1\" was closed unanswered").arg(dialog.windowTitle()));
    dialog.reject();
}

bool Session::confirmDownload(const QString &message)
{
    if (m_interrupted)
        return false;
    if (m_request.yes)
        return true;
    if (!standardInputIsTerminal())
        return false;
    writeErr(QStringLiteral("%1\nWrite %2 into %3 on %4? [y/N] ")
                 .arg(message, m_request.files.value(0), moduleName(), portText()));
    // Read byte by byte from the terminal itself: a signal ends the wait (no restart), and nothing
    // past the answer's line is taken.
    QByteArray answer;
    for (;;) {
        char c = 0;
        bool interrupted = false;
        const bool got = readTerminalByte(c, &interrupted);
        if (interrupted) {
            m_interrupted = true;
            writeErr(QStringLiteral("\n"));
            return false;
        }
        if (!got || c == '\n')
            break;
        answer += c;
    }
    const QString text = QString::fromLocal8Bit(answer).trimmed().toLower();
    return text == QLatin1String("y") || text == QLatin1String("yes");
}

void Session::onSignal()
{
#ifndef Q_OS_WIN
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
#endif
    if (m_interrupted)
        return;
    m_interrupted = true;
    if (m_request.command == CliCommand::Read) {
        // As Stop does: the sweep under way ends at its next channel.
        G.MonitorOn = false;
        G.MonitorHold = false;
        return;
    }
    ModuleCommand::Cancel({});
}

// The communication log of the command, a line an exchange or port event, as the log window
// saves it.
bool Session::writeLog()
{
    const CommLog &log = CommLog::Instance();
    QByteArray text;
    for (qint64 seq = log.firstSeq(); seq < log.endSeq(); ++seq)
        text += CommLog::lineText(log.line(seq)).toUtf8() + '\n';
    if (m_request.log == QLatin1String("-")) {
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
        return true;
    }
    QFile file(m_request.log);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() ||
        !file.flush()) {
        note(QStringLiteral("the log could not be written to %1: %2")
                 .arg(m_request.log, file.errorString()));
        return false;
    }
    return true;
}

// ---- files

// A whole configuration file, or nullopt after telling why as File Open tells it.
std::optional<ConfigSnapshot> Session::loadFile(const QString &name)
{
    return OpenConfigFile(name);
}

// What a comparison found, for --json: the sides, the outcome, each differing setting by its name
// for programs and as the table shows it, and what was not compared.
QJsonObject comparisonJson(const ConfigComparison &c)
{
    QJsonArray rows;
    for (const SettingRow &row : c.differences) {
        QJsonObject o{{QStringLiteral("setting"),
                       row.kindRow ? QStringLiteral("kind") : SettingKey(row.setting)},
                      {QStringLiteral("name"), row.name},
                      {QStringLiteral("a"), row.valueA},
                      {QStringLiteral("b"), row.valueB}};
        o.insert(QStringLiteral("channel"),
                 row.channel.isEmpty() ? QJsonValue() : QJsonValue(row.channel.toInt()));
        rows.append(o);
    }
    QJsonArray notCompared;
    for (const SettingId &setting : c.notCompared)
        notCompared.append(SettingKey(setting));
    return QJsonObject{
        {QStringLiteral("identical"), c.identical()},
        {QStringLiteral("kindsDiffer"), c.kindsDiffer},
        {QStringLiteral("kindA"), kindName(c.kindA)},
        {QStringLiteral("kindB"), kindName(c.kindB)},
        {QStringLiteral("equal"), c.equal},
        {QStringLiteral("differences"), rows},
        {QStringLiteral("notCompared"), notCompared},
    };
}

// ---- the commands

int Session::identify()
{
    ModuleCommand command;
    if (!openModule())
        return moduleFailed(QStringLiteral("nothing identified"));
    return done(identityJson(), identityText());
}

void Session::sweepDone()
{
    const QDateTime now = QDateTime::currentDateTime();
    const int kind = G.curKind();
    ++m_sweeping.done;
    if (m_sweeping.recorder && !m_sweeping.recorder->sweep(now)) {
        G.MonitorOn = false;
        return;
    }
    if (m_request.csv != QLatin1String("-")) {
        const QList<ShownChannel> channels = ShownChannels(kind);
        QStringList texts;
        ShownValueTexts(kind, texts);
        if (m_request.json) {
            std::vector<double> numbers;
            ShownValueNumbers(kind, numbers);
            QJsonArray list;
            for (qsizetype i = 0; i < channels.size(); ++i) {
                const double number = size_t(i) < numbers.size() ? numbers[size_t(i)] : NAN;
                list.append(QJsonObject{
                    {QStringLiteral("name"), channels[i].name},
                    {QStringLiteral("type"), channels[i].type},
                    {QStringLiteral("unit"), channels[i].unit},
                    {QStringLiteral("text"), texts.value(i)},
                    {QStringLiteral("value"),
                     std::isfinite(number) ? QJsonValue(number) : QJsonValue()},
                });
            }
            frmMain &main = Forms::get<frmMain>();
            printJson(QJsonObject{
                {QStringLiteral("ok"), true},
                {QStringLiteral("sweep"), m_sweeping.done},
                {QStringLiteral("time"), CsvTime(now)},
                {QStringLiteral("model"), main.lblData(1)->text()},
                {QStringLiteral("serialNumber"), main.lblData(4)->text()},
                {QStringLiteral("channels"), list},
            });
        } else {
            if (!m_sweeping.headerShown) {
                m_sweeping.headerShown = true;
                QStringList names{QStringLiteral("Time")};
                for (const ShownChannel &c : channels)
                    names << (c.unit.isEmpty() ? c.name
                                               : QStringLiteral("%1 (%2)").arg(c.name, c.unit));
                printLine(names.join(QLatin1Char('\t')));
            }
            texts.prepend(CsvTime(now));
            printLine(texts.join(QLatin1Char('\t')));
        }
    }
    if (m_request.sweeps > 0 && m_sweeping.done >= m_request.sweeps) {
        G.MonitorOn = false; // as Stop does
        return;
    }
    // The next sweep waits at its first channel, as monitoring does while held.
    const qint64 waitMs =
        qint64(std::llround(m_request.interval * 1000.0)) - m_sweeping.sinceStart.elapsed();
    if (waitMs <= 0) {
        m_sweeping.sinceStart.start();
        return;
    }
    G.MonitorHold = true;
    QTimer::singleShot(int(waitMs), Qt::PreciseTimer, qApp, [this] {
        m_sweeping.sinceStart.start();
        G.MonitorHold = false;
    });
}

int Session::read()
{
    const bool toFile = !m_request.csv.isEmpty() && m_request.csv != QLatin1String("-");
    if (toFile && QFileInfo::exists(m_request.csv)) {
        MsgBox(LoadResString(4732).arg(m_request.csv), MsgIcon::Exclamation, LoadResString(4714));
        return fail(CliStatus::File, QStringLiteral("%1 already exists").arg(m_request.csv));
    }
    ModuleCommand command;
    if (!openModule())
        return moduleFailed(QStringLiteral("nothing read"));
    frmMain &main = Forms::get<frmMain>();
    const int kind = G.curKind();
    ShowPanelOfKind(kind);

    if (!m_request.csv.isEmpty()) {
        if (!toFile)
            SetRowFileFactory([](const QString &, QString &) {
                return std::unique_ptr<RowFile>(new StandardOutputRows);
            });
        m_sweeping.recorder = std::make_unique<Recorder>();
        QString error;
        if (!m_sweeping.recorder->start(m_request.csv, kind, main.lblData(1)->text(),
                                        main.lblData(4)->text(), error)) {
            MsgBox(LoadResString(4734).arg(m_request.csv, error), MsgIcon::Critical,
                   LoadResString(4714));
            return fail(CliStatus::File, QStringLiteral("%1 could not be made").arg(m_request.csv));
        }
    }

    bool failed = true; // until the loop is seen to end on our stop
    MonitorListener listener([this, &failed](MonitorEvent event) {
        switch (event) {
        case MonitorEvent::Started:
            m_sweeping.sinceStart.start();
            if (m_interrupted)
                G.MonitorOn = false;
            break;
        case MonitorEvent::SweepDone:
            sweepDone();
            if (!G.MonitorOn)
                failed = false;
            break;
        case MonitorEvent::Ended:
            break;
        }
    });
    if (m_interrupted) {
        failed = false;
    } else {
        // What Start does.
        G.MonitorHold = false;
        main.Timer1().start();
        frmLoading::Starting();
        frmLoading::Monitoring();
        frmLoading::Stopping();
        // Stop during a sweep: the loop ends without a further completed sweep.
        if (m_interrupted)
            failed = false;
    }

    QJsonObject result{{QStringLiteral("sweeps"), m_sweeping.done}};
    if (m_sweeping.recorder) {
        m_sweeping.recorder->stop();
        const Recorder &r = *m_sweeping.recorder;
        if (toFile) {
            result.insert(QStringLiteral("csv"), m_request.csv);
            result.insert(QStringLiteral("rows"), r.rows());
            // The file is made before the first row; one that got none would only stand in the
            // way of the next try (a recording never writes over a file).
            if (r.rows() == 0 && QFileInfo(m_request.csv).size() == 0)
                QFile::remove(m_request.csv);
        }
        // The windows go on monitoring when a recording stops, and say so; here the recording is
        // what was asked for, so reading ends with it.
        const QString kept =
            QStringLiteral("; the %1 rows recorded before are kept, reading ended").arg(r.rows());
        switch (r.stopReason()) {
        case Recorder::Stop::WriteFailed:
            return fail(
                CliStatus::File,
                QStringLiteral("%1 could not be written (%2)").arg(m_request.csv, r.failure()) +
                    kept,
                result);
        case Recorder::Stop::FellBehind:
            return fail(CliStatus::File,
                        QStringLiteral("%1 could not be written fast enough").arg(m_request.csv) +
                            kept,
                        result);
        case Recorder::Stop::LayoutChanged:
            return fail(
                CliStatus::File,
                QStringLiteral("the input type or unit of %1 changed, so the header of %2 no "
                               "longer fits")
                        .arg(r.changedChannel(), m_request.csv) +
                    kept,
                result);
        case Recorder::Stop::None:
            break;
        }
    }
    if (failed)
        return moduleFailed(QStringLiteral("reading stopped after %1 sweep%2")
                                .arg(m_sweeping.done)
                                .arg(m_sweeping.done == 1 ? QString() : QStringLiteral("s")));
    // Sweeps were printed as they came; with --json the last line is each sweep's own.
    return int(CliStatus::Ok);
}

int Session::backup()
{
    const QString file = m_request.files.at(0);
    // The windows' Upload, the port dialog answered with --port.
    const QString kept =
        QFileInfo::exists(file) ? QStringLiteral("; %1 is unchanged").arg(file) : QString();
    if (!ConfigUpload())
        return moduleFailed(QStringLiteral("nothing saved") + kept);
    // Saved as Save As saves: through a temporary file that replaces the old one when complete.
    G.FilePath = file;
    if (!FileWrite())
        return fail(CliStatus::File, QStringLiteral("%1 could not be written").arg(file) + kept);
    QJsonObject result = identityJson();
    result.insert(QStringLiteral("file"), file);
    return done(result, QStringLiteral("Saved the configuration of %1 (%2) to %3\n")
                            .arg(moduleName(), kindName(G.curKind()), file));
}

int Session::restore()
{
    const QString file = m_request.files.at(0);
    if (!m_request.yes && !standardInputIsTerminal())
        return fail(CliStatus::Usage,
                    QStringLiteral("restore asks before it writes, and standard input is no "
                                   "terminal: give --yes to write without asking"));
    const std::optional<ConfigSnapshot> config = loadFile(file);
    if (!config)
        return fail(CliStatus::File,
                    QStringLiteral("%1 did not read; the module was not touched").arg(file));
    {
        // What Connect does: the identity and the whole configuration, so that what the Download
        // writes and the file does not hold (the counters' output modes and presets) is the
        // module's own, as it is when the windows open a file while connected.
        ModuleCommand command;
        G.MonitorHold = true;
        Forms::get<frmMain>().Timer1().stop();
        if (!frmLoading::Connecting())
            return moduleFailed(QStringLiteral("nothing written"));
        m_optionsRead = true;
        RecordConfigurationFound(QStringLiteral("Connect"));
    }
    const int kind = G.curKind();
    QJsonObject result = identityJson();
    result.insert(QStringLiteral("file"), file);
    if (config->kind.value_or(KindNone) != kind) {
        // As File Open refuses it while connected.
        MsgBox(QStringLiteral("Model of Open file is different from Connected Model."),
               MsgIcon::Critical, QStringLiteral("File Read"));
        result.insert(QStringLiteral("fileKind"), kindName(config->kind.value_or(KindNone)));
        return fail(
            CliStatus::File,
            QStringLiteral("%1 holds a configuration of the %2 kind, the module is %3 of "
                           "the %4 kind; nothing written")
                .arg(file, kindName(config->kind.value_or(KindNone)), moduleName(), kindName(kind)),
            result);
    }
    // As File Open puts a file in: the panel first, so that the file's values are what it holds.
    AnalogPanelOfKind(kind);
    ApplyConfig(*config);
    // As the windows' Download of a file opened: the history says which file.
    if (!ConfigDownload(DownloadAs::Download,
                        QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()))) {
        if (!G.DialogOk)
            return fail(CliStatus::Usage,
                        m_interrupted ? QStringLiteral("interrupted; nothing written")
                                      : QStringLiteral("not confirmed; nothing written"),
                        result);
        return fail(CliStatus::Module,
                    QStringLiteral("%1 the whole configuration; it may hold part of %2: restore "
                                   "again")
                        .arg(m_interrupted
                                 ? QStringLiteral("interrupted before the module took")
                                 : QStringLiteral("the module on %1 did not take").arg(portText()),
                             file),
                    result);
    }
    // The Download writes nothing for the discrete kinds: their point states are no configuration.
    const bool written = kind != KindE4 && kind != KindF9;
    result.insert(QStringLiteral("written"), written);
    return done(
        result,
        written ? QStringLiteral("Wrote %1 into %2 (%3)\n").arg(file, moduleName(), kindName(kind))
                : QStringLiteral("Nothing to write: the Download writes no setting "
                                 "of the %1 kind (%2 into %3)\n")
                      .arg(kindName(kind), file, moduleName()));
}

// The comparison as the windows' Copy as Text gives it: the two sides, a note when the module
// was not read whole, the summary and the table.
QString comparisonText(const ConfigComparison &c, const CompareSide &a, const CompareSide &b,
                       const QString &note)
{
    return a.description + QLatin1Char('\n') + b.description + QLatin1Char('\n') +
           (note.isEmpty() ? QString() : note + QLatin1Char('\n')) +
           ComparisonText(c, a.title, b.title);
}

int Session::compared(const ConfigComparison &c, const CompareSide &a, const CompareSide &b,
                      QJsonObject result)
{
    const QJsonObject found = comparisonJson(c);
    for (auto it = found.begin(); it != found.end(); ++it)
        result.insert(it.key(), it.value());
    result.insert(QStringLiteral("titleA"), a.title);
    result.insert(QStringLiteral("titleB"), b.title);
    return done(result, comparisonText(c, a, b, {}),
                c.identical() ? CliStatus::Ok : CliStatus::Differences);
}

CompareSide fileSide(const QString &path)
{
    return {QFileInfo(path).fileName(), LoadResString(4793).arg(QDir::toNativeSeparators(path))};
}

int Session::verify()
{
    const QString file = m_request.files.at(0);
    const std::optional<ConfigSnapshot> config = loadFile(file);
    if (!config)
        return fail(CliStatus::File,
                    QStringLiteral("%1 did not read; the module was not asked").arg(file));
    // What Compare with File does once the file has read.
    ModuleCommand command;
    if (!OpenLink())
        return moduleFailed(QStringLiteral("nothing compared"));
    const ModuleConfig module = ReadModuleConfig();
    if (ModuleCommand::Cancelled())
        return moduleFailed(QStringLiteral("nothing compared"));
    if (!module.complete)
        MsgBox(LoadResString(3004), MsgIcon::Critical, LoadResString(4762));
    if (!module.config.kind)
        return moduleFailed(QStringLiteral("the model is not known; nothing compared"));

    const CompareSide moduleSide{LoadResString(4766),
                                 LoadResString(4767).arg(module.identity[1], module.identity[4])};
    const CompareSide fileColumn = fileSide(file);
    const ConfigComparison c =
        CompareConfigs(module.config, *config, CurrentUiLanguage(), module.read);
    QJsonObject result{
        {QStringLiteral("port"), m_request.port},
        {QStringLiteral("device"), PortDeviceName(m_portNumber)},
        {QStringLiteral("model"), module.identity[1]},
        {QStringLiteral("serialNumber"), module.identity[4]},
        {QStringLiteral("file"), file},
    };
    if (module.complete)
        return compared(c, moduleSide, fileColumn, result);

    // Read in part: what was read is compared and shown, and the module failure is the outcome.
    const QString note = module.failedChannel > 0
                             ? LoadResString(4789).arg(module.failedChannel).arg(module.channels)
                             : LoadResString(4790);
    const QJsonObject found = comparisonJson(c);
    for (auto it = found.begin(); it != found.end(); ++it)
        result.insert(it.key(), it.value());
    if (!m_request.json)
        writeOut(comparisonText(c, moduleSide, fileColumn, note).toLocal8Bit());
    return moduleFailed(
        QStringLiteral("the module was not read whole; only what was read is compared"), result);
}

int Session::diff()
{
    const QString first = m_request.files.at(0);
    const QString second = m_request.files.at(1);
    const std::optional<ConfigSnapshot> a = loadFile(first);
    if (!a)
        return fail(CliStatus::File, QStringLiteral("%1 did not read").arg(first));
    const std::optional<ConfigSnapshot> b = loadFile(second);
    if (!b)
        return fail(CliStatus::File, QStringLiteral("%1 did not read").arg(second));
    // As Compare Two Files names the columns: the file names, or the paths when they are the same.
    CompareSide sideA = fileSide(first);
    CompareSide sideB = fileSide(second);
    if (sideA.title == sideB.title) {
        sideA.title = QDir::toNativeSeparators(first);
        sideB.title = QDir::toNativeSeparators(second);
    }
    return compared(CompareConfigs(*a, *b, CurrentUiLanguage()), sideA, sideB,
                    {{QStringLiteral("fileA"), first}, {QStringLiteral("fileB"), second}});
}

int Session::history()
{
    HistoryRecorder *recorder = HistoryRecorder::Current();
    if (!recorder)
        return fail(CliStatus::File, QStringLiteral("no history kept"));
    HistoryStore &store = recorder->Store();
    QList<HistoryModule> modules = store.modules();
    if (!m_request.port.isEmpty()) {
        // The module on the port, identified as Connect does first.
        ModuleCommand command;
        if (!openModule())
            return moduleFailed(QStringLiteral("no module to look up"));
        const ModuleImage &image = ModuleImage::Instance();
        modules.removeIf([&image](const HistoryModule &m) {
            return m.model != image.Model() || m.serial != image.Serial();
        });
        if (modules.isEmpty()) {
            return fail(CliStatus::File,
                        QStringLiteral("the history holds nothing of %1 %2 on %3")
                            .arg(image.Model(), image.Serial(), portText()));
        }
    } else if (!m_request.serial.isEmpty()) {
        modules.removeIf([this](const HistoryModule &m) { return m.serial != m_request.serial; });
        if (modules.isEmpty())
            return fail(CliStatus::File, QStringLiteral("the history holds nothing of a module "
                                                        "with serial number %1")
                                             .arg(m_request.serial));
    }

    if (!m_request.snapshot.isEmpty()) {
        QString error;
        const QString key = FindSnapshotKey(store, modules, m_request.snapshot, &error);
        if (key.isEmpty())
            return fail(CliStatus::File, error);
        const std::optional<QString> content = store.snapshot(key);
        if (!content)
            return fail(CliStatus::File, QStringLiteral("snapshot %1 did not read").arg(key));
        // As Save As saves: a temporary file that replaces the old one when complete.
        QSaveFile file(m_request.out);
        if (!file.open(QIODevice::WriteOnly) || file.write(content->toUtf8()) < 0 ||
            !file.commit())
            return fail(CliStatus::File, QStringLiteral("%1 could not be written: %2")
                                             .arg(m_request.out, file.errorString()));
        return done({{QStringLiteral("snapshot"), key}, {QStringLiteral("file"), m_request.out}},
                    QStringLiteral("Wrote snapshot %1 to %2\n")
                        .arg(key.left(ShownKeyDigits), m_request.out));
    }

    if (m_request.serial.isEmpty() && m_request.port.isEmpty()) {
        if (m_request.json) {
            for (const HistoryModule &module : modules)
                printJson(HistoryModuleJson(module));
        } else {
            writeOut(HistoryModulesTable(modules).toLocal8Bit());
        }
        return int(CliStatus::Ok);
    }
    for (const HistoryModule &module : modules) {
        if (!m_request.json && modules.size() > 1)
            printLine(QStringLiteral("%1 %2").arg(module.model, module.serial));
        const QList<HistoryEvent> timeline =
            RowsUnderTheirDownload(store.timeline(module.model, module.serial));
        for (const HistoryEvent &event : timeline) {
            if (m_request.json)
                printJson(HistoryEventJson(event));
            else
                printLine(HistoryEventLine(event));
        }
    }
    return int(CliStatus::Ok);
}

int Session::run()
{
    SetMsgBoxHook([this](const MsgRecord &box) { tellBox(box); });
    SetModalHook([this](QDialog &dialog) { answerWindow(dialog); });
    QSocketNotifier *notifier = nullptr;
#ifdef Q_OS_WIN
    onInterrupt = [this] { onSignal(); };
    const auto forget = qScopeGuard([] { onInterrupt = nullptr; });
#else
    if (signalPipe[0] >= 0) {
        notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [this] { onSignal(); });
    }
#endif
    if (m_request.command == CliCommand::Diff) {
        // The name tables the values are shown with (the main window fills them when it loads).
        InitData();
    } else {
        portChosen();
        // The windows keep their communication log from the start; here only when asked for.
        Forms::get<frmMain>();
        CommLog::Instance().setRecording(!m_request.log.isEmpty());
        m_port.forward = CommLog::Instance().recording();
        SetLinkObserver(&m_port);
    }

    if (!m_request.noHistory && m_request.command != CliCommand::Diff) {
        // What the user must hear of the history goes to standard error; the command goes on.
        StartHistory(m_request.historyFile.isEmpty()
                         ? SqliteHistoryStore::DefaultPath()
                         : QDir::cleanPath(QDir::current().absoluteFilePath(m_request.historyFile)),
                     [](const QString &notice) {
                         writeErr(QStringLiteral("%1: history: %2\n").arg(ProgramName, notice));
                     });
    }
    const auto stopHistory = qScopeGuard([] { StopHistory(); });

    int status = int(CliStatus::Usage);
    switch (m_request.command) {
    case CliCommand::Identify:
        status = identify();
        break;
    case CliCommand::Read:
        status = read();
        break;
    case CliCommand::Backup:
        status = backup();
        break;
    case CliCommand::Restore:
        status = restore();
        break;
    case CliCommand::Verify:
        status = verify();
        break;
    case CliCommand::Diff:
        status = diff();
        break;
    case CliCommand::History:
        status = history();
        break;
    case CliCommand::None:
        break;
    }
    CommClose();
    SetLinkObserver(nullptr);
    if (!m_request.log.isEmpty() && !writeLog() && status == int(CliStatus::Ok))
        status = int(CliStatus::File);
    SetModalHook({});
    SetMsgBoxHook({});
    delete notifier;
    return status;
}

// Messages of the toolkit itself (a missing runtime folder, the screenless platform's notes) are
// not the program's: they are shown only when TARVIK_CLI_DEBUG is set.
void toolkitMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg) {
        if (qEnvironmentVariableIsEmpty("TARVIK_CLI_DEBUG"))
            return;
    }
    writeErr(QStringLiteral("%1: %2\n").arg(ProgramName, message));
}

} // namespace

int ReportUsageError(const QString &error, const QStringList &arguments)
{
    writeErr(QStringLiteral("%1: %2\nTry %1 --help.\n").arg(ProgramName, error));
    if (arguments.contains(QStringLiteral("--json"))) {
        const QJsonObject o{{QStringLiteral("ok"), false},
                            {QStringLiteral("status"), int(CliStatus::Usage)},
                            {QStringLiteral("error"), error},
                            {QStringLiteral("messages"), QJsonArray()}};
        writeOut(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
    return int(CliStatus::Usage);
}

int RunCli(const CliRequest &request, char *argv0)
{
    qInstallMessageHandler(toolkitMessage);
    catchSignals();
    int argc = 1;
    char *argv[] = {argv0, nullptr};
    // The windows' procedures run on windows that are never shown, on the toolkit's screenless
    // platform whatever the environment asks for: no display is needed, none is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallProgramWiring();
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    QApplication::setApplicationVersion(ProgramVersionText);
    int status = int(CliStatus::Usage);
    {
        Session session(request);
        status = session.run();
    }
    Forms::unloadAll();
    return status;
}
