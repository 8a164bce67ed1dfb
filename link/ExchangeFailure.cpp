/*
 * Keeps a record of the latest command/reply exchange and, when one fails, a copy of it with the
 * reason, so that a write series can tell the user at which item and channel it stopped.
 * NoteExchange fills the current record and stamps it with the item last selected.
 * NoteExchangeFailed copies that record into the failed slot, and ExchangeFailureText and
 * WriteSeries turn it into resource texts. WriteSeries objects nest through a shared pointer, each
 * restoring the outer one when destroyed, and EchoConfirmed counts confirmed writes on the
 * innermost one.
 */
#include "link/ExchangeFailure.h"

#include "base/Resources.h"
#include "link/TxtBus.h"

namespace {

struct Records
{
    ExchangeFailure last;   // the exchange on the line now, or the one before
    ExchangeFailure failed; // the last one that failed
    // It stays -1 until an item is selected, and a failure noted then gets the text without an
    // item number (resource 4832).
    int item = -1;
    WriteSeries *series = nullptr;
};

Records &records()
{
    static Records r;
    return r;
}

// A command or reply as the user may read it: without the closing CR, other control characters
// as their codes.
QString shown(const QString &text)
{
    return VisibleText(text.endsWith(QLatin1Char('\r')) ? text.chopped(1) : text);
}

} // namespace

const ExchangeFailure &LastExchangeFailure()
{
    return records().failed;
}

void ClearExchangeFailure()
{
    records().failed = ExchangeFailure();
}

void NoteItemSelected(int item)
{
    records().item = item;
}

void NoteExchange(const QString &sent, const QString &received)
{
    Records &r = records();
    r.last.sent = sent.endsWith(QLatin1Char('\r')) ? sent.chopped(1) : sent;
    r.last.received = received;
    r.last.item = r.item;
}

void NoteExchangeFailed(ExchangeFailure::Why why, const QString &detail)
{
    Records &r = records();
    // Copies the last exchange, so a failure noted right after NoteExchange carries its command
    // and reply; EchoConfirmed relies on this to report a wrong echo with the exchange just made.
    r.failed = r.last;
    r.failed.why = why;
    r.failed.detail = detail;
}

QString ExchangeFailureText(const ExchangeFailure &failure)
{
    const QString sent = shown(failure.sent);
    const QString received = shown(failure.received);
    switch (failure.why) {
    case ExchangeFailure::Why::None:
        return {};
    case ExchangeFailure::Why::NoAnswer:
        return received.isEmpty() ? LoadResString(4833).arg(sent)
                                  : LoadResString(4834).arg(sent, received);
    case ExchangeFailure::Why::Invalid:
        return LoadResString(4835).arg(sent, received);
    case ExchangeFailure::Why::WrongAnswer:
        return LoadResString(4836).arg(sent, received);
    case ExchangeFailure::Why::Refused:
        return LoadResString(4837).arg(sent, failure.detail);
    case ExchangeFailure::Why::LineLost:
        return LoadResString(4838).arg(sent);
    case ExchangeFailure::Why::NotSent:
        return LoadResString(4839).arg(sent, failure.detail);
    case ExchangeFailure::Why::Ended:
        return LoadResString(4840).arg(sent);
    }
    return {};
}

// Clears the failure so that stoppedText reports only what fails during this series; the outer
// series is kept so that it can be restored.
WriteSeries::WriteSeries() : m_outer(records().series)
{
    records().series = this;
    ClearExchangeFailure();
}

WriteSeries::~WriteSeries()
{
    records().series = m_outer;
}

QString WriteSeries::stoppedText() const
{
    const ExchangeFailure &failure = LastExchangeFailure();
    const QString why = ExchangeFailureText(failure);
    if (why.isEmpty())
        return {};
    if (failure.item < 0)
        return LoadResString(4832).arg(why);
    // A channel above zero adds the channel and channel count, for example channel 2 of 4 at item
    // 7.
    if (m_channel > 0)
        return LoadResString(4830).arg(m_channel).arg(m_channels).arg(failure.item).arg(why);
    return LoadResString(4831).arg(failure.item).arg(why);
}

QString WriteSeries::doneText() const
{
    if (m_confirmed == 0)
        return LoadResString(4843);
    return m_confirmed == 1 ? LoadResString(4841) : LoadResString(4842).arg(m_confirmed);
}

bool EchoConfirmed(bool matches)
{
    Records &r = records();
    if (!matches)
        NoteExchangeFailed(ExchangeFailure::Why::WrongAnswer);
    else if (r.series)
        ++r.series->m_confirmed;
    return matches;
}

void WritingChannel(int channel, int channels)
{
    if (WriteSeries *series = records().series) {
        series->m_channel = channel;
        series->m_channels = channels;
    }
}
