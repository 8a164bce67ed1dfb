// A calibration session as the history keeps it: every field back from its JSON, the results,
// the certificate number and the next due date.

#include "calibration/CalibrationSession.h"
#include "model/Globals.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Builds a session with one zero point and one check point, then tests four things: a JSON round
// trip that loses nothing, pass and fail results, the certificate number and due date taken from
// the session's local day, and refusal of damaged records. Each test takes a fresh copy from
// twoPoints, so a change one test makes to its copy never reaches another.
CalibrationSession twoPoints()
{
    CalibrationSession s;
    s.id = QUuid::fromString(QStringLiteral("6d1f4c1e-3b2a-4c55-9e0f-2a7d3c1b9e01"));
    s.started = QDateTime(QDate(2026, 12, 13), QTime(23, 30), Qt::UTC);
    s.utcOffsetSeconds = 9 * 3600; // Tokyo: already the 14th there
    s.ended = s.started.addSecs(1800);
    s.model = QStringLiteral("VQ7_UT5");
    s.serial = QStringLiteral("A241037");
    s.hardwareVersion = QStringLiteral("V1.10");
    s.firmwareVersion = QStringLiteral("V3.00");
    s.location = QStringLiteral("盤 3 / TT-101");
    s.technician = QStringLiteral("加藤 恵美");
    s.reference = {QStringLiteral("Calibrator 7"), QStringLiteral("C-0042"), QDate(2026, 12, 1)};
    s.ambientC = 23.5;
    s.notes = QStringLiteral("after the cabinet's fan was replaced, \"new\" fan");
    // The key 0 matches the typeCode of both points, and toleranceFor below reads the value back
    // through that key.
    s.tolerances.insert(0, 0.05);
    s.intervalMonths = 6;
    CalibrationPoint zero;
    zero.time = s.started.addSecs(60);
    zero.channel = 9;
    zero.typeCode = 0;
    zero.rangeName = QStringLiteral("-20 to 20V");
    zero.range = *RangeOf(KindUt5, 0);
    zero.tolerancePercent = s.toleranceFor(KindUt5, 0);
    zero.reference = 0.0;
    zero.action = PointAction::Zero;
    zero.settingBefore = QStringLiteral("0.012");
    zero.settingAfter = QStringLiteral("0.000");
    zero.asFound = {0.013, 0.002, 6};
    zero.asLeft = {0.001, 0.002, 6};
    // The check copies the zero point whole: it keeps the channel, range and tolerance, and
    // differs only in action, reference and readings.
    CalibrationPoint check = zero;
    check.action = PointAction::Check;
    check.reference = 10.0;
    // Both readings are 10.03 against a reference of 10.0. That is 30 mV off, so as left still
    // fails.
    check.asFound = check.asLeft = {10.03, 0.004, 6};
    s.points << zero << check;
    return s;
}

} // namespace

class TestCalibrationSession : public QObject
{
    Q_OBJECT
private slots:
    void keptWhole();
    void results();
    void numberAndDueInTheSessionsLocalTime();
    void damagedRecordsRefused_data();
    void damagedRecordsRefused();
};

void TestCalibrationSession::keptWhole()
{
    const CalibrationSession s = twoPoints();
    const QByteArray json = QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact);
    const auto back = CalibrationSession::fromJson(QJsonDocument::fromJson(json).object());
    QVERIFY(back);
    // Serialising the restored session must give the same compact bytes as the first pass. The
    // checks below then look at single fields: non-Latin text, the point list, an optional number
    // and the tolerance map.
    QCOMPARE(QJsonDocument(back->toJson()).toJson(QJsonDocument::Compact), json);
    QCOMPARE(back->technician, s.technician);
    QCOMPARE(back->points.size(), 2);
    QCOMPARE(back->points[1].action, PointAction::Check);
    QCOMPARE(back->ambientC, std::optional<double>(23.5));
    QCOMPARE(back->tolerances.value(0), 0.05);
}

void TestCalibrationSession::results()
{
    CalibrationSession s = twoPoints();
    // 0.05 % of 40 V is 20 mV: the zero left at 1 mV passes, the check 30 mV off fails.
    QVERIFY(s.points[0].pass());
    QVERIFY(!s.points[1].pass());
    QVERIFY(!s.pass());
    // With only the passing zero point left, the session passes.
    s.points.removeLast();
    QVERIFY(s.pass());
    s.points.clear();
    // An empty point list is not a pass.
    QVERIFY(!s.pass());
    // The reference counts as expired on a day after its own date, but not on that date itself.
    QVERIFY(s.reference.expiredOn(QDate(2026, 12, 14)));
    QVERIFY(!s.reference.expiredOn(QDate(2026, 12, 1)));
}

void TestCalibrationSession::numberAndDueInTheSessionsLocalTime()
{
    const CalibrationSession s = twoPoints();
    // The number joins the serial, the local day and the first eight hex digits of the id in upper
    // case. 23:30 UTC plus the 9-hour offset is 08:30 on the 14th, so the 14th is the day used,
    // not the 13th.
    QCOMPARE(s.certificateNumber(), QStringLiteral("A241037-20261214-6D1F4C1E"));
    // Six months (intervalMonths) after the local day, which is the 14th, not the UTC 13th.
    QCOMPARE(s.nextDue(), QDate(2027, 6, 14));
}

void TestCalibrationSession::damagedRecordsRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // An empty string where the id was must be refused.
    QTest::newRow("no id") << "id" << "";
    // A start that does not parse as a time must be refused.
    QTest::newRow("no start") << "started" << "yesterday";
}

void TestCalibrationSession::damagedRecordsRefused()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QJsonObject o = twoPoints().toJson();
    // insert replaces the value that toJson wrote, so only this one field is damaged.
    o.insert(field, value);
    QVERIFY(!CalibrationSession::fromJson(o));
}

QTEST_GUILESS_MAIN(TestCalibrationSession)
#include "tst_calibrationsession.moc"
