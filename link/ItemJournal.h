#pragma once

// What the item protocol tells of the module's items to whoever keeps track of what the module
// holds and what was changed in it (the module history). Every read and every write of an item
// goes through link/TxtBus, so this is the one place that sees them all. The program's wiring sets
// it once; left empty, nobody listens and nothing changes on the wire.

#include <QString>

#include <QtGlobal>

#include <cstdint>
#include <functional>

// How a write to the module ended.
enum class WriteOutcome
{
    Confirmed, // the module answered with a value (the window may still check the echo)
    Refused,   // the module answered with its refusal ("invalid data", "illegal OPE")
    NoAnswer,  // no valid answer to the item select or the data command
    LineLost,  // the port went away during the write
    Sent,      // a command the module does not answer (the restart request)
};

struct ItemWrite
{
    int16_t group = 1;
    int16_t item = 0;
    int16_t channel = 0; // 0: a module-wide item
    QString value;       // as sent after the channel's digits
};

struct ItemJournal
{
    // A value the module gave for an item (a reply that passed the check and is no refusal).
    std::function<void(int16_t item, int16_t channel, const QString &payload)> read;
    // A write about to go out, told before its first byte (the item select). The listener keeps
    // the intent before it returns: a program killed or a plug pulled in the middle then leaves a
    // write whose outcome is unknown, never none. Returns a token for `written`.
    std::function<quint64(const ItemWrite &write)> writing;
    // How the write with this token ended, with the module's answer when there was one.
    std::function<void(quint64 token, WriteOutcome outcome, const QString &answer)> written;
};

void SetItemJournal(ItemJournal journal);
const ItemJournal &CurrentItemJournal();
