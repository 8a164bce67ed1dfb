#include "trend/CsvRow.h"

namespace {

bool needsQuotes(const QString &field)
{
    for (const QChar c : field) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return true;
    }
    return false;
}

} // namespace

QByteArray CsvRecord(const QStringList &fields)
{
    QByteArray record;
    record.reserve(16 * fields.size() + 2);
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            record += ',';
        first = false;
        if (needsQuotes(field)) {
            QString quoted = field;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            record += '"';
            record += quoted.toUtf8();
            record += '"';
        } else {
            record += field.toUtf8();
        }
    }
    record += "\r\n";
    return record;
}

QString CsvTime(const QDateTime &time)
{
    // Fixed digits, never the locale's. Date and time apart by a space, the readable form of
    // ISO 8601 that RFC 3339 allows: spreadsheets take it as a date and time (with the "T" they
    // keep it as text), and scripts read either.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}
