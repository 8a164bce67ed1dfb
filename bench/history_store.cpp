// The module history on SQLite at the size of years of use: appends EVENTS events (default
// 100 000) spread over 200 modules into a new file, each durable when it returns, and prints
//   - the time per append (mean, median, 99th percentile, slowest),
//   - the resident memory at every quarter (target: flat),
//   - the time to read one module's whole timeline, its newest 100 events and the list of modules
//     (target: under 50 ms each),
//   - the time to open the file again, as the program does once its window shows.
// One connect in twenty stores a configuration snapshot (about 2 KiB) beside its event.
//
//   build/bench/tarvik-bench-history [EVENTS] [FOLDER]

#include "bench/BenchSupport.h"
#include "history/SqliteHistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Modules = 200;

QString serialOf(int module)
{
    return QStringLiteral("S%1").arg(10000 + module);
}

QString configurationText(int module, qint64 n)
{
    QString text = QStringLiteral("[VQ7_UT5]\nSerial=%1\n").arg(serialOf(module));
    for (int ch = 1; ch <= 16; ++ch)
        text += QStringLiteral("CH%1=type %2, filter 1.0, burnout up, tag Pumpe %1 Halle %3\n")
                    .arg(ch)
                    .arg((n + ch) % 23)
                    .arg(module % 7);
    return text;
}

HistoryEvent eventNumber(qint64 n, HistoryStore &store)
{
    const int module = int(n % Modules);
    const qint64 round = n / Modules;
    HistoryEvent event =
        NewHistoryEvent(round % 20 == 0 ? HistoryKind::Connect : HistoryKind::Write,
                        QStringLiteral("VQ7_UT5"), serialOf(module));
    if (event.kind == HistoryKind::Connect) {
        event.snapshotBefore = store.putSnapshot(configurationText(module, round));
        event.outcome = HistoryOutcome::Confirmed;
    } else {
        event.channel = int(round % 16) + 1;
        event.setting = QStringLiteral("range");
        event.oldValue = QString::number(round - 1);
        event.newValue = QString::number(round);
    }
    return event;
}

// Milliseconds the fastest of five runs of `read` takes.
template <typename Read> double bestOfFive(Read read, qsizetype &count)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        count = read();
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 events = argc > 1 ? std::max(4LL, QByteArray(argv[1]).toLongLong()) : 100000;
    QTemporaryDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/history-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/history-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("history.sqlite"));
    SqliteHistoryStore store(path);
    if (!store.status().keeping) {
        std::fprintf(stderr, "%s\n", qPrintable(store.status().why));
        return 1;
    }
    std::printf("%lld events over %d modules into %s\n", events, Modules, qPrintable(path));
    std::printf("resident memory at     0 events: %ld KiB\n", ResidentKiB());

    std::vector<double> appendMs;
    appendMs.reserve(std::size_t(events));
    QElapsedTimer total;
    total.start();
    for (qint64 n = 0; n < events; ++n) {
        QElapsedTimer clock;
        clock.start();
        const HistoryEvent event = eventNumber(n, store);
        if (store.append(event).isNull()) {
            std::fprintf(stderr, "append %lld failed: %s\n", n, qPrintable(store.status().why));
            return 1;
        }
        appendMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        if ((n + 1) % (events / 4) == 0)
            std::printf("resident memory at %5lld events: %ld KiB\n", n + 1, ResidentKiB());
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::vector<double> sorted = appendMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("append (event and, for one connect in twenty, its snapshot): mean %.3f ms, median "
                "%.3f ms, 99th percentile %.3f ms, slowest %.1f ms (%.1f s in all)\n",
                seconds * 1000.0 / double(events), sorted[sorted.size() / 2],
                sorted[sorted.size() * 99 / 100], sorted.back(), seconds);
    std::printf("file: %.1f MiB (and %.1f MiB of write-ahead log)\n",
                double(QFileInfo(path).size()) / 1048576.0,
                double(QFileInfo(path + QStringLiteral("-wal")).size()) / 1048576.0);

    // A module in the middle of the file, as a History window opens it.
    const QString model = QStringLiteral("VQ7_UT5"), serial = serialOf(Modules / 2);
    qsizetype count = 0;
    double ms = bestOfFive([&] { return store.timeline(model, serial).size(); }, count);
    std::printf("one module's whole timeline (%lld events): %.2f ms\n", qlonglong(count), ms);
    ms = bestOfFive([&] { return store.timeline(model, serial, {{}, {}, 100}).size(); }, count);
    std::printf("its newest %lld events: %.2f ms\n", qlonglong(count), ms);
    ms = bestOfFive(
        [&] {
            return store.timeline(model, serial, {5, HistoryKind::Write, -1}).size();
        },
        count);
    std::printf("its writes to channel 5 (%lld events): %.2f ms\n", qlonglong(count), ms);
    ms = bestOfFive([&] { return store.modules().size(); }, count);
    std::printf("the list of modules (%lld): %.2f ms\n", qlonglong(count), ms);
    std::printf("resident memory at the end: %ld KiB\n", ResidentKiB());
    // What the program does once its window shows: open the file (with its check of the pages).
    QElapsedTimer opening;
    opening.start();
    SqliteHistoryStore again(path);
    std::printf("opening it again, as the program does after its window shows: %.1f ms (%s)\n",
                double(opening.nsecsElapsed()) / 1e6,
                again.status().keeping ? "kept" : qPrintable(again.status().why));
    return 0;
}
