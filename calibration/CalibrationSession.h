#pragma once

// A calibration session: who calibrated which module against which reference, under what
// conditions and to which tolerance, and each point taken while adjusting (or checking) a channel:
// the reference value applied, the reading as found, the adjustment written, the reading as left,
// each error and its result. Sessions and points are kept in the module history as events; a
// certificate is made from a session alone, so that the one made again from the history holds the
// same content.

#include "calibration/CalibrationMath.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// The instrument the engineer applies the reference values with.
struct CalibrationReference
{
    QString name;
    QString serial;
    QDate calibrationDue; // its own calibration's due date
    // Its calibration has run out on `day`: the session goes on and the certificate says so.
    bool expiredOn(const QDate &day) const { return calibrationDue.isValid() && calibrationDue < day; }
};

// What a point's adjustment did; Check writes nothing (as found is as left).
enum class PointAction
{
    Check,
    Zero,
    Span,
    Reset,
    Percent0,
    Percent100,
    LineResistance,
};
QString PointActionName(PointAction action); // as kept: "check", "zero", ...
std::optional<PointAction> PointActionFromName(const QString &name);

struct CalibrationPoint
{
    QDateTime time; // UTC
    int channel = 0;
    int typeCode = 0;
    QString rangeName; // as the type editor names it
    RangeSpan range;
    double tolerancePercent = 0;
    double reference = 0; // in the range's unit
    PointAction action = PointAction::Check;
    QString settingBefore; // the offset, coefficient or line resistance as the window showed it
    QString settingAfter;
    ReadingStats asFound;
    ReadingStats asLeft;

    PointError foundError() const;
    PointError leftError() const;
    bool pass() const { return leftError().pass; }
};

// A point as kept on its own (a history event's record); nullopt for a damaged record.
QJsonObject CalibrationPointJson(const CalibrationPoint &point);
std::optional<CalibrationPoint> CalibrationPointFromJson(const QJsonObject &object);

struct CalibrationSession
{
    QUuid id;
    QDateTime started; // UTC
    int utcOffsetSeconds = 0;
    QDateTime ended;   // invalid while it runs
    // The module.
    QString model, serial, hardwareVersion, firmwareVersion, location;
    // Who and with what.
    QString technician;
    CalibrationReference reference;
    std::optional<double> ambientC;
    QString notes;
    // Tolerances in per cent of span by type code, where the engineer changed the default.
    QMap<int, double> tolerances;
    int intervalMonths = 12;
    QList<CalibrationPoint> points;

    double toleranceFor(int kind, int typeCode) const;
    // Every point passed as left; false for a session without points.
    bool pass() const;
    // The number printed on the certificate: serial, date and the start of the session's id.
    QString certificateNumber() const;
    QDate nextDue() const;

    QJsonObject toJson() const;
    static std::optional<CalibrationSession> fromJson(const QJsonObject &object);
};
