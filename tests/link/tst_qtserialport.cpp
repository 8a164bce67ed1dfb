// The hardware port path: QSerialPort on a pseudo-terminal, reached through TARVIK_COM1.

#include "app/frmCommPort.h"
#include "base/Platform.h"
#include "base/Resources.h"
#include "link/PortFailure.h"
#include "link/PortNames.h"
#include "link/QtSerialPort.h"
#include "link/TxtBus.h"
#include "tests/support/LinkFixture.h"
#include "tests/support/PtyPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The answer function each PtyPeer here is built with: for every command the program writes, it
// gives the bytes the simulated module sends back. An empty array means no answer, which
// silentPeerTimesOut relies on for D01.
QByteArray moduleAnswer(const QByteArray &command)
{
    if (command == "G01\r")
        return "Denter item\r";
    // An item select is echoed without its leading 'I', so "I90\r" is answered with "D90\r".
    if (command.startsWith('I'))
        return "D" + command.mid(1); // any payload will do for an item select
    // The plain read command answers the item last selected; "DVQ7_UT5\r" is the reply the
    // exchange tests expect as "VQ7_UT5".
    if (command == "D\r")
        return "DVQ7_UT5\r";
    if (command == "D03\r")
        return "D23.5|\r"; // the peer writes this in one go; '|' is data
    return {};
}

// RealLink derives from this, and base classes are constructed before members, so
// ResetProgramState runs before the peer, the answerer and the host exist.
struct CleanState
{
    CleanState() { ResetProgramState(); }
};

// Sets up the real hardware path for the exchange tests. The constructor points TARVIK_COM1 at the
// peer's pseudo-terminal, makes a CommHost and publishes it in G.CommForm. The destructor undoes
// both before the members go.
class RealLink : CleanState
{
public:
    explicit RealLink(int timeoutMs)
    {
        // peer is a member and is already built when the body runs, so its device path is known
        // before CommHost is created.
        qputenv("TARVIK_COM1", peer.devicePath().toLocal8Bit());
        host = std::make_unique<CommHost>(); // the default factory: the hardware port
        // The Timer1 interval is the wait for a reply. silentPeerTimesOut passes 150 and expects
        // the failed read to take at least 140 ms.
        host->Timer1().setInterval(timeoutMs);
        // Program code reaches the port through G.CommForm; peerGoneEndsTheWait reads MSComm1
        // through it.
        G.CommForm = host.get();
        // When a frmCommPort dialog comes up modally, its OK button is clicked, so CommOpen goes
        // on without a person at the keyboard.
        answerer.expect<frmCommPort>([](frmCommPort &d) { d.cmdOK->click(); });
    }
    ~RealLink()
    {
        // The destructor body runs before the members are destroyed, so the global is cleared
        // while host still exists and never points at a deleted object.
        G.CommForm = nullptr;
        qunsetenv("TARVIK_COM1");
    }
    // Declared first, so it is built before the constructor body reads devicePath and destroyed
    // after host.
    PtyPeer peer{moduleAnswer};
    ModalAnswerer answerer;
    std::unique_ptr<CommHost> host;
};
} // namespace

// Lets PortFailure and PortDevice be stored in QTest data columns and read back with QFETCH in
// adviceFromTheSeam.
Q_DECLARE_METATYPE(PortFailure)
Q_DECLARE_METATYPE(PortDevice)

class TestQtSerialPort : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before every test function and before every data row, so each row starts
    // from ResetProgramState. This matters for rows that switch the UI language or platform.
    void init() { ResetProgramState(); }
    void portNames_data();
    void portNames();
    void openChecksTheDeviceAndTheLine_data();
    void openChecksTheDeviceAndTheLine();
    void busyDeviceNamesItsHolder();
    void permissionDeniedNamesTheGroup();
    void absentAdapterIsNotReplacedByItsOldName();
    void lockFileTellsTheHolder_data();
    void lockFileTellsTheHolder();
    void adviceFromTheSeam_data();
    void adviceFromTheSeam();
    void windowsOpenFailures_data();
    void windowsOpenFailures();
    void windowsPortOpensByItsComName();
    void exchangesOverAPseudoTerminal();
    void bytesFromBeforeTheOpenAreNotAReply();
    void silentPeerTimesOut();
    void peerGoneEndsTheWait_data();
    void peerGoneEndsTheWait();
    void systemReasonsInJapanese_data();
    void systemReasonsInJapanese();
};

void TestQtSerialPort::portNames_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("override");
    QTest::addColumn<QString>("device");
    QTest::newRow("COM1") << 1 << QByteArray() << "/dev/ttyS0";
    QTest::newRow("COM2") << 2 << QByteArray() << "/dev/ttyS1";
    QTest::newRow("COM1 overridden") << 1 << QByteArray("/dev/ttyUSB0") << "/dev/ttyUSB0";
    QTest::newRow("COM2 overridden") << 2 << QByteArray("/tmp/sim/com2") << "/tmp/sim/com2";
    QTest::newRow("none chosen") << 0 << QByteArray() << "";
}

void TestQtSerialPort::portNames()
{
    QFETCH(int, number);
    QFETCH(QByteArray, override);
    QFETCH(QString, device);
    // Builds the variable the lookup reads, for example number 2 gives "TARVIK_COM2" and number 0
    // gives "TARVIK_COM0", which the "none chosen" row leaves unset.
    const QByteArray variable = "TARVIK_COM" + QByteArray::number(number);
    // An empty override unsets the variable, so the row checks the built-in name: COM1 is
    // /dev/ttyS0, COM2 is /dev/ttyS1, and port 0 has no device at all.
    if (override.isEmpty())
        qunsetenv(variable.constData());
    else
        qputenv(variable.constData(), override);
    QCOMPARE(PortDeviceName(number), device);
    qunsetenv(variable.constData());
}

// Each row names a port number, what its variable points at, the line settings and the expected
// failure and advice. An empty failure means the open must succeed on that device.
void TestQtSerialPort::openChecksTheDeviceAndTheLine_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("target"); // what TARVIK_COMn names: a kind, or a fixed path
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("failure"); // after "COMn (device)"; empty: the port opens
    // What follows the port's own text after an empty line; "$D" stands for the device, "$N" for
    // the port number. Empty: nothing follows.
    QTest::addColumn<QString>("advice");

    // Every target that exists but is no terminal (file, folder, pipe, /dev/null) gets this suffix
    // and the same advice.
    const QString notASerialPort = QStringLiteral(": not a serial port");
    const QString noSerialAdvice =
        QStringLiteral("$D is not a serial port. Choose the device for COM$N with the Device… "
                       "button of the port dialog.\nThe environment variable TARVIK_COM$N sets this "
                       "device for COM$N.");
    // Expected OS reasons come from strerror in the local encoding, so the expected text matches
    // whatever language the system reports in.
    const auto osText = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    QTest::newRow("pseudo-terminal") << 1 << "pty"
                                     << "9600,n,8,1"
                                     << "" << "";
    QTest::newRow("pseudo-terminal as COM2") << 2 << "pty"
                                             << "9600,n,8,1"
                                             << "" << "";
    QTest::newRow("regular file") << 1 << "file"
                                  << "9600,n,8,1" << notASerialPort << noSerialAdvice;
    QTest::newRow("regular file as COM2") << 2 << "file"
                                          << "9600,n,8,1" << notASerialPort << noSerialAdvice;
    QTest::newRow("folder") << 1 << "folder"
                            << "9600,n,8,1" << notASerialPort << noSerialAdvice;
    QTest::newRow("pipe") << 1 << "pipe"
                          << "9600,n,8,1" << notASerialPort << noSerialAdvice;
    QTest::newRow("character device, no terminal") << 1 << "/dev/null"
                                                   << "9600,n,8,1" << notASerialPort
                                                   << noSerialAdvice;
    // The advice lists the ports from the fixed lister set in the test function. The entry with a
    // description, maker and serial number is shown with them; /dev/ttyS0, with empty fields, is
    // shown by its path alone.
    QTest::newRow("missing path")
        << 1 << "missing"
        << "9600,n,8,1"
        << " cannot be opened: " + osText(ENOENT)
        << "There is no device $D for COM1 now. Is the adapter plugged in?\nThe environment "
           "variable TARVIK_COM1 sets this device for COM1.\n\nSerial ports present:\n"
           "    /dev/ttyUSB0  FT232R USB UART, FTDI, serial number A1\n    /dev/ttyS0";
    // A pseudo-terminal cannot make parity or other character sizes: a line it refuses.
    QTest::newRow("pseudo-terminal refuses parity")
        << 1 << "pty"
        << "9600,e,8,1"
        << ": the line settings 9600,e,8,1 were refused: " + osText(EINVAL) << "";
    QTest::newRow("pseudo-terminal refuses 7 data bits")
        << 1 << "pty"
        << "9600,n,7,1"
        << ": the line settings 9600,n,7,1 were refused: " + osText(EINVAL) << "";
}

void TestQtSerialPort::openChecksTheDeviceAndTheLine()
{
    QFETCH(int, number);
    QFETCH(QString, target);
    QFETCH(QString, settings);
    QFETCH(QString, failure);
    QFETCH(QString, advice);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PtyPeer peer{moduleAnswer};
    // A target that matches none of the kinds below, such as "/dev/null", is used as the path
    // itself.
    QString device = target;
    if (target == QLatin1String("pty")) {
        QVERIFY(peer.isValid());
        device = peer.devicePath();
    } else if (target == QLatin1String("file")) {
        // Creates an empty regular file; the QFile closes it when the block ends.
        device = dir.filePath("port");
        QFile file(device);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (target == QLatin1String("folder")) {
        device = dir.filePath("port");
        QVERIFY(QDir().mkdir(device));
    } else if (target == QLatin1String("pipe")) {
        device = dir.filePath("port");
        // A named pipe with mode 0600; it is never opened for writing by the test.
        QCOMPARE(::mkfifo(QFile::encodeName(device).constData(), 0600), 0);
    } else if (target == QLatin1String("missing")) {
        // "missing" names a path in the temporary folder that nothing creates, so opening it fails
        // with ENOENT.
        device = dir.filePath("port");
    }
    const QByteArray variable = "TARVIK_COM" + QByteArray::number(number);
    qputenv(variable.constData(), QFile::encodeName(device));
    // The guard unsets the variable even when a QVERIFY below returns early.
    const auto restore = qScopeGuard([&] { qunsetenv(variable.constData()); });
    // Replaces the system's port list with a fixed one, so the "Serial ports present" part of the
    // missing-path advice is the same on every machine.
    SetPortLister([] {
        return QList<PortEntry>{
            {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "A1", 0x0403, 0x6001},
            {"/dev/ttyS0", "", "", "", 0, 0}};
    });

    QtSerialPort port;
    port.setSettings(settings);
    port.setCommPort(number);
    const bool opened = port.open();
    if (failure.isEmpty()) {
        QVERIFY2(opened, qPrintable(port.errorString()));
        QVERIFY(port.isOpen());
        QVERIFY(port.errorString().isEmpty());
        QCOMPARE(port.deviceName(), device);
        return;
    }
    QVERIFY(!opened);
    QVERIFY(!port.isOpen());
    // For example, COM1 on a regular file gives "COM1 (<dir>/port): not a serial port" followed by
    // an empty line and the advice with $D and $N filled in.
    QString expected = QStringLiteral("COM%1 (%2)").arg(number).arg(device) + failure;
    if (!advice.isEmpty())
        expected += QStringLiteral("\n\n") +
                    QString(advice).replace("$D", device).replace("$N", QString::number(number));
    QCOMPARE(port.errorString(), expected);
}

// Another program holds the device (here a second port of the test itself): the message names it.
void TestQtSerialPort::busyDeviceNamesItsHolder()
{
    PtyPeer peer{moduleAnswer};
    QVERIFY(peer.isValid());
    qputenv("TARVIK_COM1", QFile::encodeName(peer.devicePath()));
    const auto restore = qScopeGuard([] { qunsetenv("TARVIK_COM1"); });
    // holder keeps the pseudo-terminal open for the whole test, so the second QtSerialPort on the
    // same device is refused.
    QtSerialPort holder;
    holder.setSettings(LineSettingsText);
    holder.setCommPort(1);
    QVERIFY2(holder.open(), qPrintable(holder.errorString()));

    QtSerialPort port;
    port.setSettings(LineSettingsText);
    port.setCommPort(1);
    QVERIFY(!port.open());
    // On Linux /proc/self/comm holds this process's command name with a trailing newline, which
    // trimmed removes. The expected holder reads "<name> (process <pid>)".
    QFile comm(QStringLiteral("/proc/self/comm"));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QString me = QStringLiteral("%1 (process %2)")
                           .arg(QString::fromLocal8Bit(comm.readAll()).trimmed())
                           .arg(QCoreApplication::applicationPid());
    const QString device = peer.devicePath();
    const QString text = port.errorString();
    // Only the start and the end are compared, because the middle is the system's reason text,
    // which varies.
    QVERIFY2(text.startsWith(QStringLiteral("COM1 (%1) cannot be opened: ").arg(device)),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n\n%1 (COM1) is in use by another program: %2. Close "
                                          "it, then connect again.")
                               .arg(device, me)),
             qPrintable(text));
}

// A device the user may not open: the message names its group and the command to join it. Made
// for real: as root the test takes an ordinary user's identity for the open; otherwise it closes
// its own terminal to itself, leaving it to a group it is not in.
void TestQtSerialPort::permissionDeniedNamesTheGroup()
{
    PtyPeer peer{moduleAnswer};
    QVERIFY(peer.isValid());
    const QString device = peer.devicePath();
    const QByteArray path = QFile::encodeName(device);
    qputenv("TARVIK_COM1", path);
    const auto restore = qScopeGuard([] { qunsetenv("TARVIK_COM1"); });

    QString group, user;
    // The two ways need different setups: root can hand the device to the group dialout and then
    // act as nobody, while an ordinary user can only take access away from itself.
    const bool root = ::geteuid() == 0;
    if (root) {
        const struct group *dialout = ::getgrnam("dialout");
        const passwd *nobody = ::getpwnam("nobody");
        if (!dialout || !nobody)
            QSKIP("needs the group dialout and the user nobody");
        // Owner root, group dialout, mode 0660: nobody is neither the owner nor, when the setup
        // works, a member, so its open is refused.
        QCOMPARE(::chown(path.constData(), 0, dialout->gr_gid), 0);
        QCOMPARE(::chmod(path.constData(), 0660), 0);
        group = QString::fromLocal8Bit(dialout->gr_name);
        user = QString::fromLocal8Bit(nobody->pw_name);
    } else {
        struct stat status;
        QCOMPARE(::stat(path.constData(), &status), 0);
        const struct group *owner = ::getgrgid(status.st_gid);
        const passwd *me = ::getpwuid(::geteuid());
        QVERIFY(owner && me);
        // gr_mem lists the group's named members. If this user is among them, mode 0060 would
        // still let the open through, so the test is skipped.
        for (char **member = owner->gr_mem; *member; ++member) {
            if (QByteArray(*member) == me->pw_name)
                QSKIP("this user is a member of the terminal's group");
        }
        // Mode 0060 gives read and write to the group only; the owner, this user, keeps no access
        // and is not in the group.
        QCOMPARE(::chmod(path.constData(), 0060), 0);
        group = QString::fromLocal8Bit(owner->gr_name);
        user = QString::fromLocal8Bit(me->pw_name);
    }

    QtSerialPort port;
    port.setSettings(LineSettingsText);
    port.setCommPort(1);
    // The open runs in its own block, so the guard gives the root identity back before the checks
    // that follow.
    bool opened = true;
    {
        uid_t nobodyUid = 0;
        gid_t nobodyGid = 0;
        if (root) {
            const passwd *nobody = ::getpwnam("nobody");
            nobodyUid = nobody->pw_uid;
            nobodyGid = nobody->pw_gid;
            // The group is changed first: once the effective user is nobody, the process may no
            // longer change its group.
            QCOMPARE(::setegid(nobodyGid), 0);
            QCOMPARE(::seteuid(nobodyUid), 0);
        }
        // Restores in the reverse order: the effective user must be root again before the group
        // can go back to 0.
        const auto back = qScopeGuard([root] {
            if (root) {
                [[maybe_unused]] const int u = ::seteuid(0);
                [[maybe_unused]] const int g = ::setegid(0);
            }
        });
        opened = port.open();
    }
    QVERIFY(!opened);
    const QString text = port.errorString();
    QVERIFY2(text.startsWith(QStringLiteral("COM1 (%1) cannot be opened: ").arg(device)),
             qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\n\nThe user %1 may not use %2 (COM1): the device belongs "
                                          "to the group %3, and %1 is not a member of it. Join "
                                          "the group with this command, then log out and log in "
                                          "again:\n\n    sudo usermod -aG %3 %1")
                               .arg(user, device, group)),
             qPrintable(text));
}

// The adapter chosen for COM1 is unplugged and another device now has its old name (here a
// pseudo-terminal): COM1 does not open on that other device; it opens when its adapter is back.
void TestQtSerialPort::absentAdapterIsNotReplacedByItsOldName()
{
    PtyPeer peer{moduleAnswer};
    QVERIFY(peer.isValid());
    const QString oldName = peer.devicePath();
    // Both entries carry the same device path but different vendor and product IDs and serial
    // numbers. Only the path matches the remembered adapter.
    const PortEntry other{oldName, "USB Serial", "QinHeng", "", 0x1a86, 0x7523};
    const PortEntry chosen{oldName, "FT232R USB UART", "FTDI", "A1", 0x0403, 0x6001};
    // COM1 is tied to the FTDI adapter, not just to the path.
    RememberAdapter(1, chosen);
    QList<PortEntry> present{other};
    // The lister returns present by reference, so the assignment further down changes what the
    // next open sees.
    SetPortLister([&present] { return present; });
    // Resets the lister on exit, because the lambda refers to a local variable that ends with the
    // test.
    const auto unlist = qScopeGuard([] { SetPortLister({}); });

    QtSerialPort port;
    port.setSettings(LineSettingsText);
    port.setCommPort(1);
    // A terminal exists at the old path, but the listed device there is the other adapter, so the
    // open is refused with the adapter's details and the ports that are present.
    QVERIFY(!port.open());
    QVERIFY(!port.isOpen());
    QCOMPARE(port.errorString(),
             QStringLiteral("COM1 (%1) cannot be opened: the adapter is not plugged in\n\nThe "
                            "adapter chosen for COM1 is not plugged in: %1  FT232R USB UART, FTDI, "
                            "serial number A1\n\nSerial ports present:\n    %1  USB Serial, "
                            "QinHeng")
                 .arg(oldName));

    present = {chosen}; // plugged in again, under the same name
    // The same port object opens once the listed device at that path is the chosen adapter again.
    QVERIFY2(port.open(), qPrintable(port.errorString()));
    QCOMPARE(port.deviceName(), oldName);
}

void TestQtSerialPort::lockFileTellsTheHolder_data()
{
    // running chooses a live process id (this process) or an ended one. sameProgram chooses
    // whether the lock names this program. The lock counts as stale when the process has ended, or
    // when its id now belongs to a program of another name.
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("sameProgram");
    QTest::addColumn<bool>("stale");
    QTest::newRow("its program runs") << true << true << false;
    QTest::newRow("its program has ended") << false << true << true;
    QTest::newRow("its number belongs to another program now") << true << false << true;
}

// The device is locked (here by a lock file the test writes where the serial port looks for one)
// and no program has it open: the lock file's process is named while it runs, and the file is
// told as left behind once it has ended.
void TestQtSerialPort::lockFileTellsTheHolder()
{
    QFETCH(bool, running);
    QFETCH(bool, sameProgram);
    QFETCH(bool, stale);
    // A terminal that no program has open on its device side.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    QVERIFY(master >= 0);
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    QCOMPARE(::grantpt(master), 0);
    QCOMPARE(::unlockpt(master), 0);
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("port"));
    // A link in the temporary folder stands in for the device path; the lock file names are
    // derived from this path.
    QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(master)), device));

    QString lockPath;
    // Of the places where a lock may be looked for, the one under /tmp/ is used, since the test
    // can write there without extra rights.
    for (const QString &path : PortLockFiles(device)) {
        if (path.startsWith(QLatin1String("/tmp/")))
            lockPath = path;
    }
    QVERIFY(!lockPath.isEmpty());
    // The lock must not exist already, since the guard below removes it at the end.
    QVERIFY(!QFile::exists(lockPath));
    const auto removeLock = qScopeGuard([lockPath] { QFile::remove(lockPath); });
    qint64 pid = QCoreApplication::applicationPid();
    if (!running) {
        // A process that has ended: a child that exited and was waited for.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        pid = child;
    }
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // The lock holds the process id, the program name and a host line, each ending in a newline,
    // for example "4711\nanother-program\nhost\n".
    lock.write(QByteArray::number(pid) + '\n' +
               (sameProgram ? QCoreApplication::applicationName().toLocal8Bit()
                            : QByteArray("another-program")) +
               "\nhost\n");
    lock.close();

    const PortFailure failure = DiagnosePortFailure(device, true);
    QCOMPARE(int(failure.kind), int(PortFailure::Kind::Busy));
    // A stale lock gives no holder but reports the file and its process id. A live one names the
    // holder from /proc/self/comm with the id, and no stale file.
    if (stale) {
        QVERIFY(failure.holders.isEmpty());
        QCOMPARE(failure.staleLock, lockPath);
        QCOMPARE(failure.staleLockPid, pid);
    } else {
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        QCOMPARE(failure.holders,
                 QStringList{QStringLiteral("%1 (process %2)")
                                 .arg(QString::fromLocal8Bit(comm.readAll()).trimmed())
                                 .arg(pid)});
        QVERIFY(failure.staleLock.isEmpty());
    }
}

void TestQtSerialPort::adviceFromTheSeam_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<int>("portNumber");
    QTest::addColumn<PortDevice>("port");
    QTest::addColumn<PortFailure>("failure");
    QTest::addColumn<QString>("advice");

    // A port from the standard naming, with no remembered adapter.
    PortDevice usb0;
    usb0.source = PortDevice::Source::Standard;
    usb0.device = QStringLiteral("/dev/ttyUSB0");
    // The common base for the permission rows: the group may use the device, and the user is not
    // counted as a member. Each row copies it and changes one field.
    PortFailure permission;
    permission.kind = PortFailure::Kind::Permission;
    permission.group = QStringLiteral("dialout");
    permission.owner = QStringLiteral("root");
    permission.user = QStringLiteral("anna");
    permission.groupMayUse = true;

    // joinedNotActive turns the advice into "log out and log in again", without a usermod command.
    PortFailure joined = permission;
    joined.joinedNotActive = true;
    QTest::newRow("a member of the group, but not in this session")
        << false << 1 << usb0 << joined
        << "The user anna is a member of the group dialout, which may use /dev/ttyUSB0 (COM1), "
           "but this session began before joining it. Log out and log in again.";
    // With the group shut out too, joining a group does not help, so the advice sends the user to
    // the administrator.
    PortFailure ownerOnly = permission;
    ownerOnly.groupMayUse = false;
    QTest::newRow("only the owner may use it")
        << false << 1 << usb0 << ownerOnly
        << "Only its owner root may use /dev/ttyUSB0 (COM1), not the user anna. Ask the "
           "administrator of this computer for access to it.";
    QTest::newRow("permission, in Japanese")
        << true << 2 << usb0 << permission
        << "ユーザー anna は /dev/ttyUSB0 (COM2) を使用できません。このデバイスはグループ dialout "
           "に属していますが、anna はそのメンバーではありません。次のコマンドでグループに参加し、"
           "ログアウトしてから再度ログインしてください:\n\n    sudo usermod -aG dialout anna";

    PortFailure busy;
    busy.kind = PortFailure::Kind::Busy;
    QTest::newRow("busy, the holder not known")
        << false << 1 << usb0 << busy
        << "/dev/ttyUSB0 (COM1) is in use by another program (a terminal program, a modem "
           "manager, another copy of this program). Close it, then connect again.";
    // Several holders are joined with ", " into one sentence.
    busy.holders = QStringList{"minicom (process 812)", "ModemManager (process 77)"};
    QTest::newRow("busy, two holders")
        << false << 1 << usb0 << busy
        << "/dev/ttyUSB0 (COM1) is in use by another program: minicom (process 812), "
           "ModemManager (process 77). Close it, then connect again.";

    // A Busy failure with no holders but a stale lock advises removing the file, and prints the
    // sudo rm command for its path.
    PortFailure stale;
    stale.kind = PortFailure::Kind::Busy;
    stale.staleLock = QStringLiteral("/var/lock/LCK..ttyUSB0");
    stale.staleLockPid = 4711;
    QTest::newRow("a lock file left behind")
        << false << 1 << usb0 << stale
        << "/dev/ttyUSB0 (COM1) is held by no program, but a program that has ended (process "
           "4711) left its lock file behind: /var/lock/LCK..ttyUSB0. Remove the file, then "
           "connect again:\n\n    sudo rm /var/lock/LCK..ttyUSB0";

    // A remembered adapter that is not found: the advice describes the adapter by its remembered
    // path, description, maker and serial number.
    PortDevice away;
    away.source = PortDevice::Source::Remembered;
    away.device = QStringLiteral("/dev/ttyUSB0");
    away.adapter = RememberedAdapter{"/dev/ttyUSB0", 0x0403, 0x6001, "A1", "FT232R USB UART", "FTDI"};
    away.found = false;
    PortFailure missing;
    missing.kind = PortFailure::Kind::Missing;
    QTest::newRow("the remembered adapter is not plugged in, no port present")
        << false << 2 << away << missing
        << "The adapter chosen for COM2 is not plugged in: /dev/ttyUSB0  FT232R USB UART, FTDI, "
           "serial number A1\n\nNo serial port is present on this computer. Plug the adapter "
           "in, then connect again.";
    QTest::newRow("missing, in Japanese")
        << true << 2 << away << missing
        << "COM2 に選んだアダプターが接続されていません: /dev/ttyUSB0  FT232R USB UART, FTDI, "
           "シリアル番号 A1\n\nこのコンピューターにシリアルポートがありません。アダプターを接続"
           "してから、もう一度接続してください。";
    // A default PortFailure gives empty advice.
    QTest::newRow("nothing to add") << false << 1 << usb0 << PortFailure{} << "";
}

// PortFailureAdvice is checked directly, without opening a device, in the language each row
// selects.
void TestQtSerialPort::adviceFromTheSeam()
{
    QFETCH(bool, japanese);
    QFETCH(int, portNumber);
    QFETCH(PortDevice, port);
    QFETCH(PortFailure, failure);
    QFETCH(QString, advice);
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    QCOMPARE(PortFailureAdvice(portNumber, port, failure), advice);
}

// Windows has no device to look at, no groups, no lock files and no /proc: the port's error and
// the system's list of ports say what happened, and the advice is Windows' own.
void TestQtSerialPort::windowsOpenFailures_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("variable");   // TARVIK_COM1; empty: COM1 is the standard COM1
    QTest::addColumn<bool>("namedByDevice"); // as tarvik-cli names the port by --port COM7
    QTest::addColumn<int>("error");          // QSerialPort::SerialPortError of the open
    QTest::addColumn<QString>("advice");

    // Error codes are stored as int because the column is int; windowsOpenFailures casts them back
    // to QSerialPort::SerialPortError.
    const int denied = QSerialPort::PermissionError;
    const int notFound = QSerialPort::DeviceNotFoundError;
    // The descriptions come from the lister in windowsOpenFailures, where they end in "(COM3)" and
    // "(COM7)"; the advice shows them without that suffix.
    const QString present = "\n\nSerial ports present:\n    COM3  Communications Port\n"
                            "    COM7  USB Serial Port, FTDI, serial number A1";
    // %1 is "COM7 (COM1)" when TARVIK_COM1 names COM7, "COM1" for the standard COM1, and "COM7"
    // alone when the port is named by its device.
    const QString inUse =
        "%1 is in use by another program: Windows lets one program at a time open a port. Close "
        "the program that holds it (a terminal program, another copy of this program, the adapter "
        "maker's tool), then connect again.";
    QTest::newRow("access denied: another program holds it")
        << false << "COM7" << false << denied << QString(inUse).arg("COM7 (COM1)");
    // Access denied is told as in use even for a port the list does not show.
    QTest::newRow("access denied to a port the list does not show")
        << false << "" << false << denied << QString(inUse).arg("COM1");
    // OpenError is told the same way as access denied.
    QTest::newRow("already open") << false << "COM7" << false << int(QSerialPort::OpenError)
                                  << QString(inUse).arg("COM7 (COM1)");
    QTest::newRow("access denied, named by --port")
        << false << "COM7" << true << denied << QString(inUse).arg("COM7");
    QTest::newRow("no such port")
        << false << "COM9" << false << notFound
        << "There is no port COM9 for COM1 on this computer now: the adapter is unplugged, or "
           "Windows gave it another COM number (the Device Manager shows it under Ports (COM & "
           "LPT)). Plug it in, or choose its port with the Device… button of the port dialog.\n"
           "The environment variable TARVIK_COM1 sets this device for COM1." +
               present;
    QTest::newRow("no such port, the standard COM1")
        << false << "" << false << notFound
        << "There is no port COM1 on this computer now: the adapter is unplugged, or Windows gave "
           "it another COM number (the Device Manager shows it under Ports (COM & LPT))." +
               present;
    // An unknown error on a port the list lacks is told as a missing port.
    QTest::newRow("another error on a port that is not listed")
        << false << "" << true << int(QSerialPort::UnknownError)
        << "There is no port COM1 on this computer now: the adapter is unplugged, or Windows gave "
           "it another COM number (the Device Manager shows it under Ports (COM & LPT))." +
               present;
    // An unknown error on a listed port has nothing to add.
    QTest::newRow("another error on a listed port: nothing to add")
        << false << "COM7" << false << int(QSerialPort::UnknownError) << "";
    QTest::newRow("access denied, in Japanese")
        << true << "COM7" << false << denied
        << "COM7 (COM1) は別のプログラムが使用中です。"
           "Windows では一つのポートを同時に開けるプログラムは一つだけです。"
           "そのプログラム (端末プログラム、このプログラムの別の起動、アダプターのメーカーのツール"
           "など) を終了してから、もう一度接続してください。";
    QTest::newRow("no such port, in Japanese")
        << true << "" << true << notFound
        << "ポート COM1 が現在このコンピューターにありません。アダプターが接続されていないか、"
           "Windows が別の COM 番号を割り当てています (デバイス マネージャーの「ポート (COM と "
           "LPT)」に表示されます)。\n\n接続されているシリアルポート:\n    COM3  Communications "
           "Port\n    COM7  USB Serial Port, FTDI, シリアル番号 A1";
}

void TestQtSerialPort::windowsOpenFailures()
{
    QFETCH(bool, japanese);
    QFETCH(QString, variable);
    QFETCH(bool, namedByDevice);
    QFETCH(int, error);
    QFETCH(QString, advice);

    // The platform is switched to Windows for this test even on Linux, so the advice must come
    // from the port's error and the list alone.
    SetCurrentPlatform(Platform::Windows);
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    SetPortLister([] {
        return QList<PortEntry>{{"COM3", "Communications Port (COM3)", "", "", 0, 0},
                                {"COM7", "USB Serial Port (COM7)", "FTDI", "A1", 0x0403, 0x6001}};
    });
    if (!variable.isEmpty())
        qputenv("TARVIK_COM1", variable.toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("TARVIK_COM1"); });
    // Names COM1 by its own device, as a command line option would; the advice then drops the
    // "(COM1)" part.
    if (namedByDevice)
        NamePort(1, PortDeviceName(1));

    // The same chain an open failure goes through: resolve the port, diagnose the error, then
    // phrase the advice.
    const PortDevice port = ResolvePort(1);
    const PortFailure failure =
        DiagnoseOpenFailure(port.device, QSerialPort::SerialPortError(error));
    const QString told = PortFailureAdvice(1, port, failure);
    QCOMPARE(told, advice);
    // No Linux wording may leak into Windows advice: groups, sudo, lock files, process ids or /dev
    // paths.
    for (const char *linuxOnly : {"dialout", "sudo", "/var/lock", "process", "/dev/"})
        QVERIFY2(!told.contains(QLatin1String(linuxOnly)), linuxOnly);
}

// The Windows ways reach the open itself: the standard COM1 is opened by its COM name, and a port
// that is not there is told with the ports that are.
void TestQtSerialPort::windowsPortOpensByItsComName()
{
    SetCurrentPlatform(Platform::Windows);
    SetPortLister([] {
        return QList<PortEntry>{{"COM7", "USB Serial Port", "FTDI", "A1", 0x0403, 0x6001}};
    });
    QtSerialPort port;
    port.setSettings(QStringLiteral("9600,n,8,1"));
    port.setCommPort(1);
    // On Linux no device is called COM1, so the open fails and the missing-port advice is reached
    // through the open itself.
    QVERIFY(!port.open());
    QCOMPARE(port.deviceName(), QStringLiteral("COM1"));
    const QString text = port.errorString();
    // Unlike the Linux messages, the prefix has no device in brackets after the port name.
    QVERIFY2(text.startsWith(QStringLiteral("COM1 cannot be opened: ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral(
                 "\n\nThere is no port COM1 on this computer now: the adapter is unplugged, or "
                 "Windows gave it another COM number (the Device Manager shows it under Ports (COM "
                 "& LPT)).\n\nSerial ports present:\n    COM7  USB Serial Port, FTDI, serial "
                 "number A1")),
             qPrintable(text));
}

void TestQtSerialPort::exchangesOverAPseudoTerminal()
{
    RealLink link(2000);
    QVERIFY(link.peer.isValid());
    // Records the message boxes the program would show; a failed open or exchange shows up in
    // them.
    MsgRecorder boxes;
    CommOpen();
    QVERIFY2(G.LinkUp, qPrintable(boxes.prompts().join(" / ")));
    QString reply;
    // DataRead(90, 0) writes "I90\r" and then "D\r"; the answer "DVQ7_UT5\r" comes back as
    // "VQ7_UT5". DataRead(3, 3) writes "I03\r" and then "D03\r".
    QVERIFY(DataRead(90, 0, reply));
    QCOMPARE(reply, QStringLiteral("VQ7_UT5"));
    QVERIFY(DataRead(3, 3, reply));
    QCOMPARE(reply, QStringLiteral("23.5|"));
    // The peer's log shows the group select from CommOpen, then each item select with its read, in
    // order.
    QCOMPARE(link.peer.received(), QByteArray("G01\rI90\rD\rI03\rD03\r"));
    QCOMPARE(boxes.count(), 0);
}

void TestQtSerialPort::bytesFromBeforeTheOpenAreNotAReply()
{
    // The reply to a command of a program that was ended while it waited, in the device's buffer
    // when this program opens it: taken as the reply to the group select, it would put every
    // reply after it one command late.
    RealLink link(2000);
    // The peer writes a reply before the program opens the device, so the bytes are already
    // waiting there.
    link.peer.send("D1\r");
    // Gives the bytes time to arrive before the open.
    QTest::qWait(20);
    MsgRecorder boxes;
    CommOpen();
    QVERIFY2(G.LinkUp, qPrintable(boxes.prompts().join(" / ")));
    QString reply;
    QVERIFY(DataRead(90, 0, reply));
    QCOMPARE(reply, QStringLiteral("VQ7_UT5"));
    // Had the waiting "D1" been taken as the reply to the group select, every later reply would be
    // one command late; the exact reply and log show it was not.
    QCOMPARE(link.peer.received(), QByteArray("G01\rI90\rD\r"));
    QCOMPARE(boxes.count(), 0);
}

void TestQtSerialPort::silentPeerTimesOut()
{
    // 150 ms keeps the test short while it still proves the wait lasts the whole interval.
    RealLink link(150);
    MsgRecorder boxes;
    CommOpen();
    QVERIFY(G.LinkUp);
    QString reply;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!DataRead(99, 1, reply)); // the peer never answers D01
    QCOMPARE(boxes.prompts(), QStringList{"Timeout"});
    // 140 rather than 150 allows for timer slack.
    QVERIFY(clock.elapsed() >= 140);
}

void TestQtSerialPort::peerGoneEndsTheWait_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("says"); // a pattern
    // The pattern requires the system's text in brackets at the end of the message. In Japanese it
    // also requires a non-ASCII reason before the brackets.
    QTest::newRow("English") << false << "no longer available \\(.+\\)$";
    // In Japanese throughout: the system's reason told in Japanese, its own text in brackets.
    QTest::newRow("Japanese")
        << true << "ポートが使用できなくなりました。理由: [^\\x{0}-\\x{7f}]+ \\(.+\\)$";
}

void TestQtSerialPort::peerGoneEndsTheWait()
{
    QFETCH(bool, japanese);
    QFETCH(QString, says);
    RealLink link(2000);
    if (japanese)
        SetUiLanguage(UiLanguage::Japanese);
    MsgRecorder boxes;
    CommOpen();
    QVERIFY(G.LinkUp);
    // The peer hangs up 30 ms into the read, while the program is waiting for a D01 answer that
    // never comes.
    QTimer::singleShot(30, &link.peer, [&] { link.peer.hangUp(); });
    QElapsedTimer clock;
    clock.start();
    QString reply;
    QVERIFY(!DataRead(99, 1, reply));
    // 1500 ms is well under the 2000 ms reply wait, so passing shows the hang-up, not the
    // time-out, ended the read.
    QVERIFY2(clock.elapsed() < 1500, "the wait ends when the device goes, before the time-out");
    // The port is closed once the device has gone.
    QVERIFY(!G.CommForm->MSComm1().isOpen());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("Send/Receive"));
    QVERIFY2(boxes.boxes()[0].prompt.contains(QRegularExpression(says)),
             qPrintable(boxes.boxes()[0].prompt));
    // Every later exchange fails at once with the port's own description.
    boxes.clear();
    // With the port closed, the next read fails again and shows one more box.
    QVERIFY(!DataRead(90, 0, reply));
    QCOMPARE(boxes.count(), 1);
}

void TestQtSerialPort::systemReasonsInJapanese_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("told");
    // Known system reasons are translated, with the original text kept in brackets. "Permission
    // denied." and Windows' "Access is denied." get the same Japanese text. An unknown reason is
    // passed through unchanged, and in English every reason is.
    QTest::newRow("I/O error") << true << "Input/output error"
                               << "入出力エラー (Input/output error)";
    QTest::newRow("device removed") << true << "No such device"
                                    << "デバイスが取り外されました (No such device)";
    QTest::newRow("Qt: device gone")
        << true << "Device disappeared from the system"
        << "デバイスが取り外されました (Device disappeared from the system)";
    QTest::newRow("permission, with a full stop")
        << true << "Permission denied."
        << "アクセスが拒否されました (Permission denied.)";
    QTest::newRow("busy") << true << "Device or resource busy"
                          << "デバイスまたはリソースが使用中です (Device or resource busy)";
    QTest::newRow("no such file")
        << true << "No such file or directory"
        << "ファイルまたはディレクトリがありません (No such file or directory)";
    QTest::newRow("time-out") << true << "Connection timed out"
                              << "タイムアウトしました (Connection timed out)";
    QTest::newRow("Windows: access denied") << true << "Access is denied."
                                            << "アクセスが拒否されました (Access is denied.)";
    QTest::newRow("unknown reason kept") << true << "Frobnication failure"
                                         << "Frobnication failure";
    QTest::newRow("English as given") << false << "Input/output error"
                                      << "Input/output error";
}

void TestQtSerialPort::systemReasonsInJapanese()
{
    QFETCH(bool, japanese);
    QFETCH(QString, system);
    QFETCH(QString, told);
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    // SystemReasonText depends only on the text and the current UI language.
    QCOMPARE(SystemReasonText(system), told);
}

QTEST_MAIN(TestQtSerialPort)
#include "tst_qtserialport.moc"
