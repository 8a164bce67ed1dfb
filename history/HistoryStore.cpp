/*
 * Store behaviour that back ends share unless they replace it: a location tag as its own event,
 * events appended one at a time, and notices held until taken.
 */
#include "history/HistoryStore.h"

#include <QCryptographicHash>

#include <utility>

bool HistoryStore::setLocation(const QString &model, const QString &serial, const QString &location)
{
    QString previous;
    for (const HistoryModule &module : modules()) {
        if (module.model == model && module.serial == serial)
            previous = module.location;
    }
    HistoryEvent event = NewHistoryEvent(HistoryKind::Location, model, serial);
    event.oldValue = previous;
    event.newValue = location;
    event.outcome = HistoryOutcome::Confirmed;
    return !append(event).isNull();
}

bool HistoryStore::appendAll(const QList<HistoryEvent> &events)
{
    for (const HistoryEvent &event : events) {
        // Stops at the first failure; the events before it stay stored.
        if (append(event).isNull())
            return false;
    }
    return true;
}

QString HistoryStore::takeNotice()
{
    return std::exchange(m_notice, QString());
}

void HistoryStore::notify(const QString &notice)
{
    // The same failure on every call is told once, until something else happened.
    if (notice == m_lastNotice)
        return;
    m_lastNotice = notice;
    m_notice = notice;
}

QString SnapshotKey(const QString &content)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha256).toHex());
}
