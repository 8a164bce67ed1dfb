#pragma once

// What the program knows the module on the line holds: for each item and channel, the last value
// the module gave when read, or confirmed when written, with when and how that became known. It
// is kept from the exchanges commands make anyway (the item journal); nothing is read for it.
// Another module on the line (a model name or serial number read that differs) starts it afresh.

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

struct ImageValue
{
    enum class Source
    {
        Read,    // the module gave it when asked
        Written, // the module's answer to a write of it
    };
    QString value;
    qint64 atMs = 0; // UTC, milliseconds since the epoch
    Source source = Source::Read;
};

class ModuleImage
{
public:
    static ModuleImage &Instance();

    // Forgets everything, the module's identity included.
    void Clear();

    void NoteRead(int16_t item, int16_t channel, const QString &value, qint64 atMs);
    void NoteWritten(int16_t item, int16_t channel, const QString &answer, qint64 atMs);

    std::optional<ImageValue> Value(int16_t item, int16_t channel) const;

    // The identity read from the module, empty until read.
    const QString &Model() const { return m_model; }
    const QString &Serial() const { return m_serial; }

    int Size() const { return int(m_values.size()); }

private:
    void note(int16_t item, int16_t channel, const ImageValue &value);

    struct Entry
    {
        ImageValue value;
        quint64 order = 0; // when noted, among all notes
    };
    QHash<quint32, Entry> m_values; // key: item << 16 | channel
    quint64 m_notes = 0;
    quint64 m_modelNoted = 0; // the order of the last model name read
    QString m_model;
    QString m_serial;
};
