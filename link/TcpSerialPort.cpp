#include "link/TcpSerialPort.h"

#include "base/Resources.h"
#include "link/EventWait.h"
#include "link/PortFailure.h"
#include "link/PortNames.h"

#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

int &connectTimeoutSlot()
{
    static int ms = 0;
    return ms;
}

// A refusal this soon after a quick connect attempt answered is most likely the device server
// still holding that attempt's connection (many take one client at a time): worth another try.
constexpr qint64 ProbeGraceMs = 3000;
constexpr qint64 ProbeSettleMs = 200;
constexpr int RetryMs = 100;

TcpFailure failureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return TcpFailure::Refused;
    case QAbstractSocket::HostNotFoundError:
        return TcpFailure::NameNotFound;
    case QAbstractSocket::NetworkError:
        return TcpFailure::Unreachable;
    case QAbstractSocket::SocketTimeoutError:
        return TcpFailure::TimedOut;
    case QAbstractSocket::RemoteHostClosedError:
        return TcpFailure::Closed;
    default:
        return TcpFailure::Other;
    }
}

// Runs the event loop until `done` holds or `ms` pass, asleep in between; woken by the socket's
// state changes and a timer armed for the deadline.
template <typename Done>
bool waitFor(int ms, const QTcpSocket *socket, Done done)
{
    const WaitDeadline deadline(ms);
    EventWait wait;
    deadline.wakes(wait);
    if (socket) {
        wait.wakeOn(socket, &QAbstractSocket::stateChanged);
        wait.wakeOn(socket, &QAbstractSocket::errorOccurred);
    }
    while (!done() && !deadline.expired())
        wait.sleep();
    return done();
}

} // namespace

// One quick connect attempt to an address, in the background.
class TcpProbe
{
public:
    explicit TcpProbe(const QString &device) : device(device)
    {
        timer.setSingleShot(true);
        QObject::connect(&socket, &QTcpSocket::connected, [this] { finish(true); });
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this] { finish(false); });
        QObject::connect(&timer, &QTimer::timeout, [this] { finish(false); });
    }

    // Starts an attempt at the next pass of the event loop, unless one is under way. Deferred so
    // that an open() that follows the question at once (Reconnect asks whether the address answers,
    // then connects) can call it off: the attempt's connection would compete with the real one at a
    // device server that takes one client.
    void startSoon()
    {
        if (running || pending)
            return;
        pending = true;
        QTimer::singleShot(0, &socket, [this] {
            if (std::exchange(pending, false))
                start();
        });
    }

    // Calls off an attempt not yet made and ends one under way.
    void cancel()
    {
        pending = false;
        if (running)
            finish(false);
    }

    // How long ago the last attempt's connection was closed; -1 when none was made.
    qint64 msSinceEnd() const { return ended.isValid() ? ended.elapsed() : -1; }

    const QString device;
    QTcpSocket socket;
    QTimer timer;
    bool running = false;
    bool pending = false;
    bool answered = false;
    QElapsedTimer answeredAt;

private:
    QElapsedTimer ended;

    void start()
    {
        const auto address = ParseTcpAddress(device);
        if (!address || running)
            return;
        running = true;
        timer.start(TcpSerialPort::ProbeTimeoutMs);
        socket.connectToHost(address->host, address->port);
    }

    void finish(bool ok)
    {
        if (!running)
            return;
        running = false;
        timer.stop();
        answered = ok;
        if (ok)
            answeredAt.start();
        // Closed at once, so that a device server taking one client is free for the real open.
        socket.abort();
        ended.start();
    }
};

TcpSerialPort::TcpSerialPort(QObject *parent) : SerialPort(parent)
{
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpSerialPort::onError);
    connect(&m_socket, &QTcpSocket::readyRead, this, &SerialPort::dataArrived);
}

TcpSerialPort::~TcpSerialPort() = default;

void TcpSerialPort::setConnectTimeoutMs(int ms)
{
    connectTimeoutSlot() = ms;
}

int TcpSerialPort::connectTimeoutMs()
{
    return connectTimeoutSlot() > 0 ? connectTimeoutSlot() : DefaultConnectTimeoutMs;
}

void TcpSerialPort::onError(QAbstractSocket::SocketError error)
{
    if (m_connecting)
        return; // open() tells it
    // A look at the line that found nothing to read (checkLine()) ends in a time-out of its own;
    // the connection is there.
    if (error == QAbstractSocket::SocketTimeoutError)
        return;
    // The connection went away (peer closed, reset, network failure): as a pulled cable. The
    // socket is closed so that waits end at once.
    if (lost())
        return;
    m_error = TcpLostText(commPort(), m_device, failureOf(error), m_socket.errorString());
    m_socket.abort();
    markLost();
}

bool TcpSerialPort::connectOnce(const TcpAddress &address, int remainingMs)
{
    m_timedOut = false;
    m_socket.abort();
    m_socket.connectToHost(address.host, address.port);
    const bool connected = waitFor(remainingMs, &m_socket,
                                   [this] {
                                       return m_socket.state() == QAbstractSocket::ConnectedState ||
                                              m_socket.state() == QAbstractSocket::UnconnectedState;
                                   }) &&
                           m_socket.state() == QAbstractSocket::ConnectedState;
    if (!connected && m_socket.state() != QAbstractSocket::UnconnectedState)
        m_timedOut = true;
    return connected;
}

bool TcpSerialPort::probeAnsweredLately() const
{
    return m_probe && m_probe->answered && m_probe->answeredAt.isValid() &&
           m_probe->answeredAt.elapsed() < ProbeGraceMs;
}

bool TcpSerialPort::open()
{
    if (commPort() < 1) {
        m_error = QStringLiteral("No communication port was chosen.");
        return false;
    }
    m_device = PortDeviceName(commPort()).trimmed();
    QString why;
    const auto address = ParseTcpAddress(m_device, &why);
    if (!address) {
        m_error = TcpAddressFailureText(commPort(), m_device, why);
        return false;
    }
    const bool retryRefusal = probeAnsweredLately();
    // From here no quick check starts (a window polling during the waits below would compete
    // with the real connection).
    m_connecting = true;
    if (m_probe) {
        // A server that takes one client may still hold the attempt's connection: it is given a
        // moment to see it go before the real connection comes.
        m_probe->cancel();
        const qint64 since = m_probe->msSinceEnd();
        if (since >= 0 && since < ProbeSettleMs)
            waitFor(int(ProbeSettleMs - since), nullptr, [] { return false; });
    }
    QElapsedTimer clock;
    clock.start();
    const int timeout = connectTimeoutMs();
    bool connected = connectOnce(*address, timeout);
    while (!connected && retryRefusal && !m_timedOut &&
           m_socket.error() == QAbstractSocket::ConnectionRefusedError &&
           clock.elapsed() + RetryMs < timeout) {
        waitFor(RetryMs, nullptr, [] { return false; });
        connected = connectOnce(*address, int(timeout - clock.elapsed()));
    }
    m_connecting = false;
    if (!connected) {
        const TcpFailure failure = m_timedOut ? TcpFailure::TimedOut : failureOf(m_socket.error());
        m_error =
            TcpOpenFailureText(commPort(), m_device, failure, m_socket.errorString(), timeout);
        m_socket.abort();
        return false;
    }
    // Each command is one small write: sent at once, not held back to gather more.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_error.clear();
    clearLost();
    return true;
}

void TcpSerialPort::close()
{
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    m_error.clear();
}

bool TcpSerialPort::isOpen() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool TcpSerialPort::output(const QByteArray &text)
{
    if (!isOpen()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Port is not open.");
        return false;
    }
    if (m_socket.write(text) != text.size()) {
        m_error =
            QStringLiteral("%1: %2").arg(PortLabel(commPort(), m_device), m_socket.errorString());
        return false;
    }
    // Hand the text to the network now rather than at the next pass of the event loop.
    m_socket.flush();
    return true;
}

void TcpSerialPort::checkLine()
{
    // A peer's close is normally reported as it happens; where it was not (seen under Wine), one
    // look at the socket without waiting reads the end of the connection, and onError() takes
    // it as lost.
    if (isOpen() && m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.waitForReadyRead(0);
}

qint64 TcpSerialPort::inBufferCount() const
{
    return isOpen() ? m_socket.bytesAvailable() : 0;
}

QByteArray TcpSerialPort::input()
{
    return isOpen() ? m_socket.readAll() : QByteArray();
}

QString TcpSerialPort::errorString() const
{
    return m_error;
}

QString TcpSerialPort::deviceName() const
{
    return m_device.isEmpty() ? SerialPort::deviceName() : m_device;
}

bool TcpSerialPort::devicePresent(int portNumber) const
{
    const QString device = PortDeviceName(portNumber).trimmed();
    if (!ParseTcpAddress(device))
        return false;
    if (!m_probe || m_probe->device != device)
        m_probe = std::make_unique<TcpProbe>(device);
    const bool answered = m_probe->answered;
    // Never while this port connects or is connected: the check's connection would compete with
    // its own at a server that takes one client.
    if (!m_connecting && !isOpen())
        m_probe->startSoon();
    return answered;
}
