// What tarvik-cli costs beyond the line: `backup` and `identify` of a UT5 module served by
// `tarvik-sim --pace`, each run as a script runs it (a new process every time), against a plain
// blocking client sending the same commands on the same simulated line (targets: backup within
// 2 % of the plain client; identify at most 0.3 s beyond its exchanges).
//
// The commands of each run are taken from the simulator's transcript, so the plain client makes
// exactly the exchanges the program made. Runs alternate with the plain client's, and the median
// and the best of the rounds are printed.
//
//   build/bench/tarvik-bench-cli [rounds]

#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString cliPath()
{
    const QString given = qEnvironmentVariable("TARVIK_CLI");
    if (!given.isEmpty())
        return given;
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../cli/tarvik-cli"))
        .canonicalFilePath();
}

// What the simulator saw since `offset` bytes of its transcript: the commands, and the span from
// the first command to the last on the simulator's clock (each line is stamped as its command
// arrives, so the span leaves out the last reply, whoever waits for it).
struct Seen
{
    QList<QByteArray> commands;
    double span = 0;
};

Seen seenSince(const QString &transcript, qint64 &offset)
{
    QFile file(transcript);
    Seen seen;
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return seen;
    const QByteArray text = file.readAll();
    offset += text.size();
    int first = -1, last = -1;
    for (const QByteArray &line : text.split('\n')) {
        // "14:22:05.123  > I90  < D...<CR>"
        const qsizetype from = line.indexOf("  > ");
        const qsizetype to = line.indexOf("  < ");
        if (from < 0 || to < from)
            continue;
        QByteArray command = line.mid(from + 4, to - from - 4);
        command.replace("<CR>", "\r");
        seen.commands << command + '\r';
        const QTime at =
            QTime::fromString(QString::fromLatin1(line.left(12)), QStringLiteral("HH:mm:ss.zzz"));
        if (at.isValid()) {
            if (first < 0)
                first = at.msecsSinceStartOfDay();
            last = at.msecsSinceStartOfDay();
        }
    }
    if (first >= 0)
        seen.span = double(last - first) / 1000.0;
    return seen;
}

struct Round
{
    double program = 0;     // the whole command, start to exit
    double plain = 0;       // the plain client, the same exchanges
    double programSpan = 0; // the program's exchanges on the simulator's clock
    double plainSpan = 0;   // the plain client's the same way
    int exchanges = 0;
    int status = -1;
};

Round runOnce(const QStringList &arguments, const QByteArray &device, const QString &transcript,
              qint64 &offset)
{
    Round round;
    seenSince(transcript, offset); // whatever came before
    QProcess process;
    QElapsedTimer wall;
    wall.start();
    process.start(cliPath(), arguments);
    process.waitForFinished(120000);
    round.program = double(wall.nsecsElapsed()) / 1e9;
    round.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // The transcript line of the last exchange may still be on its way.
    QThread::msleep(100);
    const Seen program = seenSince(transcript, offset);
    round.exchanges = int(program.commands.size());
    round.programSpan = program.span;
    round.plain = PlainClientSeconds(device, program.commands);
    QThread::msleep(100);
    round.plainSpan = seenSince(transcript, offset).span;
    return round;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char *what, const std::vector<Round> &rounds, bool asShare)
{
    std::vector<double> program, plain, beyond, ratio, spanRatio;
    for (const Round &r : rounds) {
        program.push_back(r.program);
        plain.push_back(r.plain);
        beyond.push_back(r.program - r.plain);
        ratio.push_back(r.program / r.plain);
        spanRatio.push_back(r.programSpan / r.plainSpan);
    }
    std::printf("%-8s %d exchanges; program %.3f s (best %.3f), plain client %.3f s (best %.3f); "
                "beyond the exchanges %.0f ms (best %.0f ms)",
                what, rounds.front().exchanges, median(program),
                *std::min_element(program.begin(), program.end()), median(plain),
                *std::min_element(plain.begin(), plain.end()), 1000 * median(beyond),
                1000 * *std::min_element(beyond.begin(), beyond.end()));
    if (asShare)
        std::printf("\n         whole command / plain %.4f (best %.4f); its exchanges / the plain "
                    "client's on the simulator's clock %.4f (best %.4f) (target: at most 1.02)\n",
                    median(ratio), *std::min_element(ratio.begin(), ratio.end()), median(spanRatio),
                    *std::min_element(spanRatio.begin(), spanRatio.end()));
    else
        std::printf(" (target: under 300 ms)\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (cliPath().isEmpty()) {
        std::fprintf(stderr, "tarvik-cli not found beside the benchmark (TARVIK_CLI)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString transcript = dir.filePath(QStringLiteral("transcript.txt"));
    Simulator sim;
    if (!sim.start(QStringLiteral("VQ7_UT5"), true, {QStringLiteral("--transcript"), transcript})) {
        std::fprintf(stderr, "cannot start the simulator (%s)\n", qPrintable(SimulatorPath()));
        return 1;
    }
    const QByteArray device = qgetenv("TARVIK_COM1");
    const QString port = QString::fromLocal8Bit(device);
    qint64 offset = 0;

    std::vector<Round> backups, identifies;
    for (int i = 0; i < rounds; ++i) {
        const QString file = dir.filePath(QStringLiteral("ut5.vq7"));
        const Round b = runOnce({QStringLiteral("backup"), QStringLiteral("--port"), port, file},
                                device, transcript, offset);
        const Round id = runOnce({QStringLiteral("identify"), QStringLiteral("--port"), port},
                                 device, transcript, offset);
        if (b.status != 0 || id.status != 0 || b.plain <= 0 || id.plain <= 0) {
            std::fprintf(stderr, "a run failed (backup %d, identify %d)\n", b.status, id.status);
            return 1;
        }
        backups.push_back(b);
        identifies.push_back(id);
    }
    std::printf("tarvik-cli against a UT5 on a paced 9600-baud line, %d rounds, a new process "
                "each run\n",
                rounds);
    report("backup", backups, true);
    report("identify", identifies, false);
    return 0;
}
