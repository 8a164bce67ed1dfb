// How many message boxes one fault of the line produces in each window that writes to a module,
// and whether the user gets back to a working state afterwards.
//
// For every row (a window's write action) and every fault, against a fresh in-process simulated
// module: connect, upload once (so the window starts from what the module holds), open the
// window, arm the fault on the window's write exchanges, press the write button, answer every
// confirmation and every box with OK, close the window. Then the way back: the fault cleared,
// Connect (or Reconnect after a lost line) if the link is down, and one Configuration Upload,
// which must end without a box.
//
// Printed: row, fault, boxes, their titles with the first line of each, the way back, and notes
// (commands written on a lost line, windows left open, a command still running). Nothing is
// asserted; the figures are for reading.
//
// Usage: tarvik-fault-boxes [ROW-SUBSTRING]   (headless: QT_QPA_PLATFORM=offscreen by default)
// FAULT_BOXES_WIRE=1 prints each run's commands to stderr ("(-)" no answer, "(drop)" the line
// dropped); FAULT_BOXES_PHASES=1 the time of each phase.

#include "adjust/frmSetComp.h"
#include "adjust/frmSetZeroSpan.h"
#include "adjust/frmZeroSpan.h"
#include "app/Wiring.h"
#include "app/frmCommPort.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "connection/ReconnectStrip.h"
#include "editors/frmAlarm.h"
#include "editors/frmBurnout.h"
#include "editors/frmCJM.h"
#include "editors/frmLineNoise.h"
#include "editors/frmTimeCon.h"
#include "editors/frmType.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "panels/PanelOfKind.h"
#include "settings/CountPresets.h"
#include "settings/CounterSettings.h"
#include "settings/ModbusSettings.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// The simulated port, noting every command the program tries to write while the line is lost.
class WatchedPort : public SimSerialPort
{
public:
    using SimSerialPort::SimSerialPort;
    bool output(const QByteArray &text) override
    {
        if (!isOpen() && watching)
            writtenWhileLost << QString::fromLatin1(text).trimmed();
        return SimSerialPort::output(text);
    }
    static inline bool watching = false;
    static inline QStringList writtenWhileLost;
};

void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString FirstLine(const QString &text)
{
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    return {};
}

struct Run;
// Acts on a modal window of the row; false when the window is not one the row drives.
using WindowStep = std::function<bool(QDialog &, Run &)>;

struct Row
{
    QString name;
    QString model;
    int optionCode = 48;
    QString target = QStringLiteral("writes"); // which exchanges the fault hits
    std::function<void(SimModule &)> setUp;
    std::function<void(Run &)> start; // opens the window (or presses a main window command)
    WindowStep step;
    bool armBeforeStart = false; // no window of its own: the fault is armed before `start`
};

struct Run
{
    const Row *row = nullptr;
    QString fault;
    std::shared_ptr<SimModule> module;
    QList<MsgRecord> boxes;
    QStringList notes;
    QStringList unexpected;
    bool armed = false;
    int exchangesAtArm = 0;

    void arm()
    {
        if (armed)
            return;
        armed = true;
        exchangesAtArm = module->exchangeCount();
        WatchedPort::watching = true;
        if (fault.isEmpty())
            return;
        QString text = fault;
        if (!row->target.isEmpty())
            text += (text.contains(QLatin1Char(':')) ? QLatin1Char(',') : QLatin1Char(':')) + row->target;
        QString error;
        if (!module->addFault(text, &error))
            notes << QStringLiteral("fault not taken: ") + error;
    }
};

frmMain &Main()
{
    return Forms::get<frmMain>();
}

// Presses the write button (the fault armed just before), then the window's exit unless the
// window closed itself.
template <typename W>
WindowStep Press(QPushButton *W::*write, QPushButton *W::*exit,
                 std::function<void(W &)> before = {})
{
    return [=](QDialog &dialog, Run &run) {
        auto *w = dynamic_cast<W *>(&dialog);
        if (!w)
            return false;
        QPointer<W> guard(w);
        if (before)
            before(*w);
        run.arm();
        (w->*write)->click();
        if (guard && guard->isVisible())
            (guard->*exit)->click();
        return true;
    };
}

// A calibration window with a live loop: once it waits between two readings, the fault is armed,
// the button pressed and Exit pressed (Exit closes once the pressed write is done).
template <typename W>
void PressWhenWaiting(W &window, Run &run, std::function<void(W &)> press, bool unarmed = false)
{
    QPointer<W> guard(&window);
    auto *poll = new QTimer(&window);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, guard, &run, press, unarmed] {
        if (!guard || !guard->Waiting())
            return;
        poll->stop();
        poll->deleteLater();
        if (!unarmed)
            run.arm();
        press(*guard);
        if (guard && guard->isVisible())
            guard->cmdExit->click();
    });
    poll->start();
}

QList<Row> Rows()
{
    QList<Row> rows;
    auto editor = [&](const QString &name, const QString &model, QAction *frmMain::*menu,
                      WindowStep step) {
        Row r;
        r.name = name;
        r.model = model;
        r.start = [menu](Run &) { (Main().*menu)->trigger(); };
        r.step = std::move(step);
        rows << r;
    };

    {
        Row r;
        r.name = QStringLiteral("type editor UT5 ch1");
        r.model = QStringLiteral("VQ7_UT5");
        r.start = [](Run &) { AnalogPanelOfKind(KindUt5)->cmdCh(1)->click(); };
        r.step = Press<frmType>(&frmType::cmdDownload, &frmType::cmdExit);
        rows << r;
    }
    for (const QString &model : {QStringLiteral("VQ7_UT5"), QStringLiteral("VQ7_K6"),
                                 QStringLiteral("VQ7S_UT8")})
        editor(QStringLiteral("burnout ") + model.section(QLatin1Char('_'), 1), model,
               &frmMain::mnuConfigBurnout,
               Press<frmBurnout>(&frmBurnout::cmdDownload, &frmBurnout::cmdExit));
    editor(QStringLiteral("filter UT5"), QStringLiteral("VQ7_UT5"), &frmMain::mnuConfigFilter,
           Press<frmTimeCon>(&frmTimeCon::cmdDownload, &frmTimeCon::cmdExit));
    editor(QStringLiteral("line noise UT8"), QStringLiteral("VQ7S_UT8"),
           &frmMain::mnuConfigLineNoise,
           Press<frmLineNoise>(&frmLineNoise::cmdDownload, &frmLineNoise::cmdExit,
                               [](frmLineNoise &w) {
                                   if (w.cboLineNoise->currentIndex() < 0)
                                       w.cboLineNoise->setCurrentIndex(0);
                               }));
    editor(QStringLiteral("alarm UT8"), QStringLiteral("VQ7S_UT8"), &frmMain::mnuAlarmOutput,
           Press<frmAlarm>(&frmAlarm::cmdDownload, &frmAlarm::cmdExit, [](frmAlarm &w) {
               if (!w.optAlarm(0)->isChecked() && !w.optAlarm(1)->isChecked())
                   w.optAlarm(0)->click();
           }));
    editor(QStringLiteral("CJM UT5"), QStringLiteral("VQ7_UT5"), &frmMain::mnuConfigCJM,
           Press<frmCJM>(&frmCJM::cmdDown, &frmCJM::cmdExit));

    for (const QString &model : {QStringLiteral("VQ7_UT5"), QStringLiteral("VQ7_K6"),
                                 QStringLiteral("VQ7S_UT8"), QStringLiteral("VQ7_L7"),
                                 QStringLiteral("VQ7_F9")}) {
        Row r;
        r.name = QStringLiteral("config download ") + model.section(QLatin1Char('_'), 1);
        r.model = model;
        r.armBeforeStart = true;
        r.start = [](Run &) { Main().mnuConfigDownload->trigger(); };
        rows << r;
    }

    editor(QStringLiteral("modbus UT5"), QStringLiteral("VQ7_UT5"), &frmMain::mnuConfigModBus,
           Press<ModbusWindow>(&ModbusWindow::cmdDnload, &ModbusWindow::cmdExit));
    editor(QStringLiteral("modbus UT8"), QStringLiteral("VQ7S_UT8"), &frmMain::mnuConfigModBus,
           Press<ModbusWindow>(&ModbusWindow::cmdDnload, &ModbusWindow::cmdExit));
    {
        // The restart's exchanges are group and item selects and a request with no answer: the
        // fault hits every exchange from the press on, the return to group 1 included.
        Row r;
        r.name = QStringLiteral("system restart UT5");
        r.model = QStringLiteral("VQ7_UT5");
        r.target.clear();
        r.start = [](Run &) { Main().mnuConfigModBus->trigger(); };
        r.step = Press<ModbusWindow>(&ModbusWindow::cmdVQ7Res, &ModbusWindow::cmdExit);
        rows << r;
    }
    {
        Row r;
        r.name = QStringLiteral("counter channel L7 ch1");
        r.model = QStringLiteral("VQ7_L7");
        r.start = [](Run &) { Forms::get<frmL7>().cmdCh(1)->click(); };
        r.step = Press<frmCount>(&frmCount::cmdDownload, &frmCount::cmdExit);
        rows << r;
    }
    editor(QStringLiteral("count settings L7"), QStringLiteral("VQ7_L7"), &frmMain::mnuConfigCount,
           Press<frmCountSet>(&frmCountSet::cmdDnload, &frmCountSet::cmdExit));
    {
        Row r;
        r.name = QStringLiteral("count presets F9W2");
        r.model = QStringLiteral("VQ7_F9W2");
        r.start = [](Run &) { Forms::get<frmF9>().cmdCntPre->click(); };
        r.step = Press<frmCntPreset>(&frmCntPreset::cmdDownload, &frmCntPreset::cmdExit);
        rows << r;
    }

    for (const QString &model : {QStringLiteral("VQ7_UT5"), QStringLiteral("VQ7_K6"),
                                 QStringLiteral("VQ7S_UT8")}) {
        for (bool span : {false, true}) {
            Row r;
            r.name = (span ? QStringLiteral("span ") : QStringLiteral("zero ")) +
                     model.section(QLatin1Char('_'), 1) + QStringLiteral(" ch1");
            r.model = model;
            // A live reading of 50 and the entry 50: the zero leaves the offset, the span the
            // coefficient as they were, so the module takes both.
            r.setUp = [](SimModule &m) { m.setInput(1, 50.0); };
            r.start = [](Run &) { Main().mnuAdjZeroSpan->trigger(); };
            // A span needs a zero set first: a zero without the fault, then the span with it.
            auto zeroDone = std::make_shared<bool>(false);
            r.step = [span, zeroDone](QDialog &dialog, Run &run) {
                if (auto *channels = dynamic_cast<frmZeroSpan *>(&dialog)) {
                    *zeroDone = false;
                    QPointer<frmZeroSpan> guard(channels);
                    channels->cboChannel->setCurrentIndex(0);
                    if (span) {
                        channels->cmdZero->click();
                        *zeroDone = true;
                    }
                    if (guard && guard->isVisible())
                        (span ? guard->cmdSpan : guard->cmdZero)->click();
                    if (guard && guard->isVisible())
                        guard->cmdExit->click();
                    return true;
                }
                if (auto *set = dynamic_cast<frmSetZeroSpan *>(&dialog)) {
                    PressWhenWaiting<frmSetZeroSpan>(*set, run, [](frmSetZeroSpan &w) {
                        w.txtReal->setText(QStringLiteral("50"));
                        w.cmdOK->click();
                    }, span && !*zeroDone);
                    return true;
                }
                return false;
            };
            rows << r;
        }
    }

    struct Comp
    {
        const char *name;
        int type;
        QPushButton *frmSetComp::*button;
    };
    for (const Comp &c : {Comp{"compensation K6 line res.", 49, &frmSetComp::cmd0},
                          Comp{"compensation K6 0%", 64, &frmSetComp::cmd0},
                          Comp{"compensation K6 100%", 65, &frmSetComp::cmd100}}) {
        Row r;
        r.name = QString::fromLatin1(c.name);
        r.model = QStringLiteral("VQ7_K6");
        const int type = c.type;
        r.setUp = [type](SimModule &m) { m.setTypeCode(1, int16_t(type)); };
        r.start = [](Run &) {
            if (Main().mnuAdjComp->isEnabled())
                Main().mnuAdjComp->trigger();
            else
                Forms::get<frmSetComp>().SetComp();
        };
        QPushButton *frmSetComp::*button = c.button;
        r.step = [button](QDialog &dialog, Run &run) {
            auto *w = dynamic_cast<frmSetComp *>(&dialog);
            if (!w)
                return false;
            w->cboChannel->setCurrentIndex(0);
            w->cboChannel_Click();
            PressWhenWaiting<frmSetComp>(*w, run, [button](frmSetComp &window) {
                (window.*button)->click();
            });
            return true;
        };
        rows << r;
    }
    return rows;
}

// Every visible modal window closed, innermost first; their class names.
QStringList CloseLeftOpen()
{
    QStringList left;
    for (int round = 0; round < 5; ++round) {
        QDialog *open = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible())
                open = d;
        }
        if (!open)
            break;
        left << QString::fromLatin1(open->metaObject()->className());
        open->reject();
        Wait(50);
    }
    return left;
}

struct Outcome
{
    QList<MsgRecord> boxes;
    QString back;
    QStringList notes;
    int exchanges = 0; // exchanges the module took from the arming on (selects included)
};

Outcome RunOne(const Row &row, const QString &fault)
{
    QElapsedTimer reset;
    reset.start();
    ResetProgramState();
    if (qEnvironmentVariableIsSet("FAULT_BOXES_PHASES"))
        std::fprintf(stderr, "  reset %lld ms\n", reset.elapsed());
    WatchedPort::watching = false;
    WatchedPort::writtenWhileLost.clear();

    Run run;
    run.row = &row;
    run.fault = fault;
    run.module = std::make_shared<SimModule>(row.model);
    run.module->setDeterministic(true);
    // Unpaced and without a turnaround of its own: only the faults cost time.
    run.module->setPaced(false);
    run.module->setReplyDelay(0);
    run.module->setOptionCode(row.optionCode);
    if (row.setUp)
        row.setUp(*run.module);
    auto module = run.module;
    SetSerialPortFactory([module] { return std::make_unique<WatchedPort>(module); });

    SetMsgBoxHook([&run](const MsgRecord &box) { run.boxes << box; });
    bool acting = false;
    SetModalHook([&run, &row, &acting](QDialog &dialog) {
        if (auto *port = dynamic_cast<frmCommPort *>(&dialog)) {
            port->cmdOK->click();
            return;
        }
        if (auto *confirm = dynamic_cast<frmDialog *>(&dialog)) {
            confirm->OKButton->click();
            return;
        }
        if (acting && row.step && row.step(dialog, run))
            return;
        run.unexpected << QString::fromLatin1(dialog.metaObject()->className());
        dialog.reject();
    });

    Outcome out;
    QElapsedTimer phase;
    phase.start();
    auto mark = [&phase](const char *what) {
        if (qEnvironmentVariableIsSet("FAULT_BOXES_PHASES"))
            std::fprintf(stderr, "  %s %lld ms\n", what, phase.restart());
    };
    frmMain &main = Main();
    main.show();
    main.mnuConnConn->trigger();
    if (!G.LinkUp) {
        out.back = QStringLiteral("-");
        out.notes << QStringLiteral("connect failed");
        return out;
    }
    mark("connect");
    main.mnuConfigUpload->trigger();
    mark("upload");
    if (!run.boxes.isEmpty())
        out.notes << QStringLiteral("upload before: ") + FirstLine(run.boxes.first().prompt);
    run.boxes.clear();
    const int transcriptAtStart = int(module->transcript().size());
    const int exchangesAtStart = module->exchangeCount();

    // A watchdog: a window that never closes is closed and noted.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QStringList stuck;
    QObject::connect(&watchdog, &QTimer::timeout, [&stuck] { stuck << CloseLeftOpen(); });
    watchdog.start(30000);

    acting = true;
    if (row.armBeforeStart)
        run.arm();
    row.start(run);
    acting = false;
    watchdog.stop();
    mark("act");
    // A late reply still on its way (the delay fault) arrives before the way back is tried.
    Wait(fault.startsWith(QLatin1String("delay")) ? 200 : 20);
    WatchedPort::watching = false;
    out.boxes = run.boxes;
    if (!run.armed)
        out.notes << QStringLiteral("write never pressed");
    QStringList wire;
    for (qsizetype i = transcriptAtStart; i < module->transcript().size(); ++i) {
        const SimExchange &e = module->transcript().at(i);
        if (i >= transcriptAtStart + run.exchangesAtArm - exchangesAtStart)
            ++out.exchanges;
        wire << QString::fromLatin1(e.command) +
                    (e.dropped ? QStringLiteral("(drop)")
                               : e.answered ? QString() : QStringLiteral("(-)"));
    }
    if (qEnvironmentVariableIsSet("FAULT_BOXES_WIRE"))
        std::fprintf(stderr, "  wire: %s\n", qPrintable(wire.join(QLatin1Char(' '))));
    if (!WatchedPort::writtenWhileLost.isEmpty())
        out.notes << QStringLiteral("written on a lost line: ") +
                         WatchedPort::writtenWhileLost.join(QLatin1Char(' '));
    if (!stuck.isEmpty())
        out.notes << QStringLiteral("stuck, closed: ") + stuck.join(QLatin1Char(','));
    const QStringList left = CloseLeftOpen();
    if (!left.isEmpty())
        out.notes << QStringLiteral("left open: ") + left.join(QLatin1Char(','));
    if (!run.unexpected.isEmpty())
        out.notes << QStringLiteral("unexpected windows: ") + run.unexpected.join(QLatin1Char(','));
    if (ModuleCommand::Running())
        out.notes << QStringLiteral("a command still running");

    // The way back.
    mark("settle");
    module->clearFaults();
    QString how = QStringLiteral("linked");
    if (!G.LinkUp) {
        ReconnectStrip &strip = *main.reconnectStrip;
        strip.Refresh();
        if (!strip.isHidden() && !strip.cmdReconnect->isHidden()) {
            how = QStringLiteral("reconnect");
            strip.cmdReconnect->click();
        } else {
            how = QStringLiteral("connect");
            main.mnuConnConn->trigger();
        }
    }
    const int boxesBefore = int(run.boxes.size());
    const qsizetype before = module->transcript().size();
    const bool uploadOffered = main.mnuConfigUpload->isEnabled();
    main.mnuConfigUpload->trigger();
    const bool talked = module->transcript().size() > before;
    const bool quiet = run.boxes.size() == boxesBefore;
    if (G.LinkUp && talked && quiet) {
        out.back = QStringLiteral("yes (") + how + QLatin1Char(')');
    } else {
        out.back = QStringLiteral("no (") + how;
        if (!G.LinkUp)
            out.back += QStringLiteral(", link down");
        if (!uploadOffered)
            out.back += QStringLiteral(", Upload disabled");
        else if (!talked)
            out.back += QStringLiteral(", Upload sent nothing");
        if (!quiet)
            out.back += QStringLiteral(", box: ") + FirstLine(run.boxes.last().prompt);
        out.back += QLatin1Char(')');
    }
    CloseLeftOpen();
    mark("back");
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    InstallProgramWiring();
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    const QStringList faults{QString(),
                             QStringLiteral("silence"),
                             QStringLiteral("garble"),
                             QStringLiteral("truncate"),
                             QStringLiteral("wrong-echo"),
                             QStringLiteral("refuse"),
                             QStringLiteral("refuse:reply=invalid"),
                             QStringLiteral("delay:ms=2100"),
                             QStringLiteral("drop")};

    QElapsedTimer clock;
    clock.start();
    std::printf("%-26s %-22s %5s %6s  %-22s %s\n", "row", "fault", "boxes", "exch.", "back",
                "boxes in order (title: first line) | notes");
    for (const Row &row : Rows()) {
        if (!only.isEmpty() && !row.name.contains(only))
            continue;
        for (const QString &fault : faults) {
            QElapsedTimer one;
            one.start();
            const Outcome out = RunOne(row, fault);
            QStringList told;
            for (const MsgRecord &box : out.boxes)
                told << box.title + QStringLiteral(": ") + FirstLine(box.prompt);
            QString rest = told.join(QStringLiteral(" / "));
            if (!out.notes.isEmpty())
                rest += QStringLiteral(" | ") + out.notes.join(QStringLiteral("; "));
            std::printf("%-26s %-22s %5d %6d  %-22s %s\n", qPrintable(row.name),
                        qPrintable(fault.isEmpty() ? QStringLiteral("(none)") : fault),
                        int(out.boxes.size()), out.exchanges, qPrintable(out.back), qPrintable(rest));
            std::fflush(stdout);
            if (qEnvironmentVariableIsSet("FAULT_BOXES_PHASES"))
                std::fprintf(stderr, "%s %s: %lld ms\n", qPrintable(row.name),
                             qPrintable(fault), one.elapsed());
        }
    }
    std::printf("total %.1f s\n", double(clock.elapsed()) / 1000.0);
    ResetProgramState();
    return 0;
}
