/*
 * Turns a failed serial port open, or a failure of a serial device server over TCP, into a message
 * for the user. DiagnoseOpenFailure picks by platform: on Windows it weighs only Qt's error code
 * against the list of present ports; elsewhere DiagnosePortFailure inspects the device with stat,
 * an access check, a terminal test and, for a busy port, /proc and the lock files.
 * PortFailureAdvice then words the resulting PortFailure. SystemReasonText translates known system
 * error texts when the interface is Japanese, and the TCP texts build on it.
 */
#include "link/PortFailure.h"

#include "base/Platform.h"
#include "base/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

// Example: "ttyUSB0" becomes "/dev/ttyUSB0", while "/dev/ttyS1" passes unchanged; the result is in
// the file system's encoding for the POSIX calls.
QByteArray devicePath(const QString &device)
{
    // The serial port looks for a name that is no absolute path in /dev.
    return QFile::encodeName(device.startsWith(QLatin1Char('/')) ? device : "/dev/" + device);
}

// A file system object that is certainly no serial port: no character device, or one that is no
// terminal (/dev/null). False when it cannot be told (no access).
bool isNoSerialPort(const QByteArray &path, const struct stat &status)
{
    // Anything but a character device, such as a regular file or a directory, is certainly no
    // serial port.
    if (!S_ISCHR(status.st_mode))
        return true;
    // Opened non-blocking and without becoming the controlling terminal, so the test neither waits
    // for carrier nor takes over the session's terminal.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // A device that cannot be opened cannot be tested, so it is not ruled out.
    if (fd < 0)
        return false;
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return !terminal;
}

QString userName(uid_t uid)
{
    // Falls back to the numeric id when the user database has no entry, so the message still names
    // someone; groupName does the same for groups.
    if (const passwd *entry = ::getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    if (const group *entry = ::getgrgid(gid))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(gid);
}

// The groups of this session (what the kernel checks).
bool sessionHasGroup(gid_t gid)
{
    // The effective group counts as well, since the supplementary list from getgroups need not
    // include it.
    if (::getegid() == gid)
        return true;
    // A first call with size 0 returns the count only; the second fills the vector, and only the
    // entries it reports are compared.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(std::size_t(count), 0);
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[std::size_t(i)] == gid)
            return true;
    }
    return false;
}

// The groups the user belongs to by the system's group database (what the next login gets).
bool userDatabaseHasGroup(uid_t uid, gid_t gid)
{
    const passwd *entry = ::getpwuid(uid);
    if (!entry)
        return false;
    const QByteArray name(entry->pw_name);
    const gid_t primary = entry->pw_gid;
    // The primary group from the passwd entry counts even though no group list is consulted for
    // it.
    if (primary == gid)
        return true;
    int count = 64;
    std::vector<gid_t> groups(std::size_t(count), 0);
    // getgrouplist returns -1 and sets count to the size it needs when the buffer is too small;
    // the loop grows the vector to that size and retries.
    while (::getgrouplist(name.constData(), primary, groups.data(), &count) == -1) {
        // A count no larger than the buffer means growing would not help, so the group is taken as
        // absent.
        if (count <= int(groups.size()))
            return false;
        groups.resize(std::size_t(count));
    }
    for (int i = 0; i < count; ++i) {
        if (groups[std::size_t(i)] == gid)
            return true;
    }
    return false;
}

// The programs that have the device open, as far as this user may see (Linux: /proc).
QStringList holdersOf(const QByteArray &path)
{
    QStringList holders;
#ifdef Q_OS_LINUX
    // Compared as canonical paths, so a symlinked device name matches the fd links in /proc, which
    // point at the real node; an unresolvable path yields no holders.
    const QString device = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
    if (device.isEmpty())
        return holders;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only numeric entries of /proc are processes; entries such as self are skipped.
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // QDir::System lists the fd entries, which are links to devices and sockets; a process
        // whose fd folder this user may not read contributes nothing.
        for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
            if (QFile::symLinkTarget(fds.filePath(fd)) != device)
                continue;
            QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
            const QString name = comm.open(QIODevice::ReadOnly)
                                     ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                     : QString();
            // One entry per process: the loop breaks after the first fd on the device, so a
            // process holding it twice is named once; an unreadable comm file shows as "?".
            holders << LoadResString(4612).arg(name.isEmpty() ? QStringLiteral("?") : name, pid);
            break;
        }
    }
#else
    Q_UNUSED(path);
#endif
    return holders;
}

QString processName(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                                          : QString();
}

// Whether a process of that number runs (also one of another user).
bool processRuns(qint64 pid)
{
    // Numbers beyond pid_t would wrap in the cast, and 0 or negatives would address process groups
    // in kill, so both are rejected first.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only tests existence; EPERM means the process exists but belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// No program could be seen holding the device: its lock file tells which process took it (its
// number, then the program's name). One whose process runs names the holder (a program of another
// user, whose open files this user may not see); one whose process has ended, or whose number now
// belongs to another program, was left behind.
void lookAtLockFile(const QByteArray &path, PortFailure &failure)
{
    // Only the first lock file that opens and holds a positive number is judged; the function
    // returns right after it.
    for (const QString &lockPath : PortLockFiles(QFile::decodeName(path))) {
        QFile lock(lockPath);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        bool numeric = false;
        // The first line holds the process number, e.g. "  1234" gives 1234; a non-numeric or
        // non-positive line sends the search on to the next folder.
        const qint64 pid = lock.readLine(32).trimmed().toLongLong(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QString program = QString::fromLocal8Bit(lock.readLine(256).trimmed());
        // A running process counts as the holder when either name is unknown or the recorded
        // program starts with its current name, e.g. a lock naming "minicom" with a running
        // "minicom" process; an ended process or a number now used by a different program marks
        // the lock as stale.
        const QString name = processRuns(pid) ? processName(pid) : QString();
        // The system keeps the first 15 characters of a program's name.
        if (processRuns(pid) && (program.isEmpty() || name.isEmpty() ||
                                 program.startsWith(name, Qt::CaseInsensitive))) {
            failure.holders
                << LoadResString(4612).arg(name.isEmpty() ? QStringLiteral("?") : name).arg(pid);
        } else {
            failure.staleLock = lockPath;
            failure.staleLockPid = pid;
        }
        return;
    }
}

#endif // Q_OS_UNIX

QString presentPortsText(const QList<PortEntry> &ports)
{
    // No ports at all gives its own text instead of an empty list heading.
    if (ports.isEmpty())
        return LoadResString(4604);
    QString text = LoadResString(4603);
    // Each port goes on its own line, indented by four spaces under the heading.
    for (const PortEntry &port : ports)
        text += QStringLiteral("\n    ") + PortEntryText(port);
    return text;
}

QString environmentNote(int portNumber, const PortDevice &port)
{
    // Only a port whose device came from an environment variable gets the note naming that
    // variable.
    if (port.source != PortDevice::Source::Environment)
        return {};
    return QStringLiteral("\n") +
           LoadResString(4602).arg(PortName(portNumber), PortVariable(portNumber));
}

// The system texts of the port failures seen most (the C library's, Qt's own and Windows'), and
// the string resource that tells each in Japanese.
struct SystemReason
{
    // Compared with the normalised system text, so it must stay lower case and without the full
    // stop.
    const char *text; // lower case, without a closing full stop
    int resource;
};
// Several wordings of the same failure share one resource, e.g. the C library's and Windows' texts
// for a file that is not found.
constexpr SystemReason SystemReasons[] = {
    {"input/output error", 4851},
    {"no such device", 4852},
    {"no such device or address", 4852},
    {"device disappeared from the system", 4852},
    {"no such file or directory", 4853},
    {"the system cannot find the file specified", 4853},
    {"permission denied", 4854},
    {"access is denied", 4854},
    {"operation not permitted", 4854},
    {"device or resource busy", 4855},
    {"resource temporarily unavailable", 4856},
    {"connection timed out", 4857},
    {"operation timed out", 4857},
    {"the semaphore timeout period has expired", 4857},
    {"broken pipe", 4858},
    {"bad file descriptor", 4859},
    {"device is not open", 4859},
    {"error reading from device", 4860},
    {"error writing to device", 4861},
    {"the device does not recognize the command", 4862},
    {"unknown error", 4863},
};

} // namespace

QString SystemReasonText(const QString &systemText)
{
    // Other languages get the system text unchanged.
    if (CurrentUiLanguage() != UiLanguage::Japanese)
        return systemText;
    // Normalised for lookup: " Permission denied." becomes "permission denied", which matches; the
    // message keeps the original wording, trimmed, next to the translation.
    QString key = systemText.trimmed().toLower();
    if (key.endsWith(QLatin1Char('.')))
        key.chop(1);
    for (const SystemReason &reason : SystemReasons) {
        if (key == QLatin1String(reason.text))
            return LoadResString(4850).arg(LoadResString(reason.resource), systemText.trimmed());
    }
    // An unlisted text falls through unchanged, in Japanese as well.
    return systemText;
}

QStringList PortLockFiles(const QString &device)
{
    QStringList files;
#ifdef Q_OS_UNIX
    // Named after the device path without /dev/, each '/' made '_'.
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Every usual lock folder is listed whether it exists or not; callers skip files that do not
    // open. Off Unix the list is empty.
    for (const char *folder : {"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                               "/tmp", "/var/tmp", "/var/lock/lockdev", "/run/lock"})
        files << QLatin1String(folder) + QStringLiteral("/LCK..") + name;
#else
    Q_UNUSED(device);
#endif
    return files;
}

PortFailure DiagnosePortFailure(const QString &device, bool lockOrPermission)
{
    PortFailure failure;
#ifdef Q_OS_UNIX
    const QByteArray path = devicePath(device);
    struct stat status;
    // A stat failure other than a missing path or path component leaves the kind Unknown, which
    // gives no advice.
    if (::stat(path.constData(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            failure.kind = PortFailure::Kind::Missing;
            failure.present = PresentPorts();
        }
        return failure;
    }
    // AT_EACCESS checks with the effective ids, as an open by this process would; only EACCES
    // counts as a permission problem, other errors go on to the next checks.
    if (::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) != 0 && errno == EACCES) {
        failure.kind = PortFailure::Kind::Permission;
        failure.group = groupName(status.st_gid);
        failure.owner = userName(status.st_uid);
        failure.user = userName(::geteuid());
        // Tells whether joining the owning group would give both read and write access.
        failure.groupMayUse = (status.st_mode & S_IRGRP) && (status.st_mode & S_IWGRP);
        // In the group database but not in this session: the user was added to the group but this
        // session has not picked it up.
        failure.joinedNotActive =
            userDatabaseHasGroup(::geteuid(), status.st_gid) && !sessionHasGroup(status.st_gid);
        return failure;
    }
    // Comes after the access check, since the terminal test needs to open the device.
    if (isNoSerialPort(path, status)) {
        failure.kind = PortFailure::Kind::NotSerial;
        return failure;
    }
    // Only when Qt reported a permission or lock error is the port taken to be busy; otherwise the
    // kind stays Unknown.
    if (lockOrPermission) {
        failure.kind = PortFailure::Kind::Busy;
        failure.holders = holdersOf(path);
        // The lock file is read only when no holder could be seen in /proc, e.g. a program of
        // another user.
        if (failure.holders.isEmpty())
            lookAtLockFile(path, failure);
    }
#else
    Q_UNUSED(device);
    Q_UNUSED(lockOrPermission);
#endif
    return failure;
}

namespace {

PortFailure windowsOpenFailure(const QString &device, QSerialPort::SerialPortError error)
{
    PortFailure failure;
    const QList<PortEntry> present = PresentPorts();
    // Whether the device is still among the present ports decides the errors that are not
    // classified outright.
    const bool listed = std::any_of(present.cbegin(), present.cend(), [&](const PortEntry &port) {
        return SamePortDevice(port.device, device);
    });
    switch (error) {
    // Both codes mean busy without consulting the list.
    case QSerialPort::PermissionError: // "Access is denied": another program has it open
    case QSerialPort::OpenError:
        failure.kind = PortFailure::Kind::Busy;
        return failure;
    case QSerialPort::DeviceNotFoundError:
        break;
    default:
        // Another error on a listed port stays Unknown; on an unlisted port, as with
        // DeviceNotFoundError, it becomes Missing with the present ports attached.
        if (listed)
            return failure;
        break;
    }
    failure.kind = PortFailure::Kind::Missing;
    failure.present = present;
    return failure;
}

} // namespace

PortFailure DiagnoseOpenFailure(const QString &device, QSerialPort::SerialPortError error)
{
    if (CurrentPlatform() == Platform::Windows)
        return windowsOpenFailure(device, error);
    // Off Windows only PermissionError enables the busy check.
    return DiagnosePortFailure(device, error == QSerialPort::PermissionError);
}

namespace {
QString portFailureAdvice(int portNumber, const PortDevice &port, const PortFailure &failure);
} // namespace

QString PortFailureAdvice(int portNumber, const PortDevice &port, const PortFailure &failure)
{
    QString advice = portFailureAdvice(portNumber, port, failure);
    // A port named by its device: "/dev/ttyUSB0 (/dev/ttyUSB0)" says it twice.
    const QString &device = port.device;
    if (PortName(portNumber) == device)
        advice.replace(QStringLiteral("%1 (%1)").arg(device), device);
    return advice;
}

namespace {

QString portFailureAdvice(int portNumber, const PortDevice &port, const PortFailure &failure)
{
    const QString com = PortName(portNumber);
    const QString &device = port.device;
    // When the port's name is its device path, texts showing only the device are chosen instead of
    // those showing both.
    const bool namedByDevice = com == device;
    switch (failure.kind) {
    case PortFailure::Kind::Unknown:
        return {};
    case PortFailure::Kind::Missing: {
        // The port has an adapter with an identity and was not found, so the message names the
        // adapter rather than only the path.
        const bool adapterAway = port.adapter && port.adapter->hasIdentity() && !port.found;
        const bool windows = CurrentPlatform() == Platform::Windows;
        const QString what = adapterAway ? LoadResString(4601).arg(com, AdapterText(*port.adapter))
                             : namedByDevice
                                 ? LoadResString(windows ? 4882 : 4865).arg(device)
                                 : LoadResString(windows ? 4881 : 4600).arg(com, device);
        // The environment note and the list of present ports follow in every Missing case.
        return what + environmentNote(portNumber, port) + QStringLiteral("\n\n") +
               presentPortsText(failure.present);
    }
    case PortFailure::Kind::NotSerial:
        if (namedByDevice)
            return LoadResString(4866).arg(device);
        return LoadResString(4605).arg(com, device) + environmentNote(portNumber, port);
    case PortFailure::Kind::Permission:
        // Order matters: a group joined but not yet active is reported first, then a device whose
        // group lacks read-write access, where joining would not help; only otherwise is the
        // usermod command offered.
        if (failure.joinedNotActive)
            return LoadResString(4607).arg(com, device, failure.group, failure.user);
        if (!failure.groupMayUse)
            return LoadResString(4608).arg(com, device, failure.owner, failure.user);
        return LoadResString(4606).arg(com, device, failure.group, failure.user) +
               QStringLiteral("\n\n    sudo usermod -aG %1 %2").arg(failure.group, failure.user);
    case PortFailure::Kind::Busy:
        // Windows supplies no holders or lock files, so it gets one general busy text.
        if (CurrentPlatform() == Platform::Windows)
            return LoadResString(4880).arg(com, device);
        // A stale lock outranks seen holders; the advice ends with the command to remove it, e.g.
        // sudo rm /var/lock/LCK..ttyUSB0.
        if (!failure.staleLock.isEmpty())
            return LoadResString(4613)
                       .arg(com, device)
                       .arg(failure.staleLockPid)
                       .arg(failure.staleLock) +
                   QStringLiteral("\n\n    sudo rm %1").arg(failure.staleLock);
        if (failure.holders.isEmpty())
            return LoadResString(4610).arg(com, device);
        // The holder entries are joined with ", " into one argument.
        return LoadResString(4609).arg(com, device, failure.holders.join(QStringLiteral(", ")));
    }
    // Reached only for a kind value outside the enumeration.
    return {};
}

} // namespace

// ---- Serial device servers over TCP

namespace {

// What went wrong, in a few words of the language in use; the system's own text for the rest.
QString tcpReason(TcpFailure failure, const QString &systemText)
{
    switch (failure) {
    case TcpFailure::Refused:
        return LoadResString(4960);
    case TcpFailure::Unreachable:
        // Unreachable keeps the system's own text, translated when it is known.
        return SystemReasonText(systemText);
    case TcpFailure::TimedOut:
        return LoadResString(4961);
    case TcpFailure::NameNotFound:
        return LoadResString(4962);
    case TcpFailure::Closed:
        return LoadResString(4963);
    case TcpFailure::Other:
        break;
    }
    // Other falls back to the system text, translated when known.
    return SystemReasonText(systemText);
}

} // namespace

QString TcpOpenFailureText(int portNumber, const QString &address, TcpFailure failure,
                           const QString &systemText, int timeoutMs)
{
    const QString port = PortLabel(portNumber, address);
    QString text = LoadResString(4964).arg(port, tcpReason(failure, systemText));
    QString advice;
    switch (failure) {
    case TcpFailure::Refused:
        advice = LoadResString(4965).arg(address);
        break;
    case TcpFailure::Unreachable:
        advice = LoadResString(4966).arg(address);
        break;
    case TcpFailure::TimedOut:
        // The time-out is rounded to whole seconds: 2500 ms gives (2500 + 500) / 1000 = 3, and
        // 1400 ms gives 1.
        advice = LoadResString(4967).arg(address).arg((timeoutMs + 500) / 1000);
        break;
    case TcpFailure::NameNotFound:
        advice = LoadResString(4968).arg(address);
        break;
    case TcpFailure::Closed:
        advice = LoadResString(4969).arg(address);
        break;
    case TcpFailure::Other:
        break;
    }
    // Other has no advice, so its message is the reason alone, without an empty paragraph.
    if (!advice.isEmpty())
        text += QStringLiteral("\n\n") + advice;
    return text;
}

QString TcpAddressFailureText(int portNumber, const QString &device, const QString &why)
{
    // The reason is passed through as given, untranslated.
    return LoadResString(4970).arg(PortLabel(portNumber, device), why);
}

QString TcpLostText(int portNumber, const QString &address, TcpFailure failure,
                    const QString &systemText)
{
    // Unlike the open failure text, a lost connection carries no advice.
    return LoadResString(4864).arg(PortLabel(portNumber, address), tcpReason(failure, systemText));
}
