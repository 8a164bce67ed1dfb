#pragma once

// A strict reader of comma-separated text as RFC 4180 defines it, to check what the recorder
// writes: fields separated by commas, every record ended by CR LF (the last one too: a record
// without it is a record cut short), a field in double quotes may hold commas, CR, LF and doubled
// quotes. Anything else is an error: a bare CR or LF, a quote inside an unquoted field, text after
// a closing quote, an unclosed quote, records of different lengths.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct CsvText
{
    QList<QStringList> records;
    QString error; // empty when the text is valid
};

inline CsvText ParseRfc4180(const QByteArray &bytes)
{
    CsvText out;
    QStringList record;
    QByteArray field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field was quoted and is closed
    bool fieldStarted = false;
    auto fail = [&out](qsizetype at, const char *what) {
        out.error = QStringLiteral("%1 at byte %2").arg(QLatin1String(what)).arg(at);
        return out;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
                wasQuoted = true;
            }
            continue;
        }
        if (c == ',') {
            record << QString::fromUtf8(field);
            field.clear();
            wasQuoted = fieldStarted = false;
        } else if (c == '\r') {
            if (i + 1 >= bytes.size() || bytes[i + 1] != '\n')
                return fail(i, "bare CR");
            ++i;
            record << QString::fromUtf8(field);
            field.clear();
            wasQuoted = fieldStarted = false;
            if (!out.records.isEmpty() && out.records.first().size() != record.size())
                return fail(i, "record of another length");
            out.records << record;
            record.clear();
        } else if (c == '\n') {
            return fail(i, "bare LF");
        } else if (c == '"') {
            if (fieldStarted || wasQuoted)
                return fail(i, "quote inside a field");
            quoted = true;
            fieldStarted = true;
        } else {
            if (wasQuoted)
                return fail(i, "text after a closing quote");
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        return fail(bytes.size(), "unclosed quote");
    if (!record.isEmpty() || !field.isEmpty() || fieldStarted || wasQuoted)
        return fail(bytes.size(), "last record without its CR LF");
    return out;
}
