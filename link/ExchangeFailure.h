#pragma once

// What became of the last exchange that failed, kept by the link and the item protocol so that a
// command can tell the user where and why it stopped without the link showing anything itself;
// and a series of writes (a download) that counts the settings the module confirmed.

#include <QString>

struct ExchangeFailure
{
    enum class Why
    {
        None,
        NoAnswer,    // nothing, or no whole reply, within the reply time-out
        Invalid,     // a reply that is not "D" ... CR in plain text
        Refused,     // the module answered "illegal OPE" or "invalid data"
        WrongAnswer, // a valid reply, but not the echo of what was written
        LineLost,    // the port went away during the exchange
        NotSent,     // refused before it reached the line
        Ended,       // the command was ended before its reply came (Disconnect, Exit)
    };
    Why why = Why::None;
    int item = -1;    // the item selected when it failed; -1: none (a group select)
    QString sent;     // the command as written, without its CR
    QString received; // every character received for it
    QString detail;   // Refused: the module's payload; NotSent: why
};

// The last exchange that failed since ClearExchangeFailure.
const ExchangeFailure &LastExchangeFailure();
void ClearExchangeFailure();

// The link's records of each exchange as it happens: the command went out (or was kept back),
// and how its wait ended.
void NoteExchange(const QString &sent, const QString &received);
void NoteExchangeFailed(ExchangeFailure::Why why, const QString &detail = {});
void NoteItemSelected(int item);

// The failure in the user's language, without where it happened ("the module answered D18 to
// D0717"); empty for none.
QString ExchangeFailureText(const ExchangeFailure &failure);

// A download: a series of writes whose echoes are checked. While one is alive, EchoConfirmed
// counts into it and WritingChannel tells it which channel the writes are for.
class WriteSeries
{
public:
    WriteSeries();
    ~WriteSeries();
    WriteSeries(const WriteSeries &) = delete;
    WriteSeries &operator=(const WriteSeries &) = delete;

    int confirmed() const { return m_confirmed; }
    // "Channel 7 of 16, item 5: the module answered D18 to D0717"; empty when no exchange failed.
    QString stoppedText() const;
    // "Download complete: 49 settings written and confirmed."
    QString doneText() const;

private:
    friend bool EchoConfirmed(bool matches);
    friend void WritingChannel(int channel, int channels);
    WriteSeries *m_outer;
    int m_confirmed = 0;
    int m_channel = 0;
    int m_channels = 0;
};

// The outcome of a write's echo check: counted when the module gave back what was written,
// noted as the failure of the last exchange when it did not. Returns `matches`.
bool EchoConfirmed(bool matches);

// The writes that follow are for this channel (0: module level).
void WritingChannel(int channel, int channels);
