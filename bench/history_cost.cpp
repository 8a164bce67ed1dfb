// What keeping the module history costs the commands that talk to the module.
//
// Starts `tarvik-sim --pace` for a UT5 module on a pseudo-terminal, connects through the program's
// real serial port and windows with the history kept in a new file on the disk, and measures:
//   - whole Downloads, each writing a configuration that differs from the module's in every
//     channel's input type (16 rows of their own besides the Download's intent and outcome):
//     the time spent recording (every call of the item journal, and the history store's calls
//     made outside it) against the Download's time (target: under 1 %);
//   - monitoring sweeps: the time the item journal takes (the module image) against the sweep
//     time (target: under 0.5 %);
//   - the same Downloads with no history kept, interleaved, as a check of the first figure.
//
//   build/bench/tarvik-bench-history-cost [downloads] [sweeps] [folder of the history file]
// Run it from the build folder's parent or give TARVIK_SIM the simulator's path.

#include "app/HistoryKeeping.h"
#include "app/Wiring.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "bench/BenchSupport.h"
#include "bench/Unattended.h"
#include "connection/Readings.h"
#include "files/ConfigFile.h"
#include "files/Transfer.h"
#include "history/HistoryRecorder.h"
#include "history/SqliteHistoryStore.h"
#include "link/ItemJournal.h"
#include "model/Globals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Time spent in the item journal's calls (nested ones counted once).
struct JournalClock
{
    qint64 ns = 0;
    int depth = 0;
    int calls = 0;
};
JournalClock journalClock;

template <typename F> auto timed(F &&f)
{
    QElapsedTimer t;
    if (journalClock.depth++ == 0)
        t.start();
    struct Done
    {
        QElapsedTimer &t;
        ~Done()
        {
            if (--journalClock.depth == 0)
                journalClock.ns += t.nsecsElapsed();
        }
    } done{t};
    ++journalClock.calls;
    return f();
}

// The store's calls made outside the journal's (the Download's intent, rows and outcome, the
// configuration found), timed; those inside are in the journal's time already.
class TimingStore : public HistoryStore
{
    template <typename F> auto time(F &&f)
    {
        if (journalClock.depth > 0)
            return f();
        QElapsedTimer t;
        t.start();
        auto result = f();
        ns += t.nsecsElapsed();
        return result;
    }
    SqliteHistoryStore m_inner;

public:
    explicit TimingStore(const QString &path) : m_inner(path) {}
    qint64 ns = 0;

    QUuid append(const HistoryEvent &event) override
    {
        return time([&] { return m_inner.append(event); });
    }
    bool appendAll(const QList<HistoryEvent> &events) override
    {
        return time([&] { return m_inner.appendAll(events); });
    }
    void beginBatch() override
    {
        time([&] {
            m_inner.beginBatch();
            return true;
        });
    }
    bool endBatch() override
    {
        return time([&] { return m_inner.endBatch(); });
    }
    bool complete(const QUuid &id, HistoryOutcome outcome, const QString &detail) override
    {
        return time([&] { return m_inner.complete(id, outcome, detail); });
    }
    QString putSnapshot(const QString &content) override
    {
        return time([&] { return m_inner.putSnapshot(content); });
    }
    std::optional<QString> snapshot(const QString &key) override
    {
        return time([&] { return m_inner.snapshot(key); });
    }
    QList<HistoryModule> modules() override
    {
        return time([&] { return m_inner.modules(); });
    }
    QList<HistoryEvent> timeline(const QString &model, const QString &serial,
                                 const TimelineFilter &filter) override
    {
        return time([&] { return m_inner.timeline(model, serial, filter); });
    }
    HistoryStatus status() const override { return m_inner.status(); }
};

// Wraps whatever journal is installed with the clock.
void timeTheJournal()
{
    const ItemJournal inner = CurrentItemJournal();
    ItemJournal outer;
    outer.read = [inner](int16_t item, int16_t channel, const QString &payload) {
        timed([&] {
            if (inner.read)
                inner.read(item, channel, payload);
        });
    };
    outer.writing = [inner](const ItemWrite &write) {
        return timed([&] { return inner.writing ? inner.writing(write) : quint64(0); });
    };
    outer.written = [inner](quint64 token, WriteOutcome outcome, const QString &answer) {
        timed([&] {
            if (inner.written)
                inner.written(token, outcome, answer);
        });
    };
    SetItemJournal(std::move(outer));
}

// The configuration with every channel's input type other than the module's.
void changeEveryType(int round)
{
    ConfigSnapshot config = CaptureConfig();
    for (int ch = 1; ch <= 16; ++ch)
        config.typeCode[std::size_t(ch)] = int16_t(round % 2 ? 18 : 17);
    ApplyConfig(config);
}

struct Downloads
{
    double seconds = 0;
    double recording = 0;
    double store = 0; // of it, the store's calls outside the journal's
    int done = 0;
};

void download(Downloads &d, int round, bool timeRecording)
{
    changeEveryType(round);
    journalClock = {};
    QElapsedTimer wall;
    wall.start();
    d.done += ConfigDownload() ? 1 : 0;
    d.seconds += double(wall.nsecsElapsed()) / 1e9;
    if (timeRecording)
        d.recording += double(journalClock.ns) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallProgramWiring();
    const int downloads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const int sweeps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    QTemporaryDir folder(argc > 3 ? QString::fromLocal8Bit(argv[3]) + QStringLiteral("/hXXXXXX")
                                  : QStringLiteral("tarvik-history-bench-XXXXXX"));
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a folder for the history\n");
        return 1;
    }

    QStringList told;
    RunUnattended(told);
    SetModalHook([](QDialog &dialog) {
        if (auto *port = qobject_cast<frmCommPort *>(&dialog))
            port->cmdOK->click();
        else if (auto *confirm = qobject_cast<frmDialog *>(&dialog))
            confirm->OKButton->click();
        else
            dialog.reject();
    });
    SetSerialPortFactory([] { return std::make_unique<CountingPort>(); });

    Simulator sim;
    if (!sim.start(QStringLiteral("VQ7_UT5"), true)) {
        std::fprintf(stderr, "cannot start the simulator (%s)\n", qPrintable(SimulatorPath()));
        return 1;
    }
    const QString file = folder.filePath(QStringLiteral("history.sqlite"));
    StartHistory(file, [&told](const QString &notice) { told << notice; });
    frmMain &main = Forms::get<frmMain>();
    main.mnuConnConn->trigger();
    if (!G.LinkUp) {
        std::fprintf(stderr, "cannot connect: %s\n", qPrintable(told.join(" / ")));
        return 1;
    }
    RecordConfigurationFound(QStringLiteral("Connect"));
    StopHistory();

    // Downloads with and without the history, interleaved so that the machine's drift hits both;
    // each with a recorder of its own, as after a start of the program.
    Downloads kept, none;
    for (int i = 0; i < downloads; ++i) {
        {
            TimingStore store(file);
            HistoryRecorder recorder(store);
            timeTheJournal();
            download(kept, 2 * i, true);
            kept.recording += double(store.ns) / 1e9;
            kept.store += double(store.ns) / 1e9;
        }
        InstallProgramWiring();
        download(none, 2 * i + 1, false);
    }

    // Monitoring sweeps: the journal's reads (as Start lets them run).
    StartHistory(file, [&told](const QString &notice) { told << notice; });
    G.MonitorHold = false;
    G.MonitorOn = true;
    timeTheJournal();
    journalClock = {};
    QElapsedTimer wall;
    wall.start();
    int failed = 0;
    for (int i = 0; i < sweeps; ++i) {
        QCoreApplication::processEvents();
        failed += MonitorSweep(KindUt5) ? 0 : 1;
    }
    const double sweepSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double sweepRecording = double(journalClock.ns) / 1e9;
    const int reads = journalClock.calls;
    StopHistory();

    std::printf("UT5 over a paced 9600-baud line, history in %s\n", qPrintable(file));
    std::printf("download  %d with history: %.3f s each, recording %.2f ms each = %.3f %% "
                "(target: under 1 %%); of it the intent and the end %.2f ms\n",
                downloads, kept.seconds / downloads, 1000.0 * kept.recording / downloads,
                100.0 * kept.recording / kept.seconds, 1000.0 * kept.store / downloads);
    std::printf("          %d without: %.3f s each (difference %+.3f %%, the line's jitter "
                "included)\n",
                downloads, none.seconds / downloads,
                100.0 * (kept.seconds - none.seconds) / none.seconds);
    std::printf("monitor   %d sweeps: %.3f s each, journal %.3f ms each (%d reads) = %.4f %% "
                "(target: under 0.5 %%)\n",
                sweeps, sweepSeconds / sweeps, 1000.0 * sweepRecording / sweeps, reads / sweeps,
                100.0 * sweepRecording / sweepSeconds);
    Forms::unloadAll();
    if (kept.done != downloads || none.done != downloads || failed != 0 || !told.isEmpty()) {
        std::printf("failures: downloads %d/%d and %d/%d, sweeps %d; said: %s\n", kept.done,
                    downloads, none.done, downloads, failed, qPrintable(told.join(" / ")));
        return 1;
    }
    return 0;
}
