#pragma once

// The serial link: one port, opened with fixed line settings on the port the user picks, one
// command/reply exchange at a time under a 2000 ms reply time-out.

#include "link/SerialPort.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

inline const QString LineSettingsText = QStringLiteral("9600,n,8,1");
inline constexpr int ReplyTimeoutMs = 2000;

// The owner of the serial port control and the reply timer: the main window, or in tests a host
// of its own. The program-wide CommForm points at it.
class CommHost
{
public:
    CommHost();
    virtual ~CommHost();
    CommHost(const CommHost &) = delete;
    CommHost &operator=(const CommHost &) = delete;

    SerialPort &MSComm1() { return *m_port; }
    QTimer &Timer1() { return m_timer; }

    // The reply timer's tick: switches the timer off and records the time-out.
    void Timer1_Timer();

private:
    std::unique_ptr<SerialPort> m_port;
    QTimer m_timer;
};

// Test seam: makes the serial port of every CommHost created afterwards. Empty: the hardware port
// (a serial device, or a device server when the port's device is a tcp:// address).
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
void SetSerialPortFactory(SerialPortFactory factory);

// Opens the link if needed (asking for the port when the module has not answered yet) and enters
// group 1. Afterwards LinkUp tells whether the module answered.
void CommOpen();

// Closes the port and resets the link state.
void CommClose();

// The Connect command's hold on the link while it brings a module in. While one is held:
//  - CommOpen may open the link again after the port was lost; nothing else may (LinkStatus);
//  - while quiet, the link shows no boxes of its own for its failures and a CommOpen that fails
//    leaves the command states as they are: the Connect tells the user once why it failed and
//    puts the commands back itself.
// When it ends with the module answering (LinkUp), a lost link is up again.
class ConnectAttempt
{
public:
    enum class Failure
    {
        None,
        NoPort,   // no port was chosen, or it did not open
        NoAnswer, // the module did not answer the group select (or answered garbage)
    };

    ConnectAttempt();
    ~ConnectAttempt();
    ConnectAttempt(const ConnectAttempt &) = delete;
    ConnectAttempt &operator=(const ConnectAttempt &) = delete;

    // The link's own boxes are shown again from here on.
    void Speak() { m_quiet = false; }
    bool Quiet() const { return m_quiet; }

    // How CommOpen failed, with the port's own description for NoPort.
    Failure failure() const { return m_failure; }
    const QString &failureText() const { return m_failureText; }
    void noteFailure(Failure failure, const QString &text);

private:
    bool m_quiet = true;
    Failure m_failure = Failure::None;
    QString m_failureText;
};

// True while a ConnectAttempt keeps the link's failures to itself.
bool LinkFailuresQuiet();

// After a time-out that no box followed: waits up to one reply time-out for the module's late
// reply and keeps it from the next exchange (which counts it among the bytes it discards), as
// the time the user takes to read the time-out box otherwise allows. Ends at once when the reply
// has come.
void AwaitLateReply();

// One exchange: writes the command and collects the reply until a chunk ends with CR or the reply
// time-out passes. Returns the raw reply; empty after a port failure (TimeoutFlag is then set).
// Characters that arrived before the command are discarded, and an exchange asked for while
// another waits for its reply is refused: one command on the line at a time.
QString SendReceive(const QString &command);

// After a command sent without waiting for its reply (NoReplyNext): whether the module has sent a
// reply ("D" ... CR) since. What came is thrown away by the next exchange, as a late reply is.
bool UnaskedReplyArrived();

// How many received bytes were thrown away because they came before their command.
quint64 DiscardedInputBytes();

// True when every character is printable ASCII (space to tilde): text the module can take.
bool IsPlainText(const QString &text);
