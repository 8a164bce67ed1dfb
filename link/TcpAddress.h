#pragma once

// The address of a serial device server in raw TCP mode, as a port's device names it:
// "tcp://HOST:PORT", HOST a host name, an IPv4 address or an IPv6 address in brackets
// ("tcp://[fe80::1]:4001"), PORT 1 to 65535.

#include <QString>
#include <QtGlobal>

#include <optional>

struct TcpAddress
{
    QString host; // without brackets
    quint16 port = 0;

    // "tcp://host:port", IPv6 in brackets.
    QString text() const;
    // "host:port", IPv6 in brackets: what the address is called in messages.
    QString hostPort() const;
};

// Whether a device names a network address rather than a serial device (begins with "tcp://"),
// well formed or not.
bool IsTcpAddress(const QString &device);

// Parses "tcp://HOST:PORT". On failure: nullopt and *why says what is wrong, in the language in
// use. `anyPort`: port 0 is taken too (a server that lets the system choose its port).
std::optional<TcpAddress> ParseTcpAddress(const QString &text, QString *why = nullptr,
                                          bool anyPort = false);
