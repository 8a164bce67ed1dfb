#pragma once

// Keeps the module history of what this program does to modules. Installed as the link's item
// journal, it stores each write's intent (the setting, the channel, the value the module held as
// far as the program knows, and the new one) before the write's first byte goes out, and its
// outcome once the module has answered: a program killed or a plug pulled in between leaves a
// write whose outcome is unknown, never one that was not recorded. It also keeps the module image
// up to date, as the program's own journal does when no history is kept.

#include "history/HistoryStore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

struct ItemWrite;
enum class WriteOutcome;

class HistoryRecorder
{
public:
    // Installs itself as the item journal; the store must outlive it.
    explicit HistoryRecorder(HistoryStore &store);
    // Puts back the journal that only keeps the module image.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder &) = delete;
    HistoryRecorder &operator=(const HistoryRecorder &) = delete;

    // The recorder that runs, if one does.
    static HistoryRecorder *Current();

    // The store it records into.
    HistoryStore &Store() { return m_store; }

    // Told once each time the store has something the user must hear (history no longer kept and
    // why, a damaged file set aside), right after the call that found it, and at once for what the
    // store found on opening; told an empty text when history is kept again after a failure.
    void SetNoticeListener(std::function<void(const QString &notice)> listener);

    // A command read the module's whole configuration (a Connect, an Upload): the configuration
    // as found (configuration file text), stored once however often the same is found, and an
    // event referring to it. `how` names the command.
    void ConfigurationFound(const QByteArray &content, const QString &how = {});

    // The configuration the module on the line holds as far as the history knows: found by the
    // last command that read it whole or written by the last whole Download or restore (the
    // single settings written since are events of their own). Empty when none is known.
    QString KnownConfiguration();

    // A whole configuration (`content`) about to be written, kind Download or Restore: stored
    // before the first write, pending, with the configuration known before. Until TransferEnded
    // the writes are gathered; each that changed a setting is stored then as a row of its own.
    void TransferStarting(HistoryKind kind, const QByteArray &content, const QString &from = {});
    // The whole write ended: its outcome, and where it stopped when it did not end well.
    void TransferEnded(bool ok, const QString &where);

    // A request the module does not answer (the restart) counts as taken once sent, unless the
    // command that sends it says beforehand that it will tell: then its event stays pending until
    // RequestSettled gives the outcome (an answer after all is a refusal). The word is for the
    // next write only.
    void SettleNextRequest() { m_settleNext = true; }
    void RequestSettled(HistoryOutcome outcome, const QString &detail = {});

    // The name of the setting an item holds, as the history shows it; empty for items that hold
    // no setting (live values).
    static QString SettingName(int16_t group, int16_t item);

private:
    quint64 writing(const ItemWrite &write);
    void know(const QString &key);
    void tell();
    void written(quint64 token, WriteOutcome outcome, const QString &answer);

    struct Open
    {
        QUuid event; // null: the store did not take it
        int16_t group = 0;
        int16_t item = 0;
        int16_t channel = 0;
        QString value; // as sent
        std::optional<HistoryEvent> row; // a row of the whole write under way
    };
    struct Transfer
    {
        QUuid event;
        QString written; // snapshot key of the configuration written
        QString from;    // where it came from (a file, a snapshot)
        QList<HistoryEvent> rows;
        std::optional<HistoryOutcome> failed; // the first write that did not end well
    };

    HistoryStore &m_store;
    std::function<void(const QString &)> m_listener;
    bool m_keeping = true; // as last told
    QHash<quint64, Open> m_open;
    quint64 m_next = 0;
    std::optional<Transfer> m_transfer;
    // The last configuration known of a module this session: model + serial, and the snapshot key.
    QString m_knownModel, m_knownSerial, m_knownKey;
    // The burnout type of channel 1 as read, kept when channel 1 is written: it stands for the
    // other channels, which were not read.
    struct BurnoutRead
    {
        QString model, serial;
        QString value, known; // known: empty when none is kept
    } m_burnoutRead;
    bool m_settleNext = false;
    QUuid m_unsettled; // a request sent whose outcome its command is to tell
};

// The item journal that keeps the module image only (no history).
void InstallImageJournal();
