/*
 * Records what the program writes to modules as history events, and keeps the module image
 * current. The constructor installs an item journal: its writing callback stores each write's
 * intent at once (or, while a whole transfer runs, holds it as a row) and returns a token, and its
 * written callback finds the open write by that token, updates the image and sets the outcome.
 * TransferStarting and TransferEnded bracket a Download or Restore: the pending parent event goes
 * first, and the gathered rows are stored with its outcome in one batch at the end. After each
 * call that may raise a store notice, tell passes it on to the listener.
 */
#include "history/HistoryRecorder.h"

#include "link/ItemJournal.h"
#include "link/ItemMap.h"
#include "model/ModuleImage.h"

#include <QDateTime>

#include <memory>
#include <utility>

namespace {

// Milliseconds since the epoch, the time stamp given to the module image for each value noted.
qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A read value goes straight into the image, stamped now; reads make no history event.
void imageRead(int16_t item, int16_t channel, const QString &payload)
{
    ModuleImage::Instance().NoteRead(item, channel, payload, now());
}

// A confirmed write's answer is what the module holds now; the count zero is answered "OK", which
// says it holds the value written. The restart request shares its number with the model name in
// another group: it is no value of the module.
void imageWritten(int16_t group, int16_t item, int16_t channel, const QString &value,
                  WriteOutcome outcome, const QString &answer)
{
    // Only a confirmed answer reaches the image. Sent, Refused, NoAnswer and LineLost leave the
    // image as it was, so the next write's old value still comes from the last read or confirmed
    // write.
    if (outcome == WriteOutcome::Confirmed && group != Group::Restart)
        ModuleImage::Instance().NoteWritten(item, channel,
                                            item == Item::CountZero ? value : answer, now());
}

// The calibration items count as Calibration in any group, and the restart request only in the
// Restart group; every other item is a Write. The kind decides more than the label: during a
// transfer only Write events are gathered as rows, so calibration and restart writes are stored on
// their own.
HistoryKind kindOf(int16_t group, int16_t item)
{
    if (group == Group::Restart && item == Item::RestartRequest)
        return HistoryKind::Restart;
    switch (item) {
    case Item::ZeroSpanState:
    case Item::ZeroOffset:
    case Item::SpanCoefficient:
    case Item::CompRequest:
        return HistoryKind::Calibration;
    default:
        return HistoryKind::Write;
    }
}

HistoryOutcome outcomeOf(WriteOutcome outcome)
{
    // Sent, a request taken without an answer, counts as confirmed, exactly as an answer would.
    switch (outcome) {
    case WriteOutcome::Confirmed:
    case WriteOutcome::Sent:
        return HistoryOutcome::Confirmed;
    case WriteOutcome::Refused:
        return HistoryOutcome::Refused;
    case WriteOutcome::NoAnswer:
        return HistoryOutcome::NoAnswer;
    case WriteOutcome::LineLost:
        return HistoryOutcome::LineLost;
    }
    // Reached only for a value outside the cases above.
    return HistoryOutcome::Pending;
}

// When and how the program came to know a value, for the old value of a write.
QString knownText(const ImageValue &value)
{
    // For example atMs 0 read from the module gives "read 1970-01-01T00:00:00.000Z"; any source
    // other than Read gives "written …".
    const QString when =
        QDateTime::fromMSecsSinceEpoch(value.atMs, Qt::UTC).toString(Qt::ISODateWithMs);
    return value.source == ImageValue::Source::Read ? QStringLiteral("read %1").arg(when)
                                                    : QStringLiteral("written %1").arg(when);
}

// Values as the module gives them and as they are sent may differ in form only ("6", "06").
bool sameValue(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // A missing value on either side is never the same, so a row whose old value is unknown is
    // always kept. Numbers compare by value: "6" and "06" both give 6.0 and match, as do " 6" and
    // "6.0". Anything else compares as trimmed text, case and all, so "ON" and "on" differ.
    if (!a || !b)
        return false;
    bool numberA = false, numberB = false;
    const double x = a->trimmed().toDouble(&numberA);
    const double y = b->trimmed().toDouble(&numberB);
    if (numberA && numberB)
        return x == y;
    return a->trimmed() == b->trimmed();
}

} // namespace

QString HistoryRecorder::SettingName(int16_t group, int16_t item)
{
    // In the Restart group only the request has a name; every other item there is empty, and
    // writing() then falls back to "Item N".
    if (group == Group::Restart)
        return item == Item::RestartRequest ? QStringLiteral("Restart") : QString();
    // These texts are stored in each event's setting column, so a changed name shows only on
    // events recorded afterwards.
    switch (item) {
    case Item::InputType:
        return QStringLiteral("Input type");
    case Item::DiscreteOutput:
        return QStringLiteral("Discrete output");
    case Item::CountPreset:
        return QStringLiteral("Count preset");
    case Item::PulseEdge:
        return QStringLiteral("Pulse edge");
    case Item::CountZero:
        return QStringLiteral("Count zero");
    case Item::RateMemory:
        return QStringLiteral("Rate memory");
    case Item::LineNoise:
        return QStringLiteral("Line noise filter");
    case Item::FilterConst:
        return QStringLiteral("Filter time constant");
    case Item::ZeroSpanState:
        return QStringLiteral("Zero/span state");
    case Item::ZeroOffset:
        return QStringLiteral("Zero offset");
    case Item::SpanCoefficient:
        return QStringLiteral("Span coefficient");
    case Item::Burnout:
        return QStringLiteral("Burnout");
    case Item::CompRequest:
        return QStringLiteral("Compensation");
    case Item::CjmTemp:
        return QStringLiteral("CJM temperature");
    case Item::CjmVolt:
        return QStringLiteral("CJM voltage");
    case Item::CjcSwitch:
        return QStringLiteral("CJC switch");
    case Item::ModbusNode:
        return QStringLiteral("Modbus node");
    case Item::ModbusBaud:
        return QStringLiteral("Modbus baud rate");
    case Item::ModbusParity:
        return QStringLiteral("Modbus parity");
    case Item::ModbusStopBits:
        return QStringLiteral("Modbus stop bits");
    case Item::ModbusFloat:
        return QStringLiteral("Modbus float order");
    default:
        return {};
    }
}

namespace {
// A function-local static, returned by reference so the constructor and destructor can set it; a
// recorder constructed later replaces the one before.
HistoryRecorder *&current()
{
    static HistoryRecorder *recorder = nullptr;
    return recorder;
}
} // namespace

HistoryRecorder *HistoryRecorder::Current()
{
    return current();
}

void HistoryRecorder::ConfigurationFound(const QByteArray &content, const QString &how)
{
    const ModuleImage &image = ModuleImage::Instance();
    HistoryEvent event = NewHistoryEvent(HistoryKind::Connect, image.Model(), image.Serial());
    // Confirmed at once: a configuration found needs no answer from the module.
    event.outcome = HistoryOutcome::Confirmed;
    event.detail = how;
    m_store.beginBatch();
    // When the store takes no snapshot, the key is empty. know() still records this module, so
    // KnownConfiguration then returns empty for it instead of searching the timeline.
    event.snapshotAfter = m_store.putSnapshot(QString::fromUtf8(content));
    m_store.append(event);
    m_store.endBatch();
    know(event.snapshotAfter);
    tell();
}

void HistoryRecorder::SetNoticeListener(std::function<void(const QString &)> listener)
{
    m_listener = std::move(listener);
    // Called at once so that a notice the store raised on opening reaches the new listener.
    tell();
}

void HistoryRecorder::tell()
{
    if (!m_listener)
        return;
    // takeNotice empties the store's notice, so each one is passed on once.
    const QString notice = m_store.takeNotice();
    const bool keeping = m_store.status().keeping;
    // A notice wins over the empty recovery text; m_keeping is updated either way, so the empty
    // text goes out only on a change from not keeping to keeping when nothing else is to be told.
    if (!notice.isEmpty())
        m_listener(notice);
    else if (keeping && !m_keeping)
        m_listener(QString());
    m_keeping = keeping;
}

void HistoryRecorder::know(const QString &key)
{
    const ModuleImage &image = ModuleImage::Instance();
    // The module the key belongs to, as the image names it at this moment.
    m_knownModel = image.Model();
    m_knownSerial = image.Serial();
    m_knownKey = key;
}

QString HistoryRecorder::KnownConfiguration()
{
    const ModuleImage &image = ModuleImage::Instance();
    // Without a serial, no module is on the line and nothing is known.
    if (image.Serial().isEmpty())
        return {};
    QString key;
    // The key from this session counts only for the module it was taken from.
    if (image.Model() == m_knownModel && image.Serial() == m_knownSerial) {
        key = m_knownKey;
    } else {
        // Known from an earlier session: the last configuration found or written whole.
        for (const HistoryEvent &e : m_store.timeline(image.Model(), image.Serial())) {
            // The timeline is newest first, so this is the latest Connect or fully confirmed
            // Download or Restore. A pending or failed transfer is passed over, its configuration
            // not being known to be on the module.
            if (!e.snapshotAfter.isEmpty() && e.outcome == HistoryOutcome::Confirmed) {
                key = e.snapshotAfter;
                break;
            }
        }
    }
    // An empty key or a snapshot the store cannot return both give an empty text.
    return key.isEmpty() ? QString() : m_store.snapshot(key).value_or(QString());
}

void HistoryRecorder::TransferStarting(HistoryKind kind, const QByteArray &content,
                                       const QString &from)
{
    const ModuleImage &image = ModuleImage::Instance();
    // Read before the batch opens, so the configuration known before this transfer becomes the
    // before snapshot.
    const QString before = KnownConfiguration();
    HistoryEvent event = NewHistoryEvent(kind, image.Model(), image.Serial());
    // The outcome is left as created; TransferEnded completes it.
    event.detail = from;
    // Stored before the first write, durable in one go: a crash from here on leaves "outcome
    // unknown".
    m_store.beginBatch();
    if (!before.isEmpty())
        event.snapshotBefore = m_store.putSnapshot(before);
    event.snapshotAfter = m_store.putSnapshot(QString::fromUtf8(content));
    Transfer transfer;
    transfer.written = event.snapshotAfter;
    transfer.from = from;
    transfer.event = m_store.append(event);
    // When the batch was not kept, the event id is cleared: rows are still gathered, but
    // TransferEnded has no parent to complete. A new transfer replaces any earlier one still in
    // m_transfer.
    if (!m_store.endBatch())
        transfer.event = QUuid();
    m_transfer = transfer;
    tell();
}

void HistoryRecorder::TransferEnded(bool ok, const QString &where)
{
    // Nothing happens when no transfer is under way, including a second call for the same one.
    if (!m_transfer)
        return;
    // Cleared first, so any write answered from here on is no longer gathered as a row of this
    // transfer.
    const Transfer transfer = *std::exchange(m_transfer, std::nullopt);
    // The rows and the outcome, durable in one go.
    m_store.beginBatch();
    if (!transfer.rows.isEmpty())
        m_store.appendAll(transfer.rows);
    if (!transfer.event.isNull()) {
        // A failed transfer takes the outcome of its first failed row; with no failed row it reads
        // as NoAnswer.
        const HistoryOutcome outcome =
            ok ? HistoryOutcome::Confirmed : transfer.failed.value_or(HistoryOutcome::NoAnswer);
        // The detail joins both parts, for example from "plant.cfg" and where "channel 3" give
        // "plant.cfg: channel 3"; when either is empty, the other stands alone.
        m_store.complete(transfer.event, outcome,
                         transfer.from.isEmpty() || where.isEmpty()
                             ? transfer.from + where
                             : QStringLiteral("%1: %2").arg(transfer.from, where));
    }
    m_store.endBatch();
    // Only a transfer that ended well becomes the known configuration; otherwise the earlier key
    // stays.
    if (ok)
        know(transfer.written);
    tell();
}

HistoryRecorder::HistoryRecorder(HistoryStore &store) : m_store(store)
{
    // From here on, Current() returns this recorder.
    current() = this;
    ItemJournal journal;
    journal.read = imageRead;
    // The callbacks capture this, so the destructor must put another journal in place before the
    // recorder goes.
    journal.writing = [this](const ItemWrite &write) { return writing(write); };
    journal.written = [this](quint64 token, WriteOutcome outcome, const QString &answer) {
        written(token, outcome, answer);
    };
    SetItemJournal(std::move(journal));
}

HistoryRecorder::~HistoryRecorder()
{
    // Cleared only if no later recorder has taken its place.
    if (current() == this)
        current() = nullptr;
    InstallImageJournal();
}

quint64 HistoryRecorder::writing(const ItemWrite &write)
{
    const ModuleImage &image = ModuleImage::Instance();
    // The token's entry, which holds what written() needs to update the image once the answer
    // comes.
    Open open{{}, write.group, write.item, write.channel, write.value, std::nullopt};
    HistoryEvent event =
        NewHistoryEvent(kindOf(write.group, write.item), image.Model(), image.Serial());
    // Channel 0 is stored as no channel at all.
    if (write.channel != 0)
        event.channel = write.channel;
    event.setting = SettingName(write.group, write.item);
    if (event.setting.isEmpty())
        event.setting = QStringLiteral("Item %1").arg(write.item);
    // The old value is whatever the image holds for this item and channel, read or written.
    auto old = image.Value(write.item, write.channel);
    QString known = old ? knownText(*old) : QString();
    // Before channel 1 is written, its read value is kept for this module; once it is written, the
    // image holds only the written value.
    if (write.item == Item::Burnout && write.channel == 1 && old &&
        old->source == ImageValue::Source::Read)
        m_burnoutRead = {image.Model(), image.Serial(), old->value, known};
    if (!old && write.item == Item::Burnout && write.channel > 1) {
        // Commands read the burnout type of channel 1 only: it stands for every channel, as the
        // configuration keeps one for all. Once channel 1 is written (the first of a series) it
        // stands for no other: the value read before does, until channel 1 is read again.
        old = image.Value(write.item, 1);
        // Channel 1 not yet written: its read value still stands for this channel.
        if (old && old->source == ImageValue::Source::Read) {
            known = QStringLiteral("%1, channel 1").arg(knownText(*old));
        } else if (old && !m_burnoutRead.known.isEmpty() && m_burnoutRead.model == image.Model() &&
                   m_burnoutRead.serial == image.Serial()) {
            // Channel 1 holds a written value now, so the value kept from its read is used, but
            // only for the same module.
            old->value = m_burnoutRead.value;
            known = QStringLiteral("%1, channel 1").arg(m_burnoutRead.known);
        } else {
            // Neither is known: the write is stored with no old value.
            old.reset();
        }
    }
    // A restart request has no old value of its own.
    if (old && write.group != Group::Restart) {
        event.oldValue = old->value;
        event.oldKnown = known;
    }
    event.newValue = write.value;
    // Only Write events join the transfer; a calibration or restart sent during it is stored on
    // its own below.
    if (m_transfer && event.kind == HistoryKind::Write) {
        // Part of a whole write whose intent is stored already: kept as a row until it ends.
        event.parent = m_transfer->event;
        open.row = event;
    } else {
        // Stored before the first byte goes out: a crash from here on leaves "outcome unknown".
        open.event = m_store.append(event);
        tell();
    }
    // Tokens start at 1 and grow by one for each write; the entry stays in m_open until written()
    // takes it.
    m_open.insert(++m_next, open);
    return m_next;
}

void HistoryRecorder::written(quint64 token, WriteOutcome outcome, const QString &answer)
{
    // take() removes the entry, so each token is answered once.
    const Open open = m_open.take(token);
    imageWritten(open.group, open.item, open.channel, open.value, outcome, answer);
    // The word is used up by this write, whether or not it applies here.
    const bool settleLater = std::exchange(m_settleNext, false);
    // Only a stored standalone event answered Sent is held over; a later one replaces it in
    // m_unsettled.
    if (settleLater && outcome == WriteOutcome::Sent && !open.row && !open.event.isNull()) {
        m_unsettled = open.event;
        return;
    }
    // A row answered after TransferEnded has no transfer to join and no event id, so it is neither
    // gathered nor stored.
    if (open.row && m_transfer) {
        HistoryEvent row = *open.row;
        row.outcome = outcomeOf(outcome);
        row.detail = answer;
        // Sent counts as confirmed here too, through outcomeOf.
        const bool ended = row.outcome == HistoryOutcome::Confirmed;
        if (!ended && !m_transfer->failed)
            m_transfer->failed = row.outcome;
        // A setting the write left as it was is no change of its own.
        if (!ended || !sameValue(row.oldValue, row.newValue))
            m_transfer->rows << row;
        return;
    }
    if (!open.event.isNull()) {
        m_store.complete(open.event, outcomeOf(outcome), answer);
        tell();
    }
}

void HistoryRecorder::RequestSettled(HistoryOutcome outcome, const QString &detail)
{
    // Taken and cleared first, so only the first of two calls completes the event, and a call with
    // nothing held does nothing.
    const QUuid event = std::exchange(m_unsettled, QUuid());
    if (event.isNull())
        return;
    m_store.complete(event, outcome, detail);
    tell();
}

void InstallImageJournal()
{
    // Shared by both callbacks through the pointer, so a token handed out by writing finds its
    // write in written; tokens start at 1.
    struct Writes
    {
        QHash<quint64, ItemWrite> open;
        quint64 next = 0;
    };
    auto writes = std::make_shared<Writes>();
    ItemJournal journal;
    journal.read = imageRead;
    journal.writing = [writes](const ItemWrite &write) {
        writes->open.insert(++writes->next, write);
        return writes->next;
    };
    journal.written = [writes](quint64 token, WriteOutcome outcome, const QString &answer) {
        const ItemWrite write = writes->open.take(token);
        // Only the image is updated; no event is stored.
        imageWritten(write.group, write.item, write.channel, write.value, outcome, answer);
    };
    SetItemJournal(std::move(journal));
}
