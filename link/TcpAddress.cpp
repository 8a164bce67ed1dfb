#include "link/TcpAddress.h"

#include "base/Resources.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

const QLatin1String Scheme("tcp://");

bool isIpv6(const QString &host)
{
    QHostAddress address;
    return address.setAddress(host) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

// A host name of letters, digits and hyphens in dot-separated labels; all-numeric names must be
// a whole IPv4 address (a mistyped one, "192.168.1", is no name).
bool isHostName(const QString &host)
{
    static const QRegularExpression label(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    // Hosts longer than 253 characters are refused before any label is checked.
    if (host.size() > 253)
        return false;
    if (numeric.match(host).hasMatch()) {
        QHostAddress address;
        return host.count(QLatin1Char('.')) == 3 && address.setAddress(host) &&
               address.protocol() == QAbstractSocket::IPv4Protocol;
    }
    QString name = host;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1); // a fully qualified name
    const QStringList labels = name.split(QLatin1Char('.'));
    for (const QString &l : labels) {
        if (!label.match(l).hasMatch())
            return false;
    }
    return true;
}

// Always returns nullopt, so each failure path is one return. why may be null when only the result
// matters; a given what fills the resource's placeholder.
std::optional<TcpAddress> refuse(QString *why, int resource, const QString &what = {})
{
    if (why)
        *why = what.isEmpty() ? LoadResString(resource) : LoadResString(resource).arg(what);
    return std::nullopt;
}

} // namespace

QString TcpAddress::hostPort() const
{
    // A host containing a colon can only be IPv6 here, and it is bracketed so the port's colon
    // stays apart: ::1 with port 23 gives [::1]:23.
    const QString h = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

QString TcpAddress::text() const
{
    return Scheme + hostPort();
}

bool IsTcpAddress(const QString &device)
{
    return device.trimmed().startsWith(Scheme, Qt::CaseInsensitive);
}

std::optional<TcpAddress> ParseTcpAddress(const QString &text, QString *why, bool anyPort)
{
    if (!text.startsWith(Scheme, Qt::CaseInsensitive))
        return refuse(why, 4950);
    const QString rest = text.mid(Scheme.size());
    QString host;
    QString port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(why, 4951);
        host = rest.mid(1, close - 1);
        if (!isIpv6(host))
            return refuse(why, 4952, host);
        if (rest.mid(close + 1, 1) != QLatin1String(":"))
            return refuse(why, 4953);
        port = rest.mid(close + 2);
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return refuse(why, 4953);
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (host.contains(QLatin1Char(':')))
            return refuse(why, 4951); // an IPv6 address without its brackets
        if (host.isEmpty())
            return refuse(why, 4954);
        if (!isHostName(host))
            return refuse(why, 4952, host);
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(port).hasMatch())
        return refuse(why, 4955, port.isEmpty() ? QStringLiteral("\"\"") : port);
    const int number = port.toInt();
    // Five digits can reach 99999, hence the range check; port 0 passes only when anyPort is set.
    if (number > 65535 || (number == 0 && !anyPort))
        return refuse(why, 4955, port);
    TcpAddress address;
    address.host = host;
    address.port = quint16(number);
    return address;
}
