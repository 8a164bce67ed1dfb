/*
 * Records monitored values to a new CSV file through a RowWriter, which writes on its own thread.
 * start() opens the file and clears the last recording's state. Each sweep() writes the header
 * together with its first row, and stops recording once the shown channels differ from the
 * header's. checkWriter() turns writer failures into a Stop reason, and stop() waits for queued
 * rows before it keeps their count.
 */
#include "trend/Recorder.h"

#include "trend/CsvRow.h"

Recorder::Recorder() = default;

Recorder::~Recorder()
{
    stop();
}

bool Recorder::start(const QString &path, int kind, const QString &model, const QString &serial,
                     QString &error)
{
    // Ends any earlier recording first, so its rows are written and counted before the state below
    // is reset.
    stop();
    std::unique_ptr<RowFile> file = CreateRowFile(path, error);
    if (!file)
        return false;
    m_writer = std::make_unique<RowWriter>(std::move(file));
    m_path = path;
    m_kind = kind;
    m_model = model;
    m_serial = serial;
    m_channels.clear();
    m_rowsDone = 0;
    m_reason = Stop::None;
    m_failure.clear();
    m_changed.clear();
    return true;
}

QByteArray Recorder::header() const
{
    // Example: 3 channels give 4 fields, so the model line becomes "Model,<model>,,".
    const qsizetype width = m_channels.size() + 1; // every record has the same number of fields
    auto labelled = [width](const QString &label, const QString &value) {
        QStringList fields{label, value};
        while (fields.size() < width)
            fields << QString();
        return CsvRecord(fields);
    };
    QStringList types{QStringLiteral("Type")};
    QStringList names{QStringLiteral("Time")};
    for (const ShownChannel &c : m_channels) {
        types << c.type;
        names << (c.unit.isEmpty() ? c.name : QStringLiteral("%1 (%2)").arg(c.name, c.unit));
    }
    return labelled(QStringLiteral("Model"), m_model) +
           labelled(QStringLiteral("Serial number"), m_serial) + CsvRecord(types) +
           CsvRecord(names);
}

bool Recorder::checkWriter()
{
    if (!m_writer->failed())
        return true;
    m_reason = m_writer->fellBehind() ? Stop::FellBehind : Stop::WriteFailed;
    m_failure = m_writer->failure();
    return false;
}

bool Recorder::sweep(const QDateTime &time)
{
    if (!recording())
        return false;
    if (!checkWriter())
        return false;

    const QList<ShownChannel> channels = ShownChannels(m_kind);
    QByteArray bytes;
    // The first sweep fixes the layout, so the header and first row go to the writer in one
    // append.
    if (m_channels.isEmpty()) {
        m_channels = channels;
        bytes = header();
    } else if (channels != m_channels) {
        // When only the channel count differs, no name is found and m_changed stays empty.
        for (qsizetype i = 0; i < channels.size() && i < m_channels.size(); ++i) {
            if (channels[i] != m_channels[i]) {
                m_changed = m_channels[i].name;
                break;
            }
        }
        m_reason = Stop::LayoutChanged;
        return false;
    }

    ShownValueTexts(m_kind, m_fields);
    m_fields.prepend(CsvTime(time));
    bytes += CsvRecord(m_fields);
    if (!m_writer->append(std::move(bytes)))
        return checkWriter();
    return true;
}

void Recorder::stop()
{
    if (!m_writer)
        return;
    m_writer->finish();
    // Keeps an earlier reason such as LayoutChanged from being replaced by a later writer failure.
    if (m_reason == Stop::None)
        checkWriter();
    // Kept so rows() still answers after the writer is gone.
    m_rowsDone = m_writer->rowsWritten();
    m_writer.reset();
}

qint64 Recorder::rows() const
{
    return m_writer ? m_writer->rowsWritten() : m_rowsDone;
}
