#pragma once

// Records of comma-separated text as RFC 4180 writes them: fields separated by commas, a field
// quoted when it holds a comma, a double quote, a CR or an LF (its quotes doubled), every record
// ended by CR LF. UTF-8.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// One record, ending in CR LF.
QByteArray CsvRecord(const QStringList &fields);

// The time of a row: ISO 8601 local time with milliseconds, date and time apart by a space
// (RFC 3339's readable form): "2024-05-03 14:22:05.123".
QString CsvTime(const QDateTime &time);
