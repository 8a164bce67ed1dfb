#include "model/ModuleImage.h"

namespace {
// The identity items (group 1).
constexpr int16_t ModelNameItem = 90;
constexpr int16_t SerialNumberItem = 93;

quint32 keyOf(int16_t item, int16_t channel)
{
    return (quint32(quint16(item)) << 16) | quint16(channel);
}
} // namespace

ModuleImage &ModuleImage::Instance()
{
    static ModuleImage image;
    return image;
}

void ModuleImage::Clear()
{
    m_values.clear();
    m_modelNoted = 0;
    m_model.clear();
    m_serial.clear();
}

void ModuleImage::NoteRead(int16_t item, int16_t channel, const QString &value, qint64 atMs)
{
    // A module other than the one known: what was known of the other one is no longer on the line.
    if (item == ModelNameItem && !m_model.isEmpty() && value != m_model) {
        Clear();
    } else if (item == SerialNumberItem && !m_serial.isEmpty() && value != m_serial) {
        // The same model, another module: what was read of it since its model name stays.
        m_values.removeIf([this](QHash<quint32, Entry>::iterator entry) {
            return entry.value().order < m_modelNoted;
        });
    }
    note(item, channel, {value, atMs, ImageValue::Source::Read});
    if (item == ModelNameItem) {
        m_model = value;
        m_modelNoted = m_notes;
    } else if (item == SerialNumberItem) {
        m_serial = value;
    }
}

void ModuleImage::NoteWritten(int16_t item, int16_t channel, const QString &answer, qint64 atMs)
{
    note(item, channel, {answer, atMs, ImageValue::Source::Written});
}

std::optional<ImageValue> ModuleImage::Value(int16_t item, int16_t channel) const
{
    const auto it = m_values.constFind(keyOf(item, channel));
    if (it == m_values.constEnd())
        return std::nullopt;
    return it->value;
}

void ModuleImage::note(int16_t item, int16_t channel, const ImageValue &value)
{
    m_values.insert(keyOf(item, channel), {value, ++m_notes});
}
