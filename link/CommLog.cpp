/*
 * Records link exchanges and port events into a fixed ring of slots that is allocated once. Short
 * commands and replies are kept inside each slot; longer bytes, stale bytes and text go to a side
 * map keyed by sequence number. Turning recording on registers the log as the link observer, so
 * linkRecord feeds add. add evicts the oldest slot when the ring is full, classifies the reply and
 * updates running counters. Readers address entries by sequence number from m_first up to m_end
 * and rebuild them as Line values, which notesText and lineText render with resource strings.
 */
#include "link/CommLog.h"

#include "base/Resources.h"
#include "link/TxtBus.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace {

// Stored as a slot's command or reply length when those bytes live in m_extra instead of inside
// the slot.
constexpr quint8 Elsewhere = 0xFF;

// Fits in a slot's own bytes?
bool fits(const QByteArray &bytes, std::size_t room)
{
    return std::size_t(bytes.size()) <= room;
}

// A reply of the shape "D" payload CR with nothing but printable characters between.
bool wellFormed(const QByteArray &reply)
{
    // Needs at least three bytes: the D, one payload character and the CR, so "D1\r" passes and
    // "D\r" fails.
    if (reply.size() < 3 || reply.front() != 'D' || reply.back() != '\r')
        return false;
    for (qsizetype i = 1; i + 1 < reply.size(); ++i) {
        const auto c = static_cast<unsigned char>(reply[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

bool refusal(const QByteArray &reply)
{
    // Strips the leading D, the trailing CR and surrounding whitespace, so "D illegal OPE \r"
    // counts as a refusal.
    const QByteArray payload = reply.mid(1, reply.size() - 2).trimmed();
    return payload == "illegal OPE" || payload == "invalid data";
}

// The port's own text of a failure, without the advice that follows it.
QString firstLine(const QString &text)
{
    // Section 0 is everything before the first newline, or the whole text when it has none.
    return text.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

// A function-local static, so there is one log for the process, built on first use.
CommLog &CommLog::Instance()
{
    static CommLog log;
    return log;
}

void CommLog::setRecording(bool on)
{
    if (on == m_recording)
        return;
    // Allocated only on the first switch-on; clear and reset keep the ring.
    if (on && m_ring.empty())
        m_ring.assign(Capacity, Slot{}); // once, so that the footprint never grows afterwards
    // Resumed is marked only after an earlier recording, so the first start adds no marker; Paused
    // is added before m_recording drops.
    if (on && m_everRecorded)
        add(Kind::Resumed, LinkRecord{});
    if (!on)
        add(Kind::Paused, LinkRecord{});
    m_recording = on;
    m_everRecorded = m_everRecorded || on;
    SetLinkObserver(on ? this : nullptr);
}

void CommLog::clear()
{
    m_extra.clear();
    // Empties the log by moving m_first up to m_end; sequence numbers keep rising, so entries from
    // before the clear fall out of range for slotOf.
    m_first = m_end;
    m_counters = {};
    m_items.reset();
    m_lastWasPortError = false;
    ++m_generation;
}

void CommLog::reset()
{
    // Unregisters only when this log is the current observer, leaving any other observer in place.
    if (CurrentLinkObserver() == this)
        SetLinkObserver(nullptr);
    m_recording = false;
    m_everRecorded = false;
    m_selected = NoItem;
    clear();
}

void CommLog::linkRecord(const LinkRecord &record)
{
    // Indexed by the integer value of record.kind, so this table must follow the order of that
    // enumeration.
    static constexpr Kind kinds[] = {Kind::Exchange, Kind::Opened, Kind::OpenFailed, Kind::Closed,
                                     Kind::Lost};
    add(kinds[int(record.kind)], record);
}

qint16 CommLog::itemFor(const QByteArray &command)
{
    // A G command clears the selection and tags its own exchange as GroupSelect.
    if (command.startsWith('G')) {
        m_selected = NoItem;
        return GroupSelect;
    }
    if (command.startsWith('I')) {
        bool ok = false;
        const int item = command.mid(1).trimmed().toInt(&ok);
        // "I 3" selects item 3 only when m_items has more than 3 bits; a bad or out-of-range
        // number clears the selection. Other commands inherit the current selection.
        m_selected = ok && item >= 0 && item < int(m_items.size()) ? qint16(item) : NoItem;
        return m_selected;
    }
    return m_selected;
}

void CommLog::add(Kind kind, const LinkRecord &record)
{
    if (m_ring.empty())
        return;
    // When the ring is full the oldest slot is reused, so its m_extra entry is dropped first. With
    // Capacity N, after N+1 adds m_first is 1.
    if (m_end - m_first >= Capacity) {
        const Slot &oldest = m_ring[std::size_t(m_first % Capacity)];
        if (oldest.extra)
            m_extra.remove(oldest.seq);
        ++m_first;
    }
    Slot &slot = m_ring[std::size_t(m_end % Capacity)];
    slot.seq = m_end++;
    slot.kind = kind;
    // A zero timestamp means none was given, so the current time is used.
    slot.atMs = record.atMs != 0 ? record.atMs : QDateTime::currentMSecsSinceEpoch();
    slot.roundTripUs = record.roundTripUs;
    slot.staleCount = qint32(record.stale.size());
    slot.marks = record.flags;
    slot.item = NoItem;
    slot.extra = false;

    Extra extra;
    if (kind == Kind::Exchange) {
        // A command that never went out selected nothing in the module.
        slot.item = (record.flags & NotSent) ? NoItem : itemFor(record.command);
        if (slot.item >= 0)
            m_items.set(std::size_t(slot.item));
        // Replies are checked only when one was awaited and arrived in time; Invalid takes
        // precedence over Refused.
        const bool answered = !(record.flags & (NotSent | NoReplyAwaited | Abandoned | PortError));
        if (answered && !(record.flags & TimedOut)) {
            if (!wellFormed(record.reply))
                slot.marks |= Invalid;
            else if (refusal(record.reply))
                slot.marks |= Refused;
        }
        if (!record.stale.isEmpty())
            slot.marks |= Stale;
    }
    // Bytes that fit are copied into the slot; longer ones are marked Elsewhere and kept in
    // m_extra.
    if (fits(record.command, sizeof slot.command)) {
        slot.commandLength = quint8(record.command.size());
        std::memcpy(slot.command, record.command.constData(), std::size_t(record.command.size()));
    } else {
        slot.commandLength = Elsewhere;
        extra.command = record.command;
    }
    if (fits(record.reply, sizeof slot.reply)) {
        slot.replyLength = quint8(record.reply.size());
        std::memcpy(slot.reply, record.reply.constData(), std::size_t(record.reply.size()));
    } else {
        slot.replyLength = Elsewhere;
        extra.reply = record.reply;
    }
    extra.stale = record.stale;
    extra.text = record.text;
    // An m_extra entry is made only when something needs it, and slot.extra records this for
    // eviction and line.
    if (slot.commandLength == Elsewhere || slot.replyLength == Elsewhere ||
        !extra.stale.isEmpty() || !extra.text.isEmpty()) {
        slot.extra = true;
        m_extra.insert(slot.seq, extra);
    }
    count(slot);
}

void CommLog::count(const Slot &slot)
{
    Counters &c = m_counters;
    switch (slot.kind) {
    case Kind::Exchange:
        // Unsent commands are counted apart: they add to no exchange, timeout or other mark
        // counter.
        if (slot.marks & NotSent) {
            ++c.notSent;
            break;
        }
        ++c.exchanges;
        c.timeouts += (slot.marks & TimedOut) ? 1 : 0;
        c.refusals += (slot.marks & Refused) ? 1 : 0;
        c.retries += (slot.marks & Retry) ? 1 : 0;
        c.portErrors += (slot.marks & PortError) ? 1 : 0;
        c.invalid += (slot.marks & Invalid) ? 1 : 0;
        c.staleBytes += slot.staleCount;
        break;
    case Kind::OpenFailed:
        ++c.portErrors;
        break;
    case Kind::Lost:
        // A Lost right after an exchange that already had a port error is not counted a second
        // time.
        if (!m_lastWasPortError)
            ++c.portErrors;
        break;
    default:
        break;
    }
    m_lastWasPortError = slot.kind == Kind::Exchange && (slot.marks & PortError);
}

const CommLog::Slot *CommLog::slotOf(qint64 seq) const
{
    // Sequence numbers that were evicted, cleared or never used give null, as does a log whose
    // ring was never allocated.
    if (seq < m_first || seq >= m_end || m_ring.empty())
        return nullptr;
    return &m_ring[std::size_t(seq % Capacity)];
}

CommLog::Line CommLog::line(qint64 seq) const
{
    Line line;
    const Slot *slot = slotOf(seq);
    if (!slot)
        return line;
    line.seq = slot->seq;
    line.kind = slot->kind;
    line.marks = slot->marks;
    line.item = slot->item;
    line.atMs = slot->atMs;
    line.roundTripUs = slot->roundTripUs;
    line.staleCount = slot->staleCount;
    // m_extra is consulted only for slots that have an entry; otherwise the side fields stay
    // empty.
    const Extra extra = slot->extra ? m_extra.value(seq) : Extra{};
    line.command = slot->commandLength == Elsewhere
                       ? extra.command
                       : QByteArray(slot->command, slot->commandLength);
    line.reply =
        slot->replyLength == Elsewhere ? extra.reply : QByteArray(slot->reply, slot->replyLength);
    line.stale = extra.stale;
    line.text = extra.text;
    return line;
}

qint16 CommLog::itemOf(qint64 seq) const
{
    const Slot *slot = slotOf(seq);
    return slot ? slot->item : NoItem;
}

CommLog::Kind CommLog::kindOf(qint64 seq) const
{
    const Slot *slot = slotOf(seq);
    // An unknown sequence number yields Exchange.
    return slot ? slot->kind : Kind::Exchange;
}

QList<qint16> CommLog::items() const
{
    QList<qint16> list;
    // Items come out in ascending order of their index.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items.test(i))
            list << qint16(i);
    }
    return list;
}

QString CommLog::visible(const QByteArray &bytes)
{
    // Latin-1 maps each byte to exactly one character before VisibleText.
    return VisibleText(QString::fromLatin1(bytes));
}

QString CommLog::notesText(const Line &line)
{
    // Each port event gets a single note, and failures keep only the first line of the port's
    // text.
    switch (line.kind) {
    case Kind::Opened:
        return LoadResString(4679).arg(line.text);
    case Kind::Closed:
        return LoadResString(4680).arg(line.text);
    case Kind::OpenFailed:
        return LoadResString(4681).arg(firstLine(line.text));
    case Kind::Lost:
        return LoadResString(4682).arg(firstLine(line.text));
    case Kind::Paused:
        return LoadResString(4683);
    case Kind::Resumed:
        return LoadResString(4684);
    case Kind::Exchange:
        break;
    }
    QStringList notes;
    // Each mark that is present adds its string; the notes are joined with "; " in this fixed
    // order.
    const auto mark = [&](quint16 which, int text) {
        if (line.marks & which)
            notes << LoadResString(text);
    };
    mark(TimedOut, 4672);
    mark(Refused, 4673);
    mark(Invalid, 4678);
    mark(Retry, 4674);
    mark(NoReplyAwaited, 4688);
    mark(Abandoned, 4689);
    if (line.marks & Stale)
        notes << LoadResString(4675).arg(line.staleCount).arg(visible(line.stale));
    if (line.marks & PortError)
        notes << LoadResString(4676).arg(firstLine(line.text));
    if (line.marks & NotSent)
        notes << LoadResString(4677).arg(firstLine(line.text));
    return notes.join(QStringLiteral("; "));
}

QString CommLog::lineText(const Line &line)
{
    const QString time = QDateTime::fromMSecsSinceEpoch(line.atMs).toString(
        QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // A negative round trip means none was measured; 2345 µs shows as "2.3 ms".
    const QString roundTrip =
        line.roundTripUs >= 0 ? QStringLiteral("%1 ms").arg(line.roundTripUs / 1000.0, 0, 'f', 1)
                              : QString();
    QString text = time + QStringLiteral("  ") + visible(line.command).leftJustified(16) +
                   QStringLiteral("  ") + visible(line.reply).leftJustified(24) +
                   QStringLiteral("  ") + roundTrip.leftJustified(10) + QStringLiteral("  ") +
                   notesText(line);
    // Removes the padding left by the fixed-width columns when the last columns are empty.
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}
