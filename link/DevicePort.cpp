/*
 * Forwards every call to one of two inner ports, the serial one or the tcp one, which each open
 * chooses from the device name of the port number; signals from the inner port not in use are
 * dropped.
 */
#include "link/DevicePort.h"

#include "link/PortNames.h"

DevicePort::DevicePort(QObject *parent) : SerialPort(parent)
{
    for (SerialPort *port :
         {static_cast<SerialPort *>(&m_serial), static_cast<SerialPort *>(&m_tcp)})
    {
        connect(port, &SerialPort::portLost, this, [this, port] {
            if (port == m_active)
                markLost();
        });
        connect(port, &SerialPort::dataArrived, this, [this, port] {
            if (port == m_active)
                emit dataArrived();
        });
    }
}

bool DevicePort::open()
{
    SerialPort *wanted =
        IsTcpAddress(PortDeviceName(commPort())) ? static_cast<SerialPort *>(&m_tcp) : &m_serial;
    // When the choice changes, the port chosen before is closed, so switching from tcp to serial
    // does not leave the old connection open.
    if (wanted != m_active)
        m_active->close();
    m_active = wanted;
    m_active->setSettings(settings());
    m_active->setCommPort(commPort());
    if (!m_active->open())
        return false;
    clearLost();
    return true;
}

bool DevicePort::devicePresent(int portNumber) const
{
    return IsTcpAddress(PortDeviceName(portNumber)) ? m_tcp.devicePresent(portNumber)
                                                    : m_serial.devicePresent(portNumber);
}
