// The arithmetic of a calibration point: ranges, reading statistics, errors in per cent of span
// and the judgement against the tolerance.

#include "calibration/CalibrationMath.h"
#include "model/Globals.h"

#include <QTest>

class TestCalibrationMath : public QObject
{
    Q_OBJECT
private slots:
    void ranges_data();
    void ranges();
    void stats();
    void errors_data();
    void errors();
};

// Rows give a kind and a type code, whether that pair has a range, and its span and unit. The span
// is the range's width: -20 to 20 V gives 40.
void TestCalibrationMath::ranges_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<double>("span");
    QTest::addColumn<QString>("unit");
    QTest::newRow("UT5 -20 to 20 V") << int(KindUt5) << 0 << true << 40.0 << "V";
    QTest::newRow("UT5 -10 to 10 mV") << int(KindUt5) << 6 << true << 20.0 << "mV";
    QTest::newRow("UT5 K") << int(KindUt5) << 17 << true << 1572.0 << "degC";
    QTest::newRow("UT8 -10 to 10 V") << int(KindUt8) << 0 << true << 20.0 << "V";
    QTest::newRow("UT8 has no -5 to 5 V") << int(KindUt8) << 1 << false << 0.0 << "";
    QTest::newRow("K6 Pt100") << int(KindK6) << 50 << true << 1050.0 << "degC";
    QTest::newRow("K6 0 to 500 ohm in per cent") << int(KindK6) << 65 << true << 100.0 << "%";
    QTest::newRow("L7 has no ranges") << int(KindL7) << 0 << false << 0.0 << "";
}

void TestCalibrationMath::ranges()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(bool, known);
    QFETCH(double, span);
    QFETCH(QString, unit);
    const auto range = RangeOf(kind, code);
    QCOMPARE(range.has_value(), known);
    if (!known)
        return;
    QCOMPARE(range->span(), span);
    QCOMPARE(range->unit, unit);
}

// An empty list gives a count of 0. For the four readings the mean is 10.0, and the spread of
// 0.004 (4000 in millionths) equals the highest reading minus the lowest, 10.002 − 9.998.
void TestCalibrationMath::stats()
{
    const ReadingStats none = StatsOf({});
    QCOMPARE(none.count, 0);
    const ReadingStats s = StatsOf({10.002, 9.998, 10.001, 9.999});
    QCOMPARE(s.count, 4);
    // Rounding to millionths keeps floating-point noise from failing an exact compare.
    QCOMPARE(qRound(s.mean * 1e6), 10000000);
    QCOMPARE(qRound(s.spread * 1e6), 4000);
}

// The error is (reading − reference) / span × 100. For example, 10.02 − 10 = 0.02 V over 40 V
// gives 0.05 %, and 9.9 gives −0.25 %.
void TestCalibrationMath::errors_data()
{
    QTest::addColumn<double>("reading");
    QTest::addColumn<double>("reference");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("pass");
    // The -20 to 20 V range: 40 V of span, 0.1 % of it is 40 mV.
    QTest::newRow("inside") << 10.02 << 10.0 << 0.1 << 0.05 << true;
    // An error of exactly 0.1 % passes, and −0.25 % fails at 0.1 but passes at 0.5. So the size of
    // the error is compared with the tolerance, and the limit itself passes.
    QTest::newRow("exactly on the tolerance") << 10.04 << 10.0 << 0.1 << 0.1 << true;
    QTest::newRow("just outside") << 10.0401 << 10.0 << 0.1 << 0.10025 << false;
    QTest::newRow("below, outside") << 9.9 << 10.0 << 0.1 << -0.25 << false;
    QTest::newRow("a wider tolerance") << 9.9 << 10.0 << 0.5 << -0.25 << true;
}

void TestCalibrationMath::errors()
{
    QFETCH(double, reading);
    QFETCH(double, reference);
    QFETCH(double, tolerance);
    QFETCH(double, percent);
    QFETCH(bool, pass);
    const PointError e = ErrorOf(reading, reference, *RangeOf(KindUt5, 0), tolerance);
    // Both sides are rounded to 1e-5 per cent so that 0.10025 can be compared exactly.
    QCOMPARE(qRound(e.percentOfSpan * 1e5), qRound(percent * 1e5));
    QCOMPARE(e.pass, pass);
}

QTEST_GUILESS_MAIN(TestCalibrationMath)
#include "tst_calibrationmath.moc"
