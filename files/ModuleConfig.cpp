#include "files/ModuleConfig.h"

#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/Catalogue.h"
#include "model/Globals.h"

#include <span>

namespace {

// What a reply must be: any text, a whole number (a payload that is none is a failed read, as in
// the Upload), or a state that is only shown (any payload).
enum class Reply
{
    Text,
    Whole,
    State
};

// Where a reply goes in the snapshot; Nothing for what the Upload only shows or keeps outside a
// configuration file (input states, counts, the counter outputs and presets).
enum class Store
{
    Nothing,
    TypeCode,
    CjcSwitch,
    Alarm,
    Burnout,
    LineNoise,
    Filter
};

constexpr int16_t EachChannel = -1;

struct ReadStep
{
    int16_t item;
    int16_t channel; // EachChannel: the channel being read
    Reply reply;
    Store store;
};

// The Upload's reads of each kind: per channel, then once for the module.
constexpr ReadStep Ut5Channel[] = {
    {Item::InputType, EachChannel, Reply::Whole, Store::TypeCode},
    {Item::CjcSwitch, EachChannel, Reply::Whole, Store::CjcSwitch},
};
constexpr ReadStep K6Channel[] = {
    {Item::InputType, EachChannel, Reply::Whole, Store::TypeCode},
};
constexpr ReadStep Ut5Module[] = {
    {Item::DiscreteInput, 1, Reply::State, Store::Nothing},
    {Item::Burnout, 1, Reply::Whole, Store::Burnout},
    {Item::FilterConst, 0, Reply::Text, Store::Filter},
};
constexpr ReadStep Ut8Module[] = {
    {Item::DiscreteInput, 1, Reply::State, Store::Nothing},
    {Item::DiscreteOutput, 1, Reply::Whole, Store::Alarm},
    {Item::Burnout, 0, Reply::Whole, Store::Burnout},
    {Item::LineNoise, 0, Reply::Whole, Store::LineNoise},
    {Item::FilterConst, 0, Reply::Text, Store::Filter},
};
constexpr ReadStep L7Channel[] = {
    {Item::DiscreteInput, EachChannel, Reply::State, Store::Nothing},
    {Item::DiscreteOutput, EachChannel, Reply::Whole, Store::Nothing},
    {Item::Count32, EachChannel, Reply::Text, Store::Nothing},
    {Item::CountPreset, EachChannel, Reply::Text, Store::Nothing},
    {Item::CountRate, EachChannel, Reply::Text, Store::Nothing},
};
constexpr ReadStep F9Point[] = {{Item::DiscreteInput, EachChannel, Reply::State, Store::Nothing}};
constexpr ReadStep E4Point[] = {{Item::DiscreteOutput, EachChannel, Reply::State, Store::Nothing}};

struct KindReads
{
    std::span<const ReadStep> channel;
    std::span<const ReadStep> module;
};

KindReads readsOf(int kind)
{
    switch (kind) {
    case KindUt5:
        return {Ut5Channel, Ut5Module};
    case KindK6:
        return {K6Channel, Ut5Module};
    case KindUt8:
        return {Ut5Channel, Ut8Module};
    case KindL7:
        return {L7Channel, {}};
    case KindF9:
        return {F9Point, {}};
    case KindE4:
        return {E4Point, {}};
    default:
        return {};
    }
}

// One read into the snapshot; false when the transaction fails or a whole number is none.
bool readStep(const ReadStep &step, int ch, ModuleConfig &m)
{
    const auto channel = int16_t(step.channel == EachChannel ? ch : step.channel);
    QString payload;
    if (!DataRead(step.item, channel, payload))
        return false;
    std::optional<int16_t> number;
    if (step.reply == Reply::Whole) {
        number = WholeNumber(payload);
        if (!number)
            return false;
    }
    ConfigSnapshot &c = m.config;
    const auto i = std::size_t(ch);
    switch (step.store) {
    case Store::Nothing:
        return true;
    case Store::TypeCode: {
        int16_t code = *number;
        // As the Upload stores it: a K6 code outside the resistance types counts as the first.
        if (c.kind == KindK6 && (code < 48 || code > 67))
            code = 48;
        c.typeCode[i] = code;
        m.read << SettingId{SettingId::InputType, ch};
        return true;
    }
    case Store::CjcSwitch:
        c.cjcSwitch[i] = *number;
        m.read << SettingId{SettingId::CjcSwitch, ch};
        return true;
    case Store::Alarm:
        c.alarm = *number;
        m.read << SettingId{SettingId::Alarm};
        return true;
    case Store::Burnout:
        c.burnout = *number;
        m.read << SettingId{SettingId::Burnout};
        return true;
    case Store::LineNoise:
        c.lineNoise = *number;
        m.read << SettingId{SettingId::LineNoise};
        return true;
    case Store::Filter:
        c.filter = payload;
        m.read << SettingId{SettingId::Filter};
        return true;
    }
    return false;
}

bool readIdentity(int row, ModuleConfig &m)
{
    return DataRead(int16_t(Item::ModelName + row - 1), 0, m.identity[std::size_t(row)]);
}

bool readIdentityAndKind(ModuleConfig &m)
{
    for (int row = 1; row <= 5; ++row) {
        if (!readIdentity(row, m))
            return false;
    }
    m.modelIndex = ModelIndex(m.identity[1]);
    if (m.modelIndex == 0)
        return false;
    const int16_t kind = G.ModelKind[std::size_t(m.modelIndex)];
    if ((kind == KindUt5 || kind == KindK6 || kind == KindL7) && !readIdentity(6, m))
        return false;
    m.config.kind = kind;
    m.channels = ChannelCount(kind);
    return true;
}

} // namespace

ModuleConfig ReadModuleConfig(const std::function<void(int, int)> &progress)
{
    ModuleConfig m;
    if (!readIdentityAndKind(m))
        return m;
    const KindReads reads = readsOf(m.config.kind.value_or(KindNone));
    for (int ch = 1; ch <= m.channels; ++ch) {
        if (progress)
            progress(ch, m.channels);
        for (const ReadStep &step : reads.channel) {
            if (!readStep(step, ch, m)) {
                m.failedChannel = ch;
                return m;
            }
        }
    }
    for (const ReadStep &step : reads.module) {
        if (!readStep(step, 0, m))
            return m;
    }
    m.complete = true;
    return m;
}
