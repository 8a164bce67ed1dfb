/*
 * Formats module-history events and modules for the command line, as aligned text lines or as JSON
 * objects, and resolves a shortened snapshot id to a full key. Event times are shown at the UTC
 * offset the recording PC had, while a module's first and last seen times are shown in UTC.
 * RowsUnderTheirDownload reorders a newest-first timeline so that child events follow their
 * parent, before each event goes through HistoryEventLine or HistoryEventJson. FindSnapshotKey
 * reads each module's timeline from the HistoryStore to collect the keys that its events refer to.
 */
#include "cli/CliHistory.h"

#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QTimeZone>

namespace {

// The moment as the PC that recorded it read its clock.
QString localTime(const HistoryEvent &event, Qt::DateFormat format)
{
    // The time is shifted to the stored offset, so an event recorded at UTC+2 shows its wall-clock
    // time there, whatever the offset of the PC reading the history.
    return event.time.toOffsetFromUtc(event.utcOffsetSeconds).toString(format);
}

QJsonValue textOrNull(const std::optional<QString> &value)
{
    // An absent optional becomes JSON null, which keeps it apart from a present but empty string.
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonValue keyOrNull(const QString &key)
{
    return key.isEmpty() ? QJsonValue() : QJsonValue(key);
}

QString outcomeWord(HistoryOutcome outcome)
{
    // A Pending outcome prints as "unknown"; every other outcome prints by its OutcomeName.
    return outcome == HistoryOutcome::Pending ? QStringLiteral("unknown") : OutcomeName(outcome);
}

QString who(const HistoryEvent &event)
{
    // Uses the operator's name when one was recorded, otherwise the login, and adds "@host" when a
    // host is known: login "op" on host "lab" gives "op@lab".
    const QString name = event.operatorName.isEmpty() ? event.operatorLogin : event.operatorName;
    return event.host.isEmpty() ? name : QStringLiteral("%1@%2").arg(name, event.host);
}

QString utcText(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODate);
}

} // namespace

QString HistoryEventLine(const HistoryEvent &event)
{
    // An event with a parent starts with four spaces, so it reads as indented once
    // RowsUnderTheirDownload has placed it under its parent.
    QString line = event.parent.isNull() ? QString() : QStringLiteral("    ");
    line += localTime(event, Qt::ISODate).replace(QLatin1Char('T'), QLatin1Char(' '));
    // A negative field width left-aligns and pads. The kind fills 11 characters, and "ch%1" with
    // width -3 turns channel 5 into "ch5  ", five characters. That matches the five spaces used
    // when there is no channel, so the later columns line up.
    line += QStringLiteral("  %1").arg(KindName(event.kind), -11);
    line += event.channel ? QStringLiteral("ch%1").arg(*event.channel, -3) : QStringLiteral("     ");
    if (!event.setting.isEmpty())
        line += QStringLiteral("  %1").arg(event.setting);
    // When only one side is known, the other prints as "?": an unknown old value with new value 4
    // gives ": ? -> 4".
    if (event.oldValue || event.newValue) {
        line += QStringLiteral(": %1 -> %2")
                    .arg(event.oldValue.value_or(QStringLiteral("?")),
                         event.newValue.value_or(QStringLiteral("?")));
    }
    line += QStringLiteral("  %1").arg(outcomeWord(event.outcome));
    // Only the first ShownKeyDigits characters of each key are printed; FindSnapshotKey accepts
    // such a prefix back.
    if (!event.snapshotAfter.isEmpty())
        line += QStringLiteral("  snapshot %1").arg(event.snapshotAfter.left(ShownKeyDigits));
    if (!event.snapshotBefore.isEmpty())
        line += QStringLiteral(" (before: %1)").arg(event.snapshotBefore.left(ShownKeyDigits));
    line += QStringLiteral("  %1").arg(who(event));
    // The detail is left out when it only repeats the new value.
    if (!event.detail.isEmpty() && event.detail != event.newValue.value_or(QString()))
        line += QStringLiteral("  (%1)").arg(event.detail);
    return line;
}

QJsonObject HistoryEventJson(const HistoryEvent &event)
{
    // Every key is always present. Missing optional values are JSON null rather than left out,
    // while the plain string fields such as detail, operator and host may be empty strings.
    return {
        {QStringLiteral("time"), localTime(event, Qt::ISODateWithMs)},
        {QStringLiteral("event"), KindName(event.kind)},
        {QStringLiteral("model"), event.model},
        {QStringLiteral("serial"), event.serial},
        {QStringLiteral("channel"), event.channel ? QJsonValue(*event.channel) : QJsonValue()},
        {QStringLiteral("setting"),
         event.setting.isEmpty() ? QJsonValue() : QJsonValue(event.setting)},
        {QStringLiteral("old"), textOrNull(event.oldValue)},
        {QStringLiteral("oldKnown"),
         event.oldKnown.isEmpty() ? QJsonValue() : QJsonValue(event.oldKnown)},
        {QStringLiteral("new"), textOrNull(event.newValue)},
        {QStringLiteral("outcome"), outcomeWord(event.outcome)},
        {QStringLiteral("detail"), event.detail},
        {QStringLiteral("snapshot"), keyOrNull(event.snapshotAfter)},
        {QStringLiteral("snapshotBefore"), keyOrNull(event.snapshotBefore)},
        {QStringLiteral("id"), event.id.toString(QUuid::WithoutBraces)},
        {QStringLiteral("parent"), event.parent.isNull()
                                       ? QJsonValue()
                                       : QJsonValue(event.parent.toString(QUuid::WithoutBraces))},
        {QStringLiteral("operator"), event.operatorLogin},
        {QStringLiteral("operatorName"), event.operatorName},
        {QStringLiteral("host"), event.host},
        {QStringLiteral("program"), event.programVersion},
    };
}

QList<HistoryEvent> RowsUnderTheirDownload(const QList<HistoryEvent> &timeline)
{
    // First pass: collect the ids in this list, so that an event whose parent lies outside the
    // list can be recognised and left in place.
    QSet<QUuid> shown;
    for (const HistoryEvent &event : timeline)
        shown.insert(event.id);
    QHash<QUuid, QList<HistoryEvent>> rows;
    // The timeline is newest first, so prepending puts each parent's children oldest first:
    // children met as c2 then c1 become [c1, c2].
    for (const HistoryEvent &event : timeline) {
        if (!event.parent.isNull() && shown.contains(event.parent))
            rows[event.parent].prepend(event);
    }
    QList<HistoryEvent> ordered;
    ordered.reserve(timeline.size());
    // Each event not placed under a listed parent is emitted, followed by the children gathered
    // for it; rows.value gives an empty list for an event that has none.
    for (const HistoryEvent &event : timeline) {
        if (!event.parent.isNull() && shown.contains(event.parent))
            continue;
        ordered << event;
        ordered << rows.value(event.id);
    }
    return ordered;
}

QString HistoryModulesTable(const QList<HistoryModule> &modules)
{
    // Fixed column widths: the negative ones left-align, CHANGES is right-aligned in 7 characters,
    // and trimmed() drops the trailing padding when the location is empty.
    const auto row = [](const QString &model, const QString &serial, const QString &first,
                        const QString &last, const QString &changes, const QString &location) {
        return QStringLiteral("%1  %2  %3  %4  %5  %6")
            .arg(model, -10)
            .arg(serial, -14)
            .arg(first, -20)
            .arg(last, -20)
            .arg(changes, 7)
            .arg(location)
            .trimmed();
    };
    QString table = row(QStringLiteral("MODEL"), QStringLiteral("SERIAL"),
                        QStringLiteral("FIRST SEEN (UTC)"), QStringLiteral("LAST SEEN (UTC)"),
                        QStringLiteral("CHANGES"), QStringLiteral("LOCATION")) +
                    QLatin1Char('\n');
    // Rows follow the order of `modules`; the heading and each row end with a newline.
    for (const HistoryModule &m : modules) {
        table += row(m.model, m.serial, utcText(m.firstSeen), utcText(m.lastSeen),
                     QString::number(m.changes), m.location) +
                 QLatin1Char('\n');
    }
    return table;
}

QJsonObject HistoryModuleJson(const HistoryModule &module)
{
    return {
        {QStringLiteral("model"), module.model},
        {QStringLiteral("serial"), module.serial},
        {QStringLiteral("location"), module.location},
        {QStringLiteral("firstSeen"), utcText(module.firstSeen)},
        {QStringLiteral("lastSeen"), utcText(module.lastSeen)},
        {QStringLiteral("changes"), module.changes},
    };
}

QString FindSnapshotKey(HistoryStore &store, const QList<HistoryModule> &modules,
                        const QString &start, QString *error)
{
    // A set, so a key that many events refer to counts only once.
    QSet<QString> found;
    for (const HistoryModule &module : modules) {
        for (const HistoryEvent &event : store.timeline(module.model, module.serial)) {
            // Both keys of every event are candidates; the match is a case-sensitive prefix test
            // against each key as stored.
            for (const QString &key : {event.snapshotBefore, event.snapshotAfter}) {
                if (!key.isEmpty() && key.startsWith(start))
                    found.insert(key);
            }
        }
    }
    // Only exactly one distinct match is an answer. No match or several give an empty result: a
    // prefix shared by two keys sets `error` to "... is the start of 2 snapshots' ids".
    if (found.size() == 1)
        return *found.begin();
    if (error) {
        *error = found.isEmpty()
                     ? QStringLiteral("the history holds no snapshot %1").arg(start)
                     : QStringLiteral("%1 is the start of %2 snapshots' ids: give more of it")
                           .arg(start)
                           .arg(found.size());
    }
    return {};
}
