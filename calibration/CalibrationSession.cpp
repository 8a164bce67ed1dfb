/*
 * Converts calibration points and sessions to and from JSON objects and derives a session's
 * results from its points. Times are kept as UTC ISO text with milliseconds, actions by the names
 * in one table, and reading statistics as nested objects. Reading fills missing numbers and text
 * with zero or empty, but rejects a point with an unknown action, and a session without id or
 * start time or with any such point.
 */
#include "calibration/CalibrationSession.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace {

// These names are what gets stored, so renaming one makes earlier records that use it unreadable;
// the same table serves both directions.
const std::array<std::pair<PointAction, const char *>, 7> ActionNames{{
    {PointAction::Check, "check"},
    {PointAction::Zero, "zero"},
    {PointAction::Span, "span"},
    {PointAction::Reset, "reset"},
    {PointAction::Percent0, "0%"},
    {PointAction::Percent100, "100%"},
    {PointAction::LineResistance, "line resistance"},
}};

QJsonObject statsJson(const ReadingStats &s)
{
    return {{QStringLiteral("mean"), s.mean},
            {QStringLiteral("spread"), s.spread},
            {QStringLiteral("count"), s.count}};
}

ReadingStats statsFrom(const QJsonObject &o)
{
    // A missing key reads as zero, so an absent block gives a count of 0.
    return {o.value(QStringLiteral("mean")).toDouble(), o.value(QStringLiteral("spread")).toDouble(),
            o.value(QStringLiteral("count")).toInt()};
}

QString timeText(const QDateTime &time)
{
    // An invalid time is written as an empty string, which timeFrom reads back as invalid; this is
    // how a running session's missing end is kept.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeFrom(const QJsonValue &value)
{
    QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    // Brought to UTC, matching how the structures hold their times.
    return time.isValid() ? time.toUTC() : QDateTime();
}

} // namespace

QString PointActionName(PointAction action)
{
    for (const auto &[a, name] : ActionNames) {
        if (a == action)
            return QString::fromLatin1(name);
    }
    // Fallback for a value outside the table.
    return QStringLiteral("check");
}

std::optional<PointAction> PointActionFromName(const QString &name)
{
    for (const auto &[action, text] : ActionNames) {
        // The match is exact and case-sensitive; an unknown name yields nullopt, which makes the
        // whole point unreadable.
        if (name == QLatin1String(text))
            return action;
    }
    return std::nullopt;
}

QJsonObject CalibrationPointJson(const CalibrationPoint &p)
{
    // The range is flattened into low, high and unit; only the type code is stored, not the kind.
    return QJsonObject{
            {QStringLiteral("time"), timeText(p.time)},
            {QStringLiteral("channel"), p.channel},
            {QStringLiteral("typeCode"), p.typeCode},
            {QStringLiteral("range"), p.rangeName},
            {QStringLiteral("low"), p.range.low},
            {QStringLiteral("high"), p.range.high},
            {QStringLiteral("unit"), p.range.unit},
            {QStringLiteral("tolerance"), p.tolerancePercent},
            {QStringLiteral("reference"), p.reference},
            {QStringLiteral("action"), PointActionName(p.action)},
            {QStringLiteral("settingBefore"), p.settingBefore},
            {QStringLiteral("settingAfter"), p.settingAfter},
            {QStringLiteral("asFound"), statsJson(p.asFound)},
            {QStringLiteral("asLeft"), statsJson(p.asLeft)},
        };
}

std::optional<CalibrationPoint> CalibrationPointFromJson(const QJsonObject &p)
{
    CalibrationPoint point;
    point.time = timeFrom(p.value(QStringLiteral("time")));
    point.channel = p.value(QStringLiteral("channel")).toInt();
    point.typeCode = p.value(QStringLiteral("typeCode")).toInt();
    point.rangeName = p.value(QStringLiteral("range")).toString();
    point.range = {p.value(QStringLiteral("low")).toDouble(), p.value(QStringLiteral("high")).toDouble(),
                   p.value(QStringLiteral("unit")).toString()};
    point.tolerancePercent = p.value(QStringLiteral("tolerance")).toDouble();
    point.reference = p.value(QStringLiteral("reference")).toDouble();
    const auto action = PointActionFromName(p.value(QStringLiteral("action")).toString());
    // The action is the only field checked here; any other missing field reads as zero or empty.
    if (!action)
        return std::nullopt;
    point.action = *action;
    point.settingBefore = p.value(QStringLiteral("settingBefore")).toString();
    point.settingAfter = p.value(QStringLiteral("settingAfter")).toString();
    point.asFound = statsFrom(p.value(QStringLiteral("asFound")).toObject());
    point.asLeft = statsFrom(p.value(QStringLiteral("asLeft")).toObject());
    return point;
}

PointError CalibrationPoint::foundError() const
{
    // Both errors use the same reference, range and tolerance and differ only in the mean: a mean
    // of 0.012 against 0 on the -5 to 5 V range is 0.12 % of span, which fails 0.1 %.
    return ErrorOf(asFound.mean, reference, range, tolerancePercent);
}

PointError CalibrationPoint::leftError() const
{
    return ErrorOf(asLeft.mean, reference, range, tolerancePercent);
}

double CalibrationSession::toleranceFor(int kind, int typeCode) const
{
    // Overrides are keyed by type code alone, so one applies to that code whatever the kind;
    // without one, the kind's default is used.
    return tolerances.value(typeCode, DefaultTolerancePercent(kind, typeCode));
}

bool CalibrationSession::pass() const
{
    // An empty session does not pass even though no point failed.
    if (points.isEmpty())
        return false;
    for (const CalibrationPoint &p : points) {
        if (!p.pass())
            return false;
    }
    return true;
}

QString CalibrationSession::certificateNumber() const
{
    // The date is the local day at the session's own offset: a start at 23:30 UTC with an offset
    // of 32400 s falls on the next day.
    const QDate day = started.toOffsetFromUtc(utcOffsetSeconds).date();
    // For serial A1 and an id beginning 1a2b3c4d this gives A1, the yyyyMMdd date, then 1A2B3C4D,
    // joined by hyphens.
    return QStringLiteral("%1-%2-%3")
        .arg(serial, day.toString(QStringLiteral("yyyyMMdd")),
             id.toString(QUuid::WithoutBraces).left(8).toUpper());
}

QDate CalibrationSession::nextDue() const
{
    // A running session counts from its start. QDate::addMonths moves to the month's last day when
    // the day does not exist, so 31 January plus one month gives the end of February.
    const QDateTime end = ended.isValid() ? ended : started;
    return end.toOffsetFromUtc(utcOffsetSeconds).date().addMonths(intervalMonths);
}

QJsonObject CalibrationSession::toJson() const
{
    QJsonArray pointArray;
    for (const CalibrationPoint &p : points)
        pointArray.append(CalibrationPointJson(p));
    QJsonObject tolerancesObject;
    // JSON object keys are strings, so type codes are written as decimal text and read back with
    // toInt.
    for (auto it = tolerances.begin(); it != tolerances.end(); ++it)
        tolerancesObject.insert(QString::number(it.key()), it.value());
    QJsonObject o{
        {QStringLiteral("id"), id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("started"), timeText(started)},
        {QStringLiteral("utcOffset"), utcOffsetSeconds},
        {QStringLiteral("ended"), timeText(ended)},
        {QStringLiteral("model"), model},
        {QStringLiteral("serial"), serial},
        {QStringLiteral("hardware"), hardwareVersion},
        {QStringLiteral("firmware"), firmwareVersion},
        {QStringLiteral("location"), location},
        {QStringLiteral("technician"), technician},
        {QStringLiteral("referenceName"), reference.name},
        {QStringLiteral("referenceSerial"), reference.serial},
        {QStringLiteral("referenceDue"), reference.calibrationDue.toString(Qt::ISODate)},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("tolerances"), tolerancesObject},
        {QStringLiteral("intervalMonths"), intervalMonths},
        {QStringLiteral("points"), pointArray},
    };
    // Ambient is written only when measured, so reading back tells an unmeasured session from one
    // at 0 °C.
    if (ambientC)
        o.insert(QStringLiteral("ambient"), *ambientC);
    return o;
}

std::optional<CalibrationSession> CalibrationSession::fromJson(const QJsonObject &o)
{
    CalibrationSession s;
    s.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
    s.started = timeFrom(o.value(QStringLiteral("started")));
    // The id and start time are the only fields whose absence marks a session as damaged.
    if (s.id.isNull() || !s.started.isValid())
        return std::nullopt;
    s.utcOffsetSeconds = o.value(QStringLiteral("utcOffset")).toInt();
    s.ended = timeFrom(o.value(QStringLiteral("ended")));
    s.model = o.value(QStringLiteral("model")).toString();
    s.serial = o.value(QStringLiteral("serial")).toString();
    s.hardwareVersion = o.value(QStringLiteral("hardware")).toString();
    s.firmwareVersion = o.value(QStringLiteral("firmware")).toString();
    s.location = o.value(QStringLiteral("location")).toString();
    s.technician = o.value(QStringLiteral("technician")).toString();
    s.reference.name = o.value(QStringLiteral("referenceName")).toString();
    s.reference.serial = o.value(QStringLiteral("referenceSerial")).toString();
    s.reference.calibrationDue =
        QDate::fromString(o.value(QStringLiteral("referenceDue")).toString(), Qt::ISODate);
    if (o.contains(QStringLiteral("ambient")))
        s.ambientC = o.value(QStringLiteral("ambient")).toDouble();
    s.notes = o.value(QStringLiteral("notes")).toString();
    const QJsonObject tolerancesObject = o.value(QStringLiteral("tolerances")).toObject();
    for (auto it = tolerancesObject.begin(); it != tolerancesObject.end(); ++it)
        s.tolerances.insert(it.key().toInt(), it.value().toDouble());
    // A missing or non-numeric interval falls back to 12.
    s.intervalMonths = o.value(QStringLiteral("intervalMonths")).toInt(12);
    for (const QJsonValue &v : o.value(QStringLiteral("points")).toArray()) {
        const auto point = CalibrationPointFromJson(v.toObject());
        // One damaged point rejects the whole session; the log's stored headers carry no points,
        // so for them this loop adds nothing.
        if (!point)
            return std::nullopt;
        s.points << *point;
    }
    return s;
}
