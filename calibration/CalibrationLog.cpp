/*
 * Stores calibration sessions, their points and interval settings as events in the history store,
 * and rebuilds sessions from them. A session event carries the header without points, each point
 * event names its session as parent, and End completes the session event with the final header.
 * Sessions joins the two timelines by that parent id.
 */
#include "calibration/CalibrationLog.h"

#include "history/HistoryStore.h"

#include <QHash>
#include <QJsonDocument>

#include <algorithm>

namespace {

// The session's own record: everything but the points, which are events of their own.
QString headerText(const CalibrationSession &session)
{
    // Points are left out because each is its own event; Sessions fills them in from the point
    // events.
    QJsonObject header = session.toJson();
    header.remove(QStringLiteral("points"));
    return QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact));
}

QJsonObject objectOf(const QString &text)
{
    // Text that is not a JSON object yields an empty object, which the readers below reject, so
    // the record is skipped.
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

bool CalibrationLog::Start(const CalibrationSession &session)
{
    HistoryEvent event = NewHistoryEvent(HistoryKind::Session, session.model, session.serial);
    event.id = session.id;
    event.setting = session.technician;
    event.detail = headerText(session);
    return !m_store.append(event).isNull();
}

bool CalibrationLog::AddPoint(const CalibrationSession &session, const CalibrationPoint &point)
{
    HistoryEvent event = NewHistoryEvent(HistoryKind::Point, session.model, session.serial);
    event.parent = session.id;
    event.channel = point.channel;
    event.setting = point.rangeName;
    event.oldValue = point.settingBefore;
    event.newValue = point.settingAfter;
    event.outcome = HistoryOutcome::Confirmed;
    event.detail = QString::fromUtf8(
        QJsonDocument(CalibrationPointJson(point)).toJson(QJsonDocument::Compact));
    return !m_store.append(event).isNull();
}

bool CalibrationLog::End(const CalibrationSession &session)
{
    // The header is built again here, so the completed record carries the session as the caller
    // holds it at the end, not as it was at Start.
    return m_store.complete(session.id, HistoryOutcome::Confirmed, headerText(session));
}

QList<CalibrationSession> CalibrationLog::Sessions(const QString &model, const QString &serial)
{
    // The points of every session, oldest first.
    QHash<QUuid, QList<CalibrationPoint>> points;
    QList<HistoryEvent> pointEvents =
        m_store.timeline(model, serial, {std::nullopt, HistoryKind::Point, -1});
    // Reversed so each session's list is built oldest first; a point whose session event is
    // missing or unreadable is never attached.
    std::reverse(pointEvents.begin(), pointEvents.end());
    for (const HistoryEvent &e : pointEvents) {
        if (const auto point = CalibrationPointFromJson(objectOf(e.detail)))
            points[e.parent] << *point;
    }
    QList<CalibrationSession> sessions;
    for (const HistoryEvent &e : m_store.timeline(model, serial,
                                                  {std::nullopt, HistoryKind::Session, -1})) {
        auto session = CalibrationSession::fromJson(objectOf(e.detail));
        if (!session)
            continue;
        session->points = points.value(session->id);
        sessions << *session;
    }
    return sessions;
}

std::optional<CalibrationSession> CalibrationLog::Session(const QString &model,
                                                          const QString &serial, const QUuid &id)
{
    for (const CalibrationSession &s : Sessions(model, serial)) {
        // Sessions is rebuilt in full on each call; with a null id the first session, the newest,
        // is returned.
        if (id.isNull() || s.id == id)
            return s;
    }
    return std::nullopt;
}

bool CalibrationLog::SetIntervalMonths(const QString &model, const QString &serial, int months)
{
    HistoryEvent event = NewHistoryEvent(HistoryKind::Interval, model, serial);
    // The old value is the interval in force, so 12 when none was set before.
    event.oldValue = QString::number(IntervalMonths(model, serial));
    event.newValue = QString::number(months);
    event.outcome = HistoryOutcome::Confirmed;
    return !m_store.append(event).isNull();
}

int CalibrationLog::IntervalMonths(const QString &model, const QString &serial)
{
    const QList<HistoryEvent> set =
        m_store.timeline(model, serial, {std::nullopt, HistoryKind::Interval, 1});
    bool ok = false;
    // The limit of 1 takes only the newest interval event; a missing or non-numeric value, or zero
    // or less, falls back to 12, so setting 0 reads back as 12.
    const int months = set.isEmpty() ? 0 : set.first().newValue.value_or(QString()).toInt(&ok);
    return ok && months > 0 ? months : 12;
}
