#pragma once

#include "link/SerialPort.h"
#include "link/TcpAddress.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <memory>

class TcpProbe;

// A serial line reached through a serial device server in raw TCP mode: the port's device is
// "tcp://HOST:PORT" and the server passes bytes between the connection and its serial line
// unchanged. The line settings are kept but not applied: the device server has its own.
class TcpSerialPort : public SerialPort
{
    Q_OBJECT
public:
    explicit TcpSerialPort(QObject *parent = nullptr);
    ~TcpSerialPort() override;

    // Connects to the address of the port's device, running the event loop until it answers or
    // the connect time-out passes.
    bool open() override;
    void close() override;
    bool isOpen() const override;
    bool output(const QByteArray &text) override;
    qint64 inBufferCount() const override;
    QByteArray input() override;
    QString errorString() const override;
    QString deviceName() const override;
    // Whether the address answered the last quick connect attempt; each call starts the next
    // attempt (in the background, bounded by ProbeTimeoutMs) unless one is under way, so that a
    // window polling for the module's return never waits on the network. None is made while the
    // port connects or is connected, and an open() calls off one that has not started yet.
    bool devicePresent(int portNumber) const override;
    void checkLine() override;

    static constexpr int DefaultConnectTimeoutMs = 4000;
    static constexpr int ProbeTimeoutMs = 1500;
    // Test seam: the connect time-out of every open from now on (0: the default).
    static void setConnectTimeoutMs(int ms);
    static int connectTimeoutMs();

private:
    void onError(QAbstractSocket::SocketError error);
    bool connectOnce(const TcpAddress &address, int remainingMs);
    bool probeAnsweredLately() const;

    QTcpSocket m_socket;
    QString m_error;
    QString m_device; // the device of the last open
    bool m_connecting = false; // open() is under way
    bool m_timedOut = false;
    mutable std::unique_ptr<TcpProbe> m_probe; // devicePresent() keeps its attempt here
};
