#pragma once

// How tarvik-cli shows the module history: the modules it knows, a module's timeline, one line
// (or one JSON object) each, and the snapshots its events refer to.

#include "history/HistoryStore.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One event as a line of text: the local time of the PC that recorded it, the kind, the channel,
// the setting with old and new value, the outcome, who and where; a row of a whole Download or
// restore indented under it.
QString HistoryEventLine(const HistoryEvent &event);
// The same as JSON: time, event, model, serial, channel, setting, old, new, outcome (a pending
// one of an earlier run is "unknown"), snapshot (the configuration found or written) and the rest.
QJsonObject HistoryEventJson(const HistoryEvent &event);

// A timeline (newest first) with the rows of each whole Download or restore right after it, in
// the order they were written; rows whose Download is not in the list stay where they are.
QList<HistoryEvent> RowsUnderTheirDownload(const QList<HistoryEvent> &timeline);

// The modules as a table with a heading, the last seen first.
QString HistoryModulesTable(const QList<HistoryModule> &modules);
QJsonObject HistoryModuleJson(const HistoryModule &module);

// The key of the snapshot that `start` names (its key, or the start of it, as the lines show it)
// among the snapshots the events of `modules` refer to. Empty when none or several match; `error`
// then says which.
QString FindSnapshotKey(HistoryStore &store, const QList<HistoryModule> &modules,
                        const QString &start, QString *error);

// How many digits of a snapshot's key the lines show.
inline constexpr int ShownKeyDigits = 12;
