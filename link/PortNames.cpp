/*
 * Maps a port number to the device to open, and keeps the user's choice of adapter between runs.
 * ResolvePort tries the environment variable first, then the adapter remembered in the settings,
 * then the standard device. A remembered adapter with a USB identity is looked up among
 * PresentPorts by vendor, product and serial number, so its current path replaces the stored one.
 * The port lister, the settings file path and the port names are process-wide statics that
 * SetPortLister, SetPortSettingsFile and NamePort replace. On Windows, device names are compared
 * and normalised by COM number and in any case; on Linux they are compared as plain strings.
 */
#include "link/PortNames.h"

#include "base/Platform.h"
#include "base/Resources.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSettings>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

PortLister &listerSlot()
{
    // An empty lister means the system's list; PresentPorts checks for this on each call.
    static PortLister lister;
    return lister;
}

QString &settingsFileSlot()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> openSettings()
{
    // A set path selects an INI file; an empty one selects the native user settings under the
    // program's organisation and application names. Each call makes a new QSettings, which writes
    // its changes when the caller's pointer is destroyed.
    if (!settingsFileSlot().isEmpty())
        return std::make_unique<QSettings>(settingsFileSlot(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Tarvik"), QStringLiteral("tarvik"));
}

QString groupOf(int portNumber)
{
    // Each port number has a group of its own, Ports/COM1 for port 1, on every platform.
    return QStringLiteral("Ports/COM%1").arg(portNumber);
}

// What the user knows a present port by and what is opened: /dev/ttyUSB0 on Linux; COM7 on
// Windows, whose system location \\.\COM7 the serial port makes of it again.
QString deviceOf(const QSerialPortInfo &info)
{
    return CurrentPlatform() == Platform::Windows ? info.portName() : info.systemLocation();
}

// Windows lists its ports by kind of device, not by number: COM3 after COM10.
void sortByComNumber(QList<PortEntry> &ports)
{
    std::stable_sort(ports.begin(), ports.end(), [](const PortEntry &a, const PortEntry &b) {
        const int na = WindowsComNumber(a.device);
        const int nb = WindowsComNumber(b.device);
        // Names without a COM number (0) sort after every numbered one, and stable_sort keeps
        // their system order: COM10, COM3, CNCA0 become COM3, COM10, CNCA0.
        return (na == 0 ? INT_MAX : na) < (nb == 0 ? INT_MAX : nb);
    });
}

QList<PortEntry> systemPorts()
{
    QList<PortEntry> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortEntry port;
        port.device = deviceOf(info);
        port.description = info.description();
        port.maker = info.manufacturer();
        port.serialNumber = info.serialNumber();
        // A port without USB identifiers gets 0 for them, which RememberedAdapter::hasIdentity
        // reads as no identity.
        port.vendorId = info.hasVendorIdentifier() ? info.vendorIdentifier() : 0;
        port.productId = info.hasProductIdentifier() ? info.productIdentifier() : 0;
        ports.append(port);
    }
    if (CurrentPlatform() == Platform::Windows)
        sortByComNumber(ports);
    return ports;
}

// A device that is there now. On Windows only the system's list of ports can tell: COM7 is no
// file. On Linux a device path that exists (a symlink counts when its target does).
bool deviceExists(const QString &device)
{
    if (CurrentPlatform() == Platform::Windows) {
        // This goes through PresentPorts, so a lister set by tests also decides presence here.
        for (const PortEntry &port : PresentPorts()) {
            if (SamePortDevice(port.device, device))
                return true;
        }
        return false;
    }
    // The serial port looks for a name that is no absolute path in /dev.
    return QFileInfo::exists(device.startsWith(QLatin1Char('/')) ? device : "/dev/" + device);
}

// Among the present ports, the remembered adapter: by identity, the one at its old path first
// when several alike adapters carry no serial number of their own.
std::optional<PortEntry> findAdapter(const RememberedAdapter &adapter,
                                     const QList<PortEntry> &ports)
{
    std::optional<PortEntry> first;
    for (const PortEntry &port : ports) {
        // A port at the remembered path wins at once; otherwise the first alike port in list order
        // is kept. With two alike adapters at ttyUSB1 and ttyUSB0 and ttyUSB0 remembered, the
        // ttyUSB0 entry is returned.
        if (!adapter.isAdapter(port))
            continue;
        if (SamePortDevice(port.device, adapter.device))
            return port;
        if (!first)
            first = port;
    }
    return first;
}

std::optional<PortEntry> entryAt(const QString &device, const QList<PortEntry> &ports)
{
    for (const PortEntry &port : ports) {
        if (SamePortDevice(port.device, device))
            return port;
    }
    return std::nullopt;
}

} // namespace

bool RememberedAdapter::isAdapter(const PortEntry &port) const
{
    // With an identity, all three values must be equal, so an adapter remembered without a serial
    // number matches only ports that also report none.
    if (!hasIdentity())
        return SamePortDevice(port.device, device);
    return port.vendorId == vendorId && port.productId == productId &&
           port.serialNumber == serialNumber;
}

QList<PortEntry> PresentPorts()
{
    return listerSlot() ? listerSlot()() : systemPorts();
}

void SetPortLister(PortLister lister)
{
    listerSlot() = std::move(lister);
}

void SetPortSettingsFile(const QString &path)
{
    settingsFileSlot() = path;
}

std::optional<RememberedAdapter> RememberedAdapterOf(int portNumber)
{
    const auto settings = openSettings();
    settings->beginGroup(groupOf(portNumber));
    RememberedAdapter adapter;
    adapter.device = settings->value(QStringLiteral("device")).toString();
    // A missing or empty device key means nothing is remembered, and the other keys are not read.
    if (adapter.device.isEmpty())
        return std::nullopt;
    // Missing keys read as 0 or empty strings; the stored numbers are narrowed back to 16 bits.
    adapter.vendorId = quint16(settings->value(QStringLiteral("vendor")).toUInt());
    adapter.productId = quint16(settings->value(QStringLiteral("product")).toUInt());
    adapter.serialNumber = settings->value(QStringLiteral("serial")).toString();
    adapter.description = settings->value(QStringLiteral("description")).toString();
    adapter.maker = settings->value(QStringLiteral("maker")).toString();
    return adapter;
}

void RememberAdapter(int portNumber, const PortEntry &port)
{
    const auto settings = openSettings();
    // Removing the whole group first drops keys left from an earlier choice, so only the new
    // adapter's values remain.
    settings->remove(groupOf(portNumber));
    settings->beginGroup(groupOf(portNumber));
    settings->setValue(QStringLiteral("device"), port.device);
    settings->setValue(QStringLiteral("vendor"), port.vendorId);
    settings->setValue(QStringLiteral("product"), port.productId);
    settings->setValue(QStringLiteral("serial"), port.serialNumber);
    settings->setValue(QStringLiteral("description"), port.description);
    settings->setValue(QStringLiteral("maker"), port.maker);
}

void ForgetAdapter(int portNumber)
{
    openSettings()->remove(groupOf(portNumber));
}

QString PortVariable(int portNumber)
{
    return QStringLiteral("TARVIK_COM%1").arg(portNumber);
}

PortDevice ResolvePort(int portNumber)
{
    PortDevice port;
    // A number below 1 gives Source::None with an empty device.
    if (portNumber < 1)
        return port;
    const QString overridden =
        qEnvironmentVariable(PortVariable(portNumber).toLatin1().constData());
    if (!overridden.isEmpty()) {
        port.source = PortDevice::Source::Environment;
        port.device = NormalPortDevice(overridden);
        return port;
    }
    if (const auto adapter = RememberedAdapterOf(portNumber)) {
        port.source = PortDevice::Source::Remembered;
        port.adapter = adapter;
        port.device = adapter->device;
        const QList<PortEntry> ports = PresentPorts();
        // With an identity, found follows the search, and the device switches to the adapter's
        // current path only when it is found. Without one, found is always true and present is
        // filled only when the system lists that path.
        if (adapter->hasIdentity()) {
            port.present = findAdapter(*adapter, ports);
            port.found = port.present.has_value();
            if (port.found)
                port.device = port.present->device;
        } else {
            port.found = true;
            port.present = entryAt(port.device, ports);
        }
        return port;
    }
    port.source = PortDevice::Source::Standard;
    port.device = StandardPortDevice(portNumber);
    return port;
}

QString StandardPortDevice(int portNumber)
{
    if (CurrentPlatform() == Platform::Windows)
        return QStringLiteral("COM%1").arg(portNumber);
    // Linux numbers these devices from 0, so COM1 is /dev/ttyS0 and COM2 is /dev/ttyS1.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

int WindowsComNumber(const QString &name)
{
    static const QRegularExpression com(
        QStringLiteral("^(?:\\\\\\\\[.?]\\\\|//[.?]/)?COM([1-9][0-9]{0,2})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(name);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    return number <= MaxWindowsComNumber ? number : 0;
}

QString NormalPortDevice(const QString &device)
{
    if (CurrentPlatform() != Platform::Windows)
        return device;
    const int number = WindowsComNumber(device);
    // \\.\com10 becomes COM10; a name without a COM number, such as CNCA0, stays as given.
    return number > 0 ? QStringLiteral("COM%1").arg(number) : device;
}

bool SamePortDevice(const QString &a, const QString &b)
{
    if (CurrentPlatform() != Platform::Windows)
        return a == b;
    // The system lists a port by its bare name; only a COM port opens by it, any other needs the
    // \\.\ before it.
    const auto bare = [](const QString &device) {
        const QString name = NormalPortDevice(device);
        return name.startsWith(QLatin1String("\\\\.\\")) || name.startsWith(QLatin1String("//./"))
                   ? name.mid(4)
                   : name;
    };
    return bare(a).compare(bare(b), Qt::CaseInsensitive) == 0;
}

QString PortDeviceName(int portNumber)
{
    return ResolvePort(portNumber).device;
}

bool PortDevicePresent(int portNumber)
{
    const PortDevice port = ResolvePort(portNumber);
    if (port.device.isEmpty())
        return false;
    // A remembered USB adapter counts as present only when it was found by its identity; any other
    // device is checked by path, or against the system's list on Windows.
    if (port.adapter && port.adapter->hasIdentity())
        return port.found;
    return deviceExists(port.device);
}

namespace {
QHash<int, QString> &portNames()
{
    // Names given through NamePort last only for this process and are never written to the
    // settings.
    static QHash<int, QString> names;
    return names;
}
} // namespace

QString PortName(int portNumber)
{
    const QString given = portNames().value(portNumber);
    return given.isEmpty() ? QStringLiteral("COM%1").arg(portNumber) : given;
}

void NamePort(int portNumber, const QString &name)
{
    if (name.isEmpty())
        portNames().remove(portNumber);
    else
        portNames().insert(portNumber, name);
}

QString PortLabel(int portNumber, const QString &device)
{
    const QString name = PortName(portNumber);
    // Port 1 named /dev/ttyUSB0 with that device gives /dev/ttyUSB0 alone; unnamed, it gives COM1
    // (/dev/ttyUSB0).
    return name == device ? device : QStringLiteral("%1 (%2)").arg(name, device);
}

QString PortEntryText(const PortEntry &port)
{
    QStringList about;
    // Windows' names of a port often end in its COM number: "USB Serial Port (COM7)".
    QString description = port.description;
    const QString ownName = QStringLiteral(" (%1)").arg(port.device);
    // The suffix is matched in any case, so "USB Serial Port (COM7)" for COM7 becomes "USB Serial
    // Port".
    if (description.endsWith(ownName, Qt::CaseInsensitive))
        description.chop(ownName.size());
    if (!description.isEmpty())
        about << description;
    // The maker is left out when it equals the trimmed description, so it is not said twice.
    if (!port.maker.isEmpty() && port.maker != description)
        about << port.maker;
    // Resource 4611 has one placeholder, which takes the serial number.
    if (!port.serialNumber.isEmpty())
        about << LoadResString(4611).arg(port.serialNumber);
    if (about.isEmpty())
        return port.device;
    // Two spaces separate the device from its comma-joined details.
    return port.device + QStringLiteral("  ") + about.join(QStringLiteral(", "));
}

QString AdapterText(const RememberedAdapter &adapter)
{
    // Only the fields that PortEntryText reads are copied; the USB identifiers stay 0.
    PortEntry entry;
    entry.device = adapter.device;
    entry.description = adapter.description;
    entry.maker = adapter.maker;
    entry.serialNumber = adapter.serialNumber;
    return PortEntryText(entry);
}
