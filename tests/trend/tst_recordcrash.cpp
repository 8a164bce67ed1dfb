// A recording killed at random moments: a child program records the monitored values of a
// simulated module and is killed outright (SIGKILL); every file it leaves must be valid CSV of whole
// rows, holding every row the writer had confirmed and no row that was never handed over.

#include "tests/trend/Rfc4180.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The last number the child printed after `word` ("handing 12" gives 12); -1 when none.
qint64 lastNumber(const QByteArray &output, const QByteArray &word)
{
    qint64 number = -1;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(word + ' '))
            number = line.mid(word.size() + 1).toLongLong();
    }
    return number;
}

} // namespace

class TestRecordCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedAtRandomMomentsLeavesWholeRows_data();
    void killedAtRandomMomentsLeavesWholeRows();
};

void TestRecordCrash::killedAtRandomMomentsLeavesWholeRows_data()
{
    QTest::addColumn<int>("replyDelayMs");
    QTest::addColumn<int>("kills");
    // Hundreds of sweeps a second: many writes for a kill to fall into.
    QTest::newRow("fast sweeps") << 0 << 10;
    // A sweep every few tenths of a second, nearer a module on its line.
    QTest::newRow("slower sweeps") << 2 << 5;
}

void TestRecordCrash::killedAtRandomMomentsLeavesWholeRows()
{
    QFETCH(int, replyDelayMs);
    QFETCH(int, kills);
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("kill moments from seed %u", seed);
    QTemporaryDir dir;
    static const QRegularExpression time(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)"));

    qint64 rowsChecked = 0, rowsLost = 0, mostLostAtOnce = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const QString path = dir.filePath(QStringLiteral("killed-%1.csv").arg(kill));
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QStringLiteral(TARVIK_RECORD_CHILD), {path, QString::number(replyDelayMs)});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        // Killed at a random moment once rows flow: within the next 0 to 1.5 s.
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT(
            lastNumber(output += child.readAllStandardOutput(), "written") >= 1, 30000);
        QTest::qWait(int(random.bounded(1500u)));
        child.kill(); // SIGKILL; TerminateProcess on Windows
        QVERIFY(child.waitForFinished(10000));
        output += child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const CsvText csv = ParseRfc4180(file.readAll());
        QVERIFY2(csv.error.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(path, csv.error)));
        QVERIFY(csv.records.size() >= 4);
        QCOMPARE(csv.records[3].value(0), QStringLiteral("Time"));
        const qint64 rows = csv.records.size() - 4;
        for (qsizetype i = 4; i < csv.records.size(); ++i) {
            const QStringList &row = csv.records[i];
            QCOMPARE(row.size(), 17);
            QVERIFY2(time.match(row[0]).hasMatch(), qPrintable(row[0]));
            for (qsizetype f = 1; f < row.size(); ++f) {
                bool number = false;
                row[f].toDouble(&number);
                QVERIFY2(number, qPrintable(row.join(',')));
            }
        }
        const qint64 handed = lastNumber(output, "handing");
        const qint64 confirmed = lastNumber(output, "written");
        QVERIFY2(rows >= confirmed,
                 qPrintable(QStringLiteral("%1 rows, %2 confirmed").arg(rows).arg(confirmed)));
        QVERIFY2(rows <= handed,
                 qPrintable(QStringLiteral("%1 rows, %2 handed").arg(rows).arg(handed)));
        rowsChecked += rows;
        rowsLost += handed - rows;
        mostLostAtOnce = std::max(mostLostAtOnce, handed - rows);
    }
    qInfo(
        "%d kills: %lld rows checked, all whole; %lld rows lost (handed over but not in the file), "
        "at most %lld at one kill",
        kills, rowsChecked, rowsLost, mostLostAtOnce);
}

QTEST_MAIN(TestRecordCrash)
#include "tst_recordcrash.moc"
