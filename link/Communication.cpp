#include "link/Communication.h"

#include "base/MsgBox.h"
#include "base/Resources.h"
#include "link/DevicePort.h"
#include "link/EventWait.h"
#include "link/ExchangeFailure.h"
#include "link/ItemMap.h"
#include "link/LinkObserver.h"
#include "link/LinkRecovery.h"
#include "link/LinkStatus.h"
#include "link/LinkWindows.h"
#include "link/ModuleCommand.h"
#include "link/PortNames.h"
#include "link/TxtBus.h"
#include "model/Globals.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <limits>
#include <utility>

namespace {

SerialPortFactory &factorySlot()
{
    static SerialPortFactory factory;
    return factory;
}

const QString SendReceiveTitle = QStringLiteral("Send/Receive");
const QString PortNotOpenText = QStringLiteral("Port is not open.");

struct LinkState
{
    bool waiting = false;      // an exchange waits for its reply
    bool lossReported = false; // the loss of the open port has been told
    quint64 discarded = 0;     // bytes thrown away because they came before their command
    ConnectAttempt *attempt = nullptr; // the Connect bringing a module in, if one runs
    QByteArray late;                   // a late reply taken off the line, not yet counted
};

LinkState &link()
{
    static LinkState s;
    return s;
}

// Shows the link failure box (the port's own description, or resource 3000) and puts the commands
// back to idle. A Connect keeps the failure for its own box and puts the commands back itself.
void linkFailed(const QString &prompt,
                ConnectAttempt::Failure failure = ConnectAttempt::Failure::NoPort)
{
    if (link().attempt) {
        link().attempt->noteFailure(failure, prompt);
        if (link().attempt->Quiet())
            return;
    }
    MsgBox(prompt, MsgIcon::Exclamation, LoadResString(3001));
    CommandsIdle();
}

// After the port was lost only a Connect may reach the module again: nothing is sent on behalf of a
// window that stayed open meanwhile.
bool lostWithoutConnect()
{
    return LinkStatus::Instance().IsLost() && !link().attempt;
}

void tellEvent(LinkRecord::Kind kind, const QString &text)
{
    if (!CurrentLinkObserver())
        return;
    LinkRecord record;
    record.kind = kind;
    record.atMs = QDateTime::currentMSecsSinceEpoch();
    record.text = text;
    TellLinkObserver(record);
}

// One exchange as the observer gets it. Builds nothing while nobody observes.
class ExchangeRecorder
{
public:
    explicit ExchangeRecorder(const QByteArray &command) : m_observer(CurrentLinkObserver())
    {
        const bool retry = TakeRetryNote();
        if (!m_observer)
            return;
        m_record.atMs = QDateTime::currentMSecsSinceEpoch();
        m_record.command = command;
        if (retry)
            m_record.flags |= LinkRecord::Retry;
    }
    void discarded(const QByteArray &stale) { m_record.stale = stale; }
    void sent() { m_clock.start(); }
    // The reply so far, with the flags and text of how the exchange ended.
    void finish(const QByteArray &reply, quint16 flags = 0, const QString &text = {})
    {
        if (!m_observer || m_done)
            return;
        m_done = true;
        m_record.reply = reply;
        m_record.flags |= flags;
        m_record.text = text;
        // A round trip is a reply that came: none for a wait that ended otherwise.
        const quint16 noReply = LinkRecord::NoReplyAwaited | LinkRecord::NotSent |
                                LinkRecord::TimedOut | LinkRecord::PortError |
                                LinkRecord::Abandoned;
        if (m_clock.isValid() && !(flags & noReply))
            m_record.roundTripUs = qint32(qMin<qint64>(m_clock.nsecsElapsed() / 1000, std::numeric_limits<qint32>::max()));
        // The observer may have been replaced during the wait; the one now in place gets it.
        TellLinkObserver(m_record);
    }

private:
    LinkObserver *m_observer;
    LinkRecord m_record;
    QElapsedTimer m_clock;
    bool m_done = false;
};

// Opens the port on the chosen number; false with the failure already reported.
bool openChosenPort(SerialPort &port)
{
    const int chosen = G.PortNumber.value_or(0);
    // Another port than the one left open after a failed group select: switch to it.
    if (port.isOpen() && port.commPort() != chosen)
        port.close();
    if (port.isOpen())
        return true;
    port.setSettings(LineSettingsText);
    port.setCommPort(chosen);
    if (!port.open()) {
        tellEvent(LinkRecord::Kind::OpenFailed, port.errorString());
        linkFailed(port.errorString());
        return false;
    }
    link().lossReported = false;
    tellEvent(LinkRecord::Kind::Opened, PortLabel(chosen, port.deviceName()));
    // The lost link's port is no longer waited for once a port is open again.
    LinkRecovery::Instance().clear();
    return true;
}

// The port went away: one message, then the link is closed as Disconnect closes it and the
// commands go to their disconnected state once the running command has ended quietly.
void portLost(const SerialPort &port)
{
    if (link().lossReported)
        return;
    link().lossReported = true;
    LinkStatus::Instance().NoteLost();
    const int portNumber = G.PortNumber.value_or(port.commPort());
    tellEvent(LinkRecord::Kind::Lost, port.errorString());
    MsgBox(LoadResString(4501).arg(port.errorString()), MsgIcon::Critical, SendReceiveTitle);
    CommClose();
    LinkRecovery::Instance().noteLost(portNumber);
    ModuleCommand::Cancel(LinkLostToWindows);
}

// A failure of the exchange itself: told (a lost port as a lost connection), and the exchange
// counts as timed out so that the caller's reply check rejects it.
QString exchangeFailed(const SerialPort *port, const QString &description)
{
    if (port && port->lost() && !link().lossReported)
        portLost(*port);
    else if (!LinkFailuresQuiet())
        MsgBox(description, MsgIcon::Critical, SendReceiveTitle);
    G.TimeoutFlag = true;
    return {};
}

// One pass of the wait: runs the pending window events, and sleeps until the wait is woken when no
// reply characters are waiting. A deadline is armed during every wait, so the sleep ends.
void processEventsOnce(SerialPort &port, EventWait &wait)
{
    if (port.inBufferCount() > 0 || !port.isOpen())
        QCoreApplication::processEvents();
    else
        wait.sleep();
}

} // namespace

CommHost::CommHost()
    : m_port(factorySlot() ? factorySlot()() : std::make_unique<DevicePort>())
{
    link().lossReported = false;
    LinkStatus::Instance().Reset();
    m_timer.setTimerType(Qt::PreciseTimer); // a coarse timer fires up to 5 % early
    m_timer.setInterval(ReplyTimeoutMs);
    m_timer.setSingleShot(false);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Timer1_Timer(); });
    // A port lost while nothing waits for it is told when the event loop next runs; a wait that
    // notices it first tells it itself, and only once.
    SerialPort *port = m_port.get();
    QObject::connect(
        port, &SerialPort::portLost, port,
        [this, port] {
            if (G.CommForm == this && port->lost())
                portLost(*port);
        },
        Qt::QueuedConnection);
}

CommHost::~CommHost()
{
    if (G.CommForm == this)
        G.CommForm = nullptr;
}

void CommHost::Timer1_Timer()
{
    m_timer.stop();
    G.TimeoutFlag = true;
}

void SetSerialPortFactory(SerialPortFactory factory)
{
    factorySlot() = std::move(factory);
}

quint64 DiscardedInputBytes()
{
    return link().discarded;
}

void CommOpen()
{
    if (ModuleCommand::Cancelled())
        return;
    if (!G.CommForm) {
        linkFailed(PortNotOpenText);
        return;
    }
    SerialPort &port = G.CommForm->MSComm1();
    if (!G.LinkUp) {
        if (lostWithoutConnect()) {
            // Not even the port dialog: the module comes back through Connect (or Reconnect).
            MsgBox(LoadResString(4873), MsgIcon::Exclamation, LoadResString(3001));
            return;
        }
        // After a lost link whose device is back, the same port is taken without asking.
        const auto back = LinkRecovery::Instance().portBack();
        if (back) {
            G.PortNumber = int16_t(*back);
        } else if (!ChoosePort()) {
            // Closing the port dialog by its frame is no choice: nothing is opened.
            linkFailed(QStringLiteral("No communication port was chosen."));
            return;
        }
        if (!openChosenPort(port)) {
            // The device is there but will not open (held by another program, no access): the
            // next Connect asks for the port again, so that another one can be chosen.
            if (back)
                LinkRecovery::Instance().clear();
            return;
        }
    }
    QString reply;
    G.LinkUp = GroupCommand(Group::Items, reply);
    if (!G.LinkUp && !ModuleCommand::Cancelled())
        linkFailed(LoadResString(3000), ConnectAttempt::Failure::NoAnswer);
}

ConnectAttempt::ConnectAttempt()
{
    if (!link().attempt)
        link().attempt = this;
}

ConnectAttempt::~ConnectAttempt()
{
    if (link().attempt != this)
        return;
    link().attempt = nullptr;
    if (G.LinkUp)
        LinkStatus::Instance().NoteUpAgain();
}

void ConnectAttempt::noteFailure(Failure failure, const QString &text)
{
    if (m_failure != Failure::None)
        return; // the first failure is the reason
    m_failure = failure;
    m_failureText = text;
}

bool LinkFailuresQuiet()
{
    return link().attempt && link().attempt->Quiet();
}

namespace {

// A wait's own deadline, one reply time-out long, whatever happens to the shared reply timer
// meanwhile. A precise timer: a coarse one fires up to 5 % early.
class ReplyDeadline : public WaitDeadline
{
public:
    explicit ReplyDeadline(const QTimer &replyTimer)
        : WaitDeadline(replyTimer.interval() > 0 ? replyTimer.interval() : ReplyTimeoutMs)
    {
    }

    // What ends a reply wait: characters arriving, the port lost, this deadline and the reply
    // timer, and a command ended on purpose (which wakes every wait).
    void wakeOnReply(EventWait &wait, const SerialPort &port, const QTimer &replyTimer) const
    {
        wait.wakeOn(&port, &SerialPort::dataArrived);
        wait.wakeOn(&port, &SerialPort::portLost);
        wait.wakeOn(&replyTimer, &QTimer::timeout);
        wakes(wait);
    }
};

} // namespace

void AwaitLateReply()
{
    if (!G.CommForm || ModuleCommand::Cancelled())
        return;
    SerialPort &port = G.CommForm->MSComm1();
    const QTimer &timer = G.CommForm->Timer1();
    const ReplyDeadline deadline(timer);
    EventWait wait;
    deadline.wakeOnReply(wait, port, timer);
    while (!deadline.expired() && port.isOpen() && !ModuleCommand::Cancelled()) {
        processEventsOnce(port, wait);
        if (port.inBufferCount() == 0)
            continue;
        const QByteArray chunk = port.input();
        link().late += chunk;
        if (chunk.endsWith('\r'))
            return;
    }
}

void CommClose()
{
    if (G.CommForm) {
        G.CommForm->Timer1().stop();
        SerialPort &port = G.CommForm->MSComm1();
        if (port.isOpen()) {
            const QString label = PortLabel(port.commPort(), port.deviceName());
            port.close();
            tellEvent(LinkRecord::Kind::Closed, label);
        }
    }
    G.PortNumber.reset();
    G.LinkUp = false;
    G.TimeoutFlag = false;
    link().late.clear();
}

bool UnaskedReplyArrived()
{
    if (!G.CommForm)
        return false;
    SerialPort &port = G.CommForm->MSComm1();
    // Kept like a late reply: the next exchange throws it away and the log shows it there.
    if (port.isOpen() && port.inBufferCount() > 0)
        link().late += port.input();
    return link().late.startsWith('D') && link().late.endsWith('\r');
}

bool IsPlainText(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

QString SendReceive(const QString &command)
{
    // Made first, so that a retry noted for this exchange never passes to a later one.
    const QByteArray bytes = command.toLatin1();
    ExchangeRecorder record(bytes);
    if (ModuleCommand::Cancelled()) {
        G.TimeoutFlag = true;
        return {};
    }
    // How the exchange ended, for the command that tells the user where it stopped.
    const auto failed = [&command](ExchangeFailure::Why why, const QString &received = {},
                                   const QString &detail = {}) {
        NoteExchange(command, received);
        NoteExchangeFailed(why, detail);
    };
    if (lostWithoutConnect()) {
        // No bytes on the wire; the caller's reply check rejects the exchange.
        record.finish({}, LinkRecord::NotSent, LoadResString(4873));
        failed(ExchangeFailure::Why::NotSent, {}, LoadResString(4873));
        return exchangeFailed(nullptr, LoadResString(4873));
    }
    if (!G.CommForm) {
        record.finish({}, LinkRecord::NotSent, PortNotOpenText);
        failed(ExchangeFailure::Why::NotSent, {}, PortNotOpenText);
        return exchangeFailed(nullptr, PortNotOpenText);
    }
    if (link().waiting) {
        // Never a second command on the wire while a reply is awaited: this one fails, the
        // waiting one goes on and gets its own reply.
        record.finish({}, LinkRecord::NotSent, LoadResString(4502));
        failed(ExchangeFailure::Why::NotSent, {}, LoadResString(4502));
        MsgBox(LoadResString(4502), MsgIcon::Critical, SendReceiveTitle);
        return {};
    }
    // One command per text: a CR or any other control or non-ASCII character inside it never
    // reaches the line.
    if (!command.endsWith(QLatin1Char('\r')) || !IsPlainText(command.chopped(1))) {
        const QString why = LoadResString(4503).arg(VisibleText(command));
        record.finish({}, LinkRecord::NotSent, why);
        failed(ExchangeFailure::Why::NotSent, {}, why);
        return exchangeFailed(nullptr, why);
    }

    SerialPort &port = G.CommForm->MSComm1();
    QTimer &timer = G.CommForm->Timer1();

    // Characters waiting now came before this command (a reply that arrived after its time-out):
    // they are never taken as its reply.
    QByteArray stale = std::exchange(link().late, {});
    if (port.inBufferCount() > 0)
        stale += port.input();
    if (!stale.isEmpty()) {
        link().discarded += quint64(stale.size());
        record.discarded(stale);
    }

    record.sent();
    if (!port.output(bytes)) {
        record.finish({}, LinkRecord::PortError, port.errorString());
        failed(port.lost() ? ExchangeFailure::Why::LineLost : ExchangeFailure::Why::NotSent, {},
               port.errorString());
        return exchangeFailed(&port, port.errorString());
    }
    timer.start();

    if (G.NoReplyNext && command.startsWith(QLatin1Char('D'))) {
        G.NoReplyNext = false;
        timer.stop();
        record.finish({}, LinkRecord::NoReplyAwaited);
        NoteExchange(command, command);
        return command;
    }

    const ReplyDeadline deadline(timer);
    EventWait wait;
    deadline.wakeOnReply(wait, port, timer);

    link().waiting = true;
    QByteArray reply;
    bool timedOut = false;
    for (;;) {
        processEventsOnce(port, wait);
        if (ModuleCommand::Cancelled()) {
            link().waiting = false;
            timer.stop();
            G.TimeoutFlag = true;
            record.finish(reply, LinkRecord::Abandoned);
            // Ended by the loss of the line (told while this wait ran), or by the user.
            failed(link().lossReported ? ExchangeFailure::Why::LineLost
                                       : ExchangeFailure::Why::Ended,
                   QString::fromLatin1(reply));
            return {};
        }
        if (deadline.expired())
            G.TimeoutFlag = true;
        if (G.TimeoutFlag && port.isOpen() && port.inBufferCount() == 0)
            port.checkLine(); // no reply: is the line itself still there?
        if (G.TimeoutFlag && port.isOpen()) {
            timedOut = true;
            break;
        }
        if (!port.isOpen()) {
            // The device went away during the wait.
            link().waiting = false;
            timer.stop();
            record.finish(reply, LinkRecord::PortError, port.errorString());
            failed(ExchangeFailure::Why::LineLost, QString::fromLatin1(reply));
            return exchangeFailed(&port, port.errorString());
        }
        if (port.inBufferCount() == 0)
            continue;
        const QByteArray chunk = port.input();
        reply += chunk;
        if (chunk.endsWith('\r')) {
            timedOut = G.TimeoutFlag;
            break;
        }
    }
    link().waiting = false;
    record.finish(reply, timedOut ? quint16(LinkRecord::TimedOut) : quint16(0));
    if (timedOut) {
        failed(ExchangeFailure::Why::NoAnswer, QString::fromLatin1(reply));
        if (!LinkFailuresQuiet())
            MsgBox(QStringLiteral("Timeout"), MsgIcon::Critical, SendReceiveTitle);
    } else {
        NoteExchange(command, QString::fromLatin1(reply));
    }
    timer.stop();
    return QString::fromLatin1(reply);
}
