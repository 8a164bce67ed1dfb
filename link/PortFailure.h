#pragma once

// Why a serial port would not open, as far as the system can tell, and what the user can do about
// it. Asked only after an open has failed, so a working port is never looked at twice.

#include "link/PortNames.h"

#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringList>

struct PortFailure
{
    enum class Kind
    {
        Unknown,    // nothing more to say than the port's own text
        Missing,    // no device of that name
        NotSerial,  // a file system object that is no serial port
        Permission, // the user may not read and write the device
        Busy,       // another program holds the device
    };
    Kind kind = Kind::Unknown;

    // Permission: the device's group and owner, and the user running the program.
    QString group;
    QString owner;
    QString user;
    bool groupMayUse = false;     // the group has read and write access to the device
    bool joinedNotActive = false; // the user is a member of the group, but not in this session

    // Busy: the programs holding the device, when they can be told ("minicom (process 1234)").
    QStringList holders;
    // Busy, and no program holds the device: the lock file that a program which has ended left
    // behind (one of another user, which this user may not remove), and that program's process.
    QString staleLock;
    qint64 staleLockPid = 0;

    // Missing: the serial ports that are present.
    QList<PortEntry> present;
};

// The lock files the serial port may keep for a device, in the order it looks for them
// (/var/lock/LCK..ttyUSB0 for /dev/ttyUSB0).
QStringList PortLockFiles(const QString &device);

// Looks at the device after a failed open. `lockOrPermission`: the port reported a permission or
// lock failure (which is also how a device held by another program shows).
PortFailure DiagnosePortFailure(const QString &device, bool lockOrPermission);

// After a failed open, from the port's error, in the ways of the platform: Linux looks at the
// device (above); Windows has no device to look at, no groups and no lock files, and says "access
// denied" for a port that another program holds, so the error and the list of present ports are
// all there is to go by.
PortFailure DiagnoseOpenFailure(const QString &device, QSerialPort::SerialPortError error);

// What to tell the user beyond the port's own text, in the language in use, naming the port and
// its device; empty when there is nothing to add.
QString PortFailureAdvice(int portNumber, const PortDevice &port, const PortFailure &failure);

// The system's reason for a port failure ("Input/output error") in the language in use: in
// Japanese the common reasons are told in Japanese with the system's own text after them in
// brackets; other texts, and every text in English, stay as the system gave them.
QString SystemReasonText(const QString &systemText);

// ---- Serial device servers over TCP ("tcp://HOST:PORT" as a port's device)

enum class TcpFailure
{
    Refused,      // nothing listens at the address, or the server is busy with another client
    Unreachable,  // no route to the host or its network
    TimedOut,     // no answer within the connect time-out
    NameNotFound, // the host name is not known
    Closed,       // the device server closed the connection
    Other,
};

// The text of a failed connect to a device server: the port, the address and why, then what to
// look at, in the language in use.
QString TcpOpenFailureText(int portNumber, const QString &address, TcpFailure failure,
                           const QString &systemText, int timeoutMs);
// A port whose device begins with tcp:// but is no well-formed address (`why` says what is wrong).
QString TcpAddressFailureText(int portNumber, const QString &device, const QString &why);
// The connection to the device server went away while open.
QString TcpLostText(int portNumber, const QString &address, TcpFailure failure,
                    const QString &systemText);
