/*
 * Stands in for a hardware serial port by handing written bytes to a SimLine bound to a shared
 * SimModule and collecting what the line delivers. open, close and a line drop each reset the
 * buffered input. Bytes delivered while the port is closed are discarded, and input hands over
 * everything buffered at once. InstallSimModule makes the port factory build these ports, all
 * sharing one module.
 */
#include "sim/SimSerialPort.h"

#include "base/Resources.h"
#include "link/Communication.h"
#include "link/PortFailure.h"
#include "link/PortNames.h"
#include "sim/SimLine.h"
#include "sim/SimModule.h"

SimSerialPort::SimSerialPort(std::shared_ptr<SimModule> module, QObject *parent)
    : SerialPort(parent), m_module(std::move(module)), m_line(new SimLine(*m_module, this))
{
    // The open check stops replies that arrive after a close or a drop from reaching the next
    // session.
    connect(m_line, &SimLine::deliver, this, [this](const QByteArray &bytes) {
        if (m_open) {
            m_in += bytes;
            emit dataArrived();
        }
    });
    connect(m_line, &SimLine::dropped, this, &SimSerialPort::onDropped);
}

SimSerialPort::~SimSerialPort() = default;

bool SimSerialPort::open()
{
    if (commPort() < 1) {
        m_error = QStringLiteral("No communication port was chosen.");
        return false;
    }
    // A cablePort of 0 accepts any port number. Otherwise only that number opens, and the others
    // fail with a missing-device message.
    if (m_module->cablePort() != 0 && m_module->cablePort() != commPort()) {
        m_error = QStringLiteral("COM%1 cannot be opened: No such file or directory").arg(commPort());
        return false;
    }
    // Resets the line and empties the buffer so nothing from an earlier session leaks in.
    // clearLost undoes the mark set by onDropped.
    m_line->reset();
    m_in.clear();
    m_error.clear();
    m_open = true;
    clearLost();
    return true;
}

void SimSerialPort::close()
{
    m_open = false;
    m_line->reset();
    m_in.clear();
    m_error.clear();
}

bool SimSerialPort::isOpen() const
{
    return m_open;
}

bool SimSerialPort::output(const QByteArray &text)
{
    // Keeps an earlier error, such as the drop reason, rather than replacing it.
    if (!m_open) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("Port is not open.");
        return false;
    }
    // Returns true once the bytes reach the line. Any reply arrives later through the deliver
    // signal.
    m_line->receive(text);
    return true;
}

qint64 SimSerialPort::inBufferCount() const
{
    return m_open ? m_in.size() : 0;
}

// The swap leaves m_in empty and returns everything buffered. Unlike inBufferCount, this does not
// check m_open.
QByteArray SimSerialPort::input()
{
    QByteArray all;
    all.swap(m_in);
    return all;
}

QString SimSerialPort::errorString() const
{
    return m_error;
}

bool SimSerialPort::devicePresent(int portNumber) const
{
    return portNumber >= 1 && (m_module->cablePort() == 0 || m_module->cablePort() == portNumber);
}

// As the hardware port reports a USB adapter pulled out: closed, with the reason.
void SimSerialPort::onDropped()
{
    // The reason stays in m_error until the next open clears it.
    if (!m_open)
        return;
    m_open = false;
    m_in.clear();
    m_error = LoadResString(4864).arg(PortName(commPort()),
                                      SystemReasonText(QStringLiteral("Input/output error")));
    markLost();
}

std::shared_ptr<SimModule> InstallSimModule(std::shared_ptr<SimModule> module)
{
    // Every port built after this shares the one module, so module state such as faults and open
    // channels carries across ports and opens.
    SetSerialPortFactory([module] { return std::make_unique<SimSerialPort>(module); });
    return module;
}

std::shared_ptr<SimModule> InstallSimModule(const QString &model)
{
    return InstallSimModule(std::make_shared<SimModule>(model));
}
