// Calibration sessions kept in the module history: points stored as they are taken, a session
// read back whole (also one that never ended), the certificate made again from the history the
// same as the one made at the end, and the calibration interval's last setting.

#include "calibration/CalibrationLog.h"
#include "calibration/Certificate.h"
#include "history/SqliteHistoryStore.h"
#include "model/Globals.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Model = QStringLiteral("VQ7_UT5");
const QString Serial = QStringLiteral("A241037");

// Every session gets a fresh id but the same model and serial, so the log files them all under one
// module; the minute sets the start time, which orders them.
CalibrationSession newSession(int minute)
{
    CalibrationSession s;
    s.id = QUuid::createUuid();
    s.started = QDateTime(QDate(2026, 12, 13), QTime(9, minute), Qt::UTC);
    s.model = Model;
    s.serial = Serial;
    s.technician = QStringLiteral("Emi Kato");
    s.reference = {QStringLiteral("Calibrator 7"), QStringLiteral("C-0042"), QDate(2027, 3, 1)};
    return s;
}

// The time's minute is the channel number. The action is Check when the as-found value equals the
// as-left value, and Span otherwise.
CalibrationPoint point(int channel, double reference, double found, double left)
{
    CalibrationPoint p;
    p.time = QDateTime(QDate(2026, 12, 13), QTime(10, channel), Qt::UTC);
    p.channel = channel;
    p.typeCode = 0;
    p.rangeName = QStringLiteral("-20 to 20V");
    // Dereferenced without a check; the math test shows that this kind with code 0 has a range,
    // -20 to 20 V.
    p.range = *RangeOf(KindUt5, 0);
    p.tolerancePercent = 0.1;
    p.reference = reference;
    p.action = found == left ? PointAction::Check : PointAction::Span;
    p.asFound = {found, 0.002, 6};
    p.asLeft = {left, 0.002, 6};
    return p;
}

} // namespace

class TestCalibrationLog : public QObject
{
    Q_OBJECT
private slots:
    void sessionsReadBackWhole();
    void certificateFromTheHistoryIsTheSame();
    void intervalLastSetHolds();
};

void TestCalibrationLog::sessionsReadBackWhole()
{
    // The temporary folder and the file inside it are removed when the test returns.
    QTemporaryDir folder;
    SqliteHistoryStore store(folder.filePath(QStringLiteral("history.sqlite")));
    CalibrationLog log(store);
    CalibrationSession first = newSession(0);
    QVERIFY(log.Start(first));
    for (const CalibrationPoint &p : {point(1, 10, 10.05, 10.001), point(2, 0, 0.01, 0.01)}) {
        first.points << p;
        QVERIFY(log.AddPoint(first, p));
    }
    first.ended = first.started.addSecs(600);
    QVERIFY(log.End(first));
    // A second session the program never ended (killed): its point is kept all the same.
    CalibrationSession second = newSession(30);
    QVERIFY(log.Start(second));
    second.points << point(3, 5, 5.2, 5.0);
    QVERIFY(log.AddPoint(second, second.points.first()));

    // A second store on the same file reads what is on disk, so the unended session's point must
    // have been stored when AddPoint was called, not at End.
    SqliteHistoryStore again(folder.filePath(QStringLiteral("history.sqlite")));
    CalibrationLog reader(again);
    const QList<CalibrationSession> sessions = reader.Sessions(Model, Serial);
    QCOMPARE(sessions.size(), 2);
    // Sessions come back newest first: the one started at 9:30 comes before the one at 9:00.
    // Session with no id returns that newest one.
    QCOMPARE(sessions[0].id, second.id);
    QVERIFY(!sessions[0].ended.isValid());
    QCOMPARE(sessions[0].points.size(), 1);
    // Comparing the JSON checks that the ended session comes back with every field and both
    // points.
    QCOMPARE(sessions[1].toJson(), first.toJson());
    QCOMPARE(reader.Session(Model, Serial)->id, second.id);
    QCOMPARE(reader.Session(Model, Serial, first.id)->points.size(), 2);
    // An unknown id, or a model with no history, gives an empty result instead of some other
    // session.
    QVERIFY(!reader.Session(Model, Serial, QUuid::createUuid()));
    QVERIFY(!reader.Session(QStringLiteral("VQ7_K6"), Serial));
}

void TestCalibrationLog::certificateFromTheHistoryIsTheSame()
{
    QTemporaryDir folder;
    SqliteHistoryStore store(folder.filePath(QStringLiteral("history.sqlite")));
    CalibrationLog log(store);
    CalibrationSession s = newSession(0);
    // The non-ASCII location and the ambient temperature make both certificates depend on fields
    // beyond the points.
    s.location = QStringLiteral("盤 3, TT-101");
    s.ambientC = 22.5;
    QVERIFY(log.Start(s));
    s.points << point(1, 10, 10.05, 10.001) << point(1, -10, -10.02, -10.02);
    for (const CalibrationPoint &p : s.points)
        QVERIFY(log.AddPoint(s, p));
    s.ended = s.started.addSecs(900);
    QVERIFY(log.End(s));
    const auto kept = log.Session(Model, Serial);
    QVERIFY(kept);
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Japanese}) {
        QCOMPARE(CertificateCsv(*kept, language), CertificateCsv(s, language));
        QCOMPARE(CertificateHtml(*kept, language), CertificateHtml(s, language));
    }
}

// Before any setting the interval is 12 months.
void TestCalibrationLog::intervalLastSetHolds()
{
    QTemporaryDir folder;
    SqliteHistoryStore store(folder.filePath(QStringLiteral("history.sqlite")));
    CalibrationLog log(store);
    QCOMPARE(log.IntervalMonths(Model, Serial), 12);
    QVERIFY(log.SetIntervalMonths(Model, Serial, 6));
    QVERIFY(log.SetIntervalMonths(Model, Serial, 24));
    QCOMPARE(log.IntervalMonths(Model, Serial), 24);
    // Each SetIntervalMonths call records an Interval event whose old value is the interval it
    // replaced. The timeline lists newest first, so the 24 setting, old value 6, comes before the
    // 6 setting, old value 12.
    const QList<HistoryEvent> set = store.timeline(Model, Serial, {std::nullopt, HistoryKind::Interval, -1});
    QCOMPARE(set.size(), 2);
    QCOMPARE(set[0].oldValue.value_or(QString()), QStringLiteral("6"));
    QCOMPARE(set[1].oldValue.value_or(QString()), QStringLiteral("12"));
}

QTEST_MAIN(TestCalibrationLog)
#include "tst_calibrationlog.moc"
