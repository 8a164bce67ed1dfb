#pragma once

// Calibration sessions in the module history. A session is an event of its own, stored when it
// starts (its record: who, against which reference, under what conditions) and completed when it
// ends; each point is an event naming the session, stored as it is taken, so that a program
// killed in the middle keeps every point taken. A module's calibration interval is an event too:
// the last one set holds, and the earlier stay.

#include "calibration/CalibrationSession.h"

#include <QList>
#include <QUuid>

#include <optional>

class HistoryStore;

class CalibrationLog
{
public:
    explicit CalibrationLog(HistoryStore &store) : m_store(store) {}

    // False when the history did not take it (the store says why).
    bool Start(const CalibrationSession &session);
    bool AddPoint(const CalibrationSession &session, const CalibrationPoint &point);
    bool End(const CalibrationSession &session);

    // The module's sessions, the newest first, each with its points in the order taken.
    QList<CalibrationSession> Sessions(const QString &model, const QString &serial);
    // One session by its id, or the newest when the id is null.
    std::optional<CalibrationSession> Session(const QString &model, const QString &serial,
                                              const QUuid &id = {});

    bool SetIntervalMonths(const QString &model, const QString &serial, int months);
    // The interval last set; 12 months when none was.
    int IntervalMonths(const QString &model, const QString &serial);

private:
    HistoryStore &m_store;
};
