#pragma once

// Keeps the module history of what this program does to modules. Installed as the link's item
// journal, it stores each write's intent (the setting, the channel, the value the module held as
// far as the program knows, and the new one) before the write's first byte goes out, and its
// outcome once the module has answered: a program killed or a plug pulled in between leaves a
// write whose outcome is unknown, never one that was not recorded. It also keeps the module image
// up to date, as the program's own journal does when no history is kept.

#include "history/HistoryStore.h"

#include <QHash>
#include <QString>

#include <cstdint>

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

    // A connect read the module's configuration: the configuration as found (configuration file
    // text), stored once however often the same is found, and the connect referring to it.
    void ConfigurationFound(const QByteArray &content);

    // The name of the setting an item holds, as the history shows it; empty for items that hold
    // no setting (live values).
    static QString SettingName(int16_t group, int16_t item);

private:
    quint64 writing(const ItemWrite &write);
    void written(quint64 token, WriteOutcome outcome, const QString &answer);

    struct Open
    {
        QUuid event; // null: the store did not take it
        int16_t group = 0;
        int16_t item = 0;
        int16_t channel = 0;
    };
    HistoryStore &m_store;
    QHash<quint64, Open> m_open;
    quint64 m_next = 0;
};

// The item journal that keeps the module image only (no history).
void InstallImageJournal();
