#pragma once

#include "link/QtSerialPort.h"
#include "link/TcpSerialPort.h"

// The port the program talks through: the serial device that the port number stands for, or a
// serial device server when that device is a "tcp://HOST:PORT" address. Which one is decided at
// every open, so COM1 may be a USB adapter and COM2 a device server.
class DevicePort : public SerialPort
{
    Q_OBJECT
public:
    explicit DevicePort(QObject *parent = nullptr);

    bool open() override;
    void close() override { m_active->close(); }
    bool isOpen() const override { return m_active->isOpen(); }
    bool output(const QByteArray &text) override { return m_active->output(text); }
    qint64 inBufferCount() const override { return m_active->inBufferCount(); }
    QByteArray input() override { return m_active->input(); }
    QString errorString() const override { return m_active->errorString(); }
    QString deviceName() const override { return m_active->deviceName(); }
    bool devicePresent(int portNumber) const override;
    void checkLine() override { m_active->checkLine(); }

private:
    QtSerialPort m_serial;
    TcpSerialPort m_tcp;
    SerialPort *m_active = &m_serial;
};
