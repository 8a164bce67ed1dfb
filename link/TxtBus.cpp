/*
 * Builds the item protocol's text commands, sends them with SendReceive and checks the replies.
 * Group select is "G" plus two digits, item select is "I" plus two digits, and the data command is
 * "D" with optional channel digits and value; each ends with CR. A valid reply is "D", the
 * payload, then CR. Reads and writes always select the item first and then send the data command.
 * Each write is reported to the item journal through JournalledWrite, tagged with the group that
 * GroupCommand last entered.
 */
#include "link/TxtBus.h"

#include "base/MsgBox.h"
#include "base/Resources.h"
#include "link/Communication.h"
#include "link/ExchangeFailure.h"
#include "link/ItemJournal.h"
#include "link/LinkStatus.h"
#include "link/LinkObserver.h"
#include "model/Globals.h"

#include <QDateTime>

#include <limits>
#include <optional>

namespace {
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// Removes spaces (only spaces) at both ends.
QString trimSpaces(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Only U+0020 is removed; tabs and other blanks stay, so "  12 " gives "12" and "\t12" is
    // unchanged.
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

// Set only by a successful GroupCommand; starts at 0 and is read by CurrentGroup and by each
// journalled write.
int16_t &enteredGroup()
{
    static int16_t group = 0;
    return group;
}

// A write that did not come to an answer: the line went away, or the module did not answer.
WriteOutcome unanswered()
{
    // The lost-line state decides which failure a write gets when it has no answer.
    return LinkStatus::Instance().IsLost() ? WriteOutcome::LineLost : WriteOutcome::NoAnswer;
}

// Tells the journal how a write ended, once.
class JournalledWrite
{
public:
    // A token is taken only when the journal has a writing hook, and m_told records this so end()
    // reports only writes the journal heard about.
    JournalledWrite(int16_t item, int16_t channel, const QString &value)
    {
        const ItemJournal &journal = CurrentItemJournal();
        if (journal.writing) {
            m_token = journal.writing({enteredGroup(), item, channel, value});
            m_told = true;
        }
    }
    // Any return path that skipped end(), such as a failed item select or reply check, reports the
    // write as unanswered with an empty answer.
    ~JournalledWrite() { end(unanswered(), {}); }
    JournalledWrite(const JournalledWrite &) = delete;
    JournalledWrite &operator=(const JournalledWrite &) = delete;

    void end(WriteOutcome outcome, const QString &answer)
    {
        // An outcome set earlier, such as Sent, wins over later calls, including the one from the
        // destructor.
        if (m_ended)
            return;
        m_ended = true;
        const ItemJournal &journal = CurrentItemJournal();
        if (m_told && journal.written)
            journal.written(m_token, outcome, answer);
    }

private:
    quint64 m_token = 0;
    bool m_told = false; // the journal heard of the write
    bool m_ended = false;
};
} // namespace

int16_t CurrentGroup()
{
    return enteredGroup();
}

QString NN(int value)
{
    // The magnitude is computed in 64 bits so negating the lowest int cannot overflow; the sign
    // goes in front of the padded digits: -5 gives "-05", 7 gives "07", 123 gives "123".
    const QString digits = QString::number(value < 0 ? -qint64(value) : qint64(value));
    return (value < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(2, QLatin1Char('0'));
}

QString VisibleText(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Examples: BEL gives "<07>", DEL gives "<7F>", 0xE9 gives "<E9>", and U+20AC gives
        // "<U+20AC>".
        if (u == u'\r')
            shown += QLatin1String("<CR>");
        else if (u == u'\n')
            shown += QLatin1String("<LF>");
        else if (u < 0x20 || (u >= 0x7F && u <= 0xFF))
            shown += QStringLiteral("<%1>").arg(int(u), 2, 16, QLatin1Char('0')).toUpper();
        else if (u > 0xFF)
            shown += QStringLiteral("<U+%1>").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

bool IsRefusal(const QString &payload)
{
    // An exact comparison, meant for a payload that ReplyCheck has already trimmed.
    return payload == QLatin1String("illegal OPE") || payload == QLatin1String("invalid data");
}

bool ReplyCheck(QString &reply)
{
    // A pending time-out wins over whatever text arrived and is cleared, so the next check starts
    // fresh; no exchange failure is noted for it.
    if (G.TimeoutFlag) {
        G.TimeoutFlag = false;
        return false;
    }
    // The size test comes first, so front() and back() never see an empty reply. "D12.5\r" gives
    // "12.5", while "D\r" is too short. On every false return the reply is left as it was.
    if (reply.size() >= 3 && reply.front() == QLatin1Char('D') && reply.back() == QLatin1Char('\r')) {
        const QString inner = reply.mid(1, reply.size() - 2);
        // Two replies run together, line noise or a late reply in front: never a value.
        if (!IsPlainText(inner))
            return false;
        reply = trimSpaces(inner);
        return true;
    }
    NoteExchangeFailed(ExchangeFailure::Why::Invalid);
    return false;
}

bool GroupCommand(int16_t group, QString &reply)
{
    const QString command = QStringLiteral("G") + NN(group) + CR;
    NoteItemSelected(-1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            NoteRetry();
        reply = SendReceive(command);
        // Taken before ReplyCheck replaces the reply with its payload.
        const bool unfinished = !reply.endsWith(CR); // timed out: a late reply may follow
        // The payload is compared only after the check succeeded and rewrote the reply.
        if (ReplyCheck(reply) && reply == QLatin1String("enter item")) {
            enteredGroup() = group;
            return true;
        }
        // Without a box to read, the next try would go out at once and take the late reply to
        // this one as its own.
        if (unfinished && attempt < 2 && LinkFailuresQuiet())
            AwaitLateReply();
    }
    // After three failed tries, the box shows the command and the last reply in visible form.
    if (!LinkFailuresQuiet())
        MsgBox(QStringLiteral("Out=") + command + CRLF + QStringLiteral("In =") + VisibleText(reply),
               MsgIcon::Exclamation, QStringLiteral("Group Command Error"));
    return false;
}

bool ItemCommand(int16_t item)
{
    NoteItemSelected(item);
    // Any valid reply counts as success; the payload itself is not examined.
    QString reply = SendReceive(QStringLiteral("I") + NN(item) + CR);
    return ReplyCheck(reply);
}

bool DataRead(int16_t item, int16_t channel, QString &reply)
{
    if (!ItemCommand(item))
        return false;
    QString command = QStringLiteral("D");
    // For example, channel 0 gives "D\r" and channel 2 gives "D02\r".
    if (G.ForceChannelField || channel != 0)
        command += NN(channel);
    command += CR;
    reply = SendReceive(command);
    if (!ReplyCheck(reply))
        return false;
    const ItemJournal &journal = CurrentItemJournal();
    // A refusal is not journalled as a value, yet the read still returns true with the refusal as
    // its reply, so callers must test IsRefusal.
    if (journal.read && !IsRefusal(reply))
        journal.read(item, channel, reply);
    return true;
}

namespace {

// A write: the data command carries the channel's two digits (none for channel 0, a module-wide
// item) and then the value.
bool writeItem(int16_t item, int16_t channel, const QString &value, QString &reply)
{
    // For example, channel 2 with value "1,5" gives "021.5", and channel 0 gives "1.5".
    const QString text = ToDecimalPoint(channel != 0 ? NN(channel) + value : value);
    // Nothing goes over the link here. The observer, the exchange notes and the user see the
    // command that would have been sent. No journal entry exists yet, because JournalledWrite has
    // not been created.
    if (!IsPlainText(text)) {
        const QString why = LoadResString(4504).arg(VisibleText(text));
        if (CurrentLinkObserver()) {
            LinkRecord record;
            record.atMs = QDateTime::currentMSecsSinceEpoch();
            record.flags = LinkRecord::NotSent;
            // What would have gone out, as far as a text can hold it.
            record.command = (QStringLiteral("D") + text + CR).toUtf8();
            record.text = why;
            TellLinkObserver(record);
        }
        NoteItemSelected(item);
        NoteExchange(QStringLiteral("D") + text, {});
        NoteExchangeFailed(ExchangeFailure::Why::NotSent, why);
        MsgBox(why, MsgIcon::Critical, QStringLiteral("Parameter Write"));
        return false;
    }
    // The journal gets the value without its channel digits.
    JournalledWrite journalled(item, channel, ToDecimalPoint(value));
    if (!ItemCommand(item))
        return false;
    const QString command = QStringLiteral("D") + text + CR;
    const bool answerExpected = !G.NoReplyNext;
    reply = SendReceive(command);
    // When no reply is expected, a send that neither timed out nor lost the line is journalled as
    // Sent, and later end() calls do nothing.
    if (!answerExpected && !G.TimeoutFlag && !LinkStatus::Instance().IsLost())
        journalled.end(WriteOutcome::Sent, {});
    if (!ReplyCheck(reply))
        return false;
    if (IsRefusal(reply)) {
        journalled.end(WriteOutcome::Refused, reply);
        NoteExchangeFailed(ExchangeFailure::Why::Refused, reply);
        MsgBox(QStringLiteral("invalid data ") + command + CRLF + QStringLiteral("at item ") +
                   QString::number(item),
               MsgIcon::Critical, QStringLiteral("Parameter Write"));
        return false;
    }
    journalled.end(WriteOutcome::Confirmed, reply);
    return true;
}

} // namespace

bool ParameterWrite(int16_t item, const QString &value, QString &reply)
{
    return writeItem(item, 0, value, reply);
}

bool ParameterWrite(int16_t item, int16_t channel, const QString &value, QString &reply)
{
    return writeItem(item, channel, value, reply);
}

// The payload is trimmed first; values outside -32768..32767, such as "40000", give nullopt.
std::optional<int16_t> WholeNumber(const QString &payload)
{
    bool ok = false;
    const int value = payload.trimmed().toInt(&ok, 10);
    if (!ok || value < std::numeric_limits<int16_t>::min() ||
        value > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int16_t(value);
}
