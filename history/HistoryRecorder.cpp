#include "history/HistoryRecorder.h"

#include "link/ItemJournal.h"
#include "link/ItemMap.h"
#include "model/ModuleImage.h"

#include <QDateTime>

#include <memory>

namespace {

qint64 now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

void imageRead(int16_t item, int16_t channel, const QString &payload)
{
    ModuleImage::Instance().NoteRead(item, channel, payload, now());
}

// A confirmed write's answer is what the module holds now. The restart request shares its number
// with the model name in another group: it is no value of the module.
void imageWritten(int16_t group, int16_t item, int16_t channel, WriteOutcome outcome,
                  const QString &answer)
{
    if (outcome == WriteOutcome::Confirmed && group != Group::Restart)
        ModuleImage::Instance().NoteWritten(item, channel, answer, now());
}

HistoryKind kindOf(int16_t group, int16_t item)
{
    if (group == Group::Restart && item == Item::RestartRequest)
        return HistoryKind::Restart;
    switch (item) {
    case Item::ZeroSpanState:
    case Item::ZeroOffset:
    case Item::SpanCoefficient:
    case Item::CompRequest:
        return HistoryKind::Calibration;
    default:
        return HistoryKind::Write;
    }
}

HistoryOutcome outcomeOf(WriteOutcome outcome)
{
    switch (outcome) {
    case WriteOutcome::Confirmed:
    case WriteOutcome::Sent:
        return HistoryOutcome::Confirmed;
    case WriteOutcome::Refused:
        return HistoryOutcome::Refused;
    case WriteOutcome::NoAnswer:
        return HistoryOutcome::NoAnswer;
    case WriteOutcome::LineLost:
        return HistoryOutcome::LineLost;
    }
    return HistoryOutcome::Pending;
}

// When and how the program came to know a value, for the old value of a write.
QString knownText(const ImageValue &value)
{
    const QString when =
        QDateTime::fromMSecsSinceEpoch(value.atMs, Qt::UTC).toString(Qt::ISODateWithMs);
    return value.source == ImageValue::Source::Read ? QStringLiteral("read %1").arg(when)
                                                    : QStringLiteral("written %1").arg(when);
}

} // namespace

QString HistoryRecorder::SettingName(int16_t group, int16_t item)
{
    if (group == Group::Restart)
        return item == Item::RestartRequest ? QStringLiteral("Restart") : QString();
    switch (item) {
    case Item::InputType:
        return QStringLiteral("Input type");
    case Item::DiscreteOutput:
        return QStringLiteral("Discrete output");
    case Item::CountPreset:
        return QStringLiteral("Count preset");
    case Item::PulseEdge:
        return QStringLiteral("Pulse edge");
    case Item::CountZero:
        return QStringLiteral("Count zero");
    case Item::RateMemory:
        return QStringLiteral("Rate memory");
    case Item::LineNoise:
        return QStringLiteral("Line noise filter");
    case Item::FilterConst:
        return QStringLiteral("Filter time constant");
    case Item::ZeroSpanState:
        return QStringLiteral("Zero/span state");
    case Item::ZeroOffset:
        return QStringLiteral("Zero offset");
    case Item::SpanCoefficient:
        return QStringLiteral("Span coefficient");
    case Item::Burnout:
        return QStringLiteral("Burnout");
    case Item::CompRequest:
        return QStringLiteral("Compensation");
    case Item::CjmTemp:
        return QStringLiteral("CJM temperature");
    case Item::CjmVolt:
        return QStringLiteral("CJM voltage");
    case Item::CjcSwitch:
        return QStringLiteral("CJC switch");
    case Item::ModbusNode:
        return QStringLiteral("Modbus node");
    case Item::ModbusBaud:
        return QStringLiteral("Modbus baud rate");
    case Item::ModbusParity:
        return QStringLiteral("Modbus parity");
    case Item::ModbusStopBits:
        return QStringLiteral("Modbus stop bits");
    case Item::ModbusFloat:
        return QStringLiteral("Modbus float order");
    default:
        return {};
    }
}

namespace {
HistoryRecorder *&current()
{
    static HistoryRecorder *recorder = nullptr;
    return recorder;
}
} // namespace

HistoryRecorder *HistoryRecorder::Current()
{
    return current();
}

void HistoryRecorder::ConfigurationFound(const QByteArray &content)
{
    const ModuleImage &image = ModuleImage::Instance();
    HistoryEvent event = NewHistoryEvent(HistoryKind::Connect, image.Model(), image.Serial());
    event.snapshotAfter = m_store.putSnapshot(QString::fromUtf8(content));
    event.outcome = HistoryOutcome::Confirmed;
    m_store.append(event);
}

HistoryRecorder::HistoryRecorder(HistoryStore &store) : m_store(store)
{
    current() = this;
    ItemJournal journal;
    journal.read = imageRead;
    journal.writing = [this](const ItemWrite &write) { return writing(write); };
    journal.written = [this](quint64 token, WriteOutcome outcome, const QString &answer) {
        written(token, outcome, answer);
    };
    SetItemJournal(std::move(journal));
}

HistoryRecorder::~HistoryRecorder()
{
    if (current() == this)
        current() = nullptr;
    InstallImageJournal();
}

quint64 HistoryRecorder::writing(const ItemWrite &write)
{
    const ModuleImage &image = ModuleImage::Instance();
    Open open{{}, write.group, write.item, write.channel};
    HistoryEvent event =
        NewHistoryEvent(kindOf(write.group, write.item), image.Model(), image.Serial());
    if (write.channel != 0)
        event.channel = write.channel;
    event.setting = SettingName(write.group, write.item);
    if (event.setting.isEmpty())
        event.setting = QStringLiteral("Item %1").arg(write.item);
    const auto old = image.Value(write.item, write.channel);
    if (old && write.group != Group::Restart) {
        event.oldValue = old->value;
        event.oldKnown = knownText(*old);
    }
    event.newValue = write.value;
    // Stored before the first byte goes out: a crash from here on leaves "outcome unknown".
    open.event = m_store.append(event);
    m_open.insert(++m_next, open);
    return m_next;
}

void HistoryRecorder::written(quint64 token, WriteOutcome outcome, const QString &answer)
{
    const Open open = m_open.take(token);
    imageWritten(open.group, open.item, open.channel, outcome, answer);
    if (!open.event.isNull())
        m_store.complete(open.event, outcomeOf(outcome), answer);
}

void InstallImageJournal()
{
    struct Writes
    {
        QHash<quint64, ItemWrite> open;
        quint64 next = 0;
    };
    auto writes = std::make_shared<Writes>();
    ItemJournal journal;
    journal.read = imageRead;
    journal.writing = [writes](const ItemWrite &write) {
        writes->open.insert(++writes->next, write);
        return writes->next;
    };
    journal.written = [writes](quint64 token, WriteOutcome outcome, const QString &answer) {
        const ItemWrite write = writes->open.take(token);
        imageWritten(write.group, write.item, write.channel, outcome, answer);
    };
    SetItemJournal(std::move(journal));
}
