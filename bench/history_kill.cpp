// Whether the module history survives the program being killed while it records.
//
// A child process records writes as the program does (each write's intent stored before the
// module would hear of it, its outcome after; one connect in ten with a configuration snapshot),
// printing a line after each call that returned; the parent kills it (SIGKILL) at a random moment
// during its first 200 writes and opens the file. Repeated many times on the same file, it prints
// how often the file opened, kept every write whose intent had returned (the one under way may be
// there too, as "outcome unknown"), and was never set aside as damaged (target: every time).
//
//   build/bench/tarvik-bench-history-kill [kills] [folder]

#include "history/SqliteHistoryStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

const QString Model = QStringLiteral("VQ7_UT5");

// The child: records 200 writes for the serial number, then waits to be killed.
int child(const QString &path, const QString &serial)
{
    SqliteHistoryStore store(path);
    if (!store.status().keeping) {
        std::fprintf(stderr, "%s\n", qPrintable(store.status().why));
        return 1;
    }
    for (int n = 1; n <= 200; ++n) {
        if (n % 10 == 1) {
            HistoryEvent connect = NewHistoryEvent(HistoryKind::Connect, Model, serial);
            connect.snapshotAfter = store.putSnapshot(
                QStringLiteral("configuration %1 of %2\r\n").arg(n).arg(serial).repeated(40));
            connect.outcome = HistoryOutcome::Confirmed;
            store.append(connect);
        }
        HistoryEvent write = NewHistoryEvent(HistoryKind::Write, Model, serial);
        write.channel = 1 + n % 16;
        write.setting = QStringLiteral("Input type");
        write.oldValue = QString::number(n - 1);
        write.newValue = QString::number(n);
        const QUuid id = store.append(write);
        if (id.isNull())
            return 1;
        std::printf("intent %d\n", n);
        std::fflush(stdout);
        store.complete(id, HistoryOutcome::Confirmed, write.newValue.value_or(QString()));
    }
    std::printf("done\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

int lastIntent(const QByteArray &output)
{
    int n = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("intent "))
            n = line.mid(7).toInt();
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int kills = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    QTemporaryDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) + QStringLiteral("/kXXXXXX")
                                  : QStringLiteral("tarvik-history-kill-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);

    int opened = 0, allKept = 0, underWayKept = 0, setAside = 0, pendingSeen = 0;
    qint64 intents = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const QString serial = QStringLiteral("K%1").arg(kill);
        QProcess process;
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), path, serial});
        if (!process.waitForStarted(10000)) {
            std::fprintf(stderr, "the child did not start\n");
            return 1;
        }
        // Killed somewhere in its 200 writes: after the store has opened, at a random moment.
        QByteArray output;
        while (!output.contains("intent ") && process.waitForReadyRead(10000))
            output += process.readAllStandardOutput();
        QThread::usleep(random.bounded(300000u));
        process.kill();
        process.waitForFinished(10000);
        output += process.readAllStandardOutput();
        const int returned = lastIntent(output);
        intents += returned;

        SqliteHistoryStore store(path);
        if (!store.status().keeping)
            continue;
        ++opened;
        if (!store.setAsidePath().isEmpty())
            ++setAside;
        int writes = 0;
        for (const HistoryEvent &e : store.timeline(Model, serial)) {
            if (e.kind == HistoryKind::Write) {
                ++writes;
                pendingSeen += e.outcome == HistoryOutcome::Pending ? 1 : 0;
            }
        }
        if (writes >= returned && writes <= returned + 1)
            ++allKept;
        if (writes == returned + 1)
            ++underWayKept;
    }
    std::printf("%d kills (seed %u) during 200 recorded writes each, %lld intents returned\n",
                kills, seed, intents);
    std::printf("file opened %d times, every returned write kept %d times (target: %d), "
                "damaged and set aside %d times (target: 0)\n",
                opened, allKept, kills, setAside);
    std::printf("the write under way kept too %d times; writes left \"outcome unknown\": %d\n",
                underWayKept, pendingSeen);
    return opened == kills && allKept == kills && setAside == 0 ? 0 : 1;
}
