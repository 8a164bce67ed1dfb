/*
 * Compares two configuration snapshots setting by setting and turns the outcome into sentences, a
 * table, tab-separated text or CSV. SettingsOfKind decides which settings a model kind has.
 * CompareConfigs walks that list and sorts each setting into equal, different or not compared;
 * when the kinds differ it stops after a single row. Differing rows carry display names from
 * SettingName and values from valueText. ComparisonSummary and ComparisonTable read only the
 * resulting ConfigComparison, ComparisonText and ComparisonCsv are built on ComparisonTable, and
 * the comparison carries its language so every later rendering matches its rows.
 */
#include "files/ConfigCompare.h"

#include "connection/DisplayRules.h"
#include "model/Catalogue.h"
#include "settings/ModbusChoices.h"
#include "trend/CsvRow.h"

#include <QRegularExpression>

namespace {

// Resource numbers of the texts used here, passed to LoadResString; several are templates filled
// with arg().
enum Text
{
    TextChannelHead = 2100,
    TextInputType = 2033,
    TextCjcSwitch = 3006,
    TextModbus = 1036,
    TextBurnout = 2036,
    // valueText adds the burnout value (0, 1 or 2) to this number, so the texts for "Up" and
    // "Down" must keep the two numbers that follow it.
    TextBurnoutNone = 2037, // then "Up", "Down"
    TextFilter = 2048,
    TextLineNoise = 2049,
    TextAlarm = 2113,
    TextModel = 1037,
    TextIdentical = 4768,
    TextNoDifferences = 4769,
    TextDifferences = 4770,
    TextKindsDiffer = 4771,
    TextNotCompared = 4772,
    TextModbusSettings = 4773,
    TextCjmValues = 4774,
    TextOneChannel = 4775,
    TextChannels = 4776,
    TextSettingHead = 4778,
    TextEmpty = 4779,
    TextUnknown = 4780,
    TextNoModel = 4781,
    TextNothingCompared = 4795,
    TextCjmTemp = 4782,
    TextCjmVolt = 4783,
};

// The kinds whose channels have a cold-junction switch; SettingsOfKind lists the CjcSwitch setting
// only for these.
bool hasCjcSwitch(int kind)
{
    return kind == KindUt5 || kind == KindUt8;
}

// The kinds with analog inputs, the only ones given per-channel settings, burnout and filter.
bool isAnalog(int kind)
{
    return kind == KindUt5 || kind == KindK6 || kind == KindUt8;
}

// A text as a decimal number ("1.0", "-0.5", "2."), nothing else; nullopt otherwise.
std::optional<double> decimal(const QString &text)
{
    // Accepts an optional sign and digits with an optional point ("2.", ".5", "+1"), but no
    // exponent, spaces or comma, so "1e3" is compared as plain text.
    static const QRegularExpression number(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Texts the module takes as numbers are equal when they are the same number ("1.0" and "1.00"),
// any other texts when they are the same text.
bool sameText(const QString &a, const QString &b)
{
    // The plain comparison first, so equal non-numeric texts (two empty texts included) are equal
    // without parsing.
    if (a == b)
        return true;
    const auto x = decimal(a);
    const auto y = decimal(b);
    // Both sides must be numbers: "1.0" against "1.00" is equal, but "1.0" against "abc" is not.
    return x && y && *x == *y;
}

QString orUnknown(const QString &caption, int value, UiLanguage language)
{
    // A value with no caption shows the unknown-value text with the raw number filled in, so an
    // out-of-range code still shows its value.
    return caption.isEmpty() ? LoadResString(TextUnknown, language).arg(value) : caption;
}

QString orEmpty(const QString &text, UiLanguage language)
{
    return text.isEmpty() ? LoadResString(TextEmpty, language) : text;
}

// An out-of-range position gives an empty caption, which orUnknown then turns into the
// unknown-value text.
QString choice(const QStringList &choices, int value)
{
    return value >= 0 && value < choices.size() ? choices[value] : QString();
}

// The value of a setting as the panels and editors show it.
QString valueText(const ConfigSnapshot &c, const SettingId &s, UiLanguage language)
{
    // The kind comes from this snapshot alone; CompareConfigs calls this only when both kinds are
    // equal, so both sides are shown in the same way.
    const int kind = c.kind.value_or(KindNone);
    const auto ch = std::size_t(s.index);
    switch (s.sort) {
    case SettingId::InputType:
        return orUnknown(TypeCaption(kind, c.typeCode[ch]), c.typeCode[ch], language);
    case SettingId::CjcSwitch:
        return orUnknown(DiscreteCaption(int(c.cjcSwitch[ch])).text, c.cjcSwitch[ch], language);
    case SettingId::Alarm:
        return orUnknown(DiscreteCaption(int(c.alarm)).text, c.alarm, language);
    case SettingId::Burnout: {
        // Burnout 0, 1 and 2 map to the three consecutive texts starting at TextBurnoutNone; any
        // other value shows as unknown.
        const QString name = c.burnout >= 0 && c.burnout <= 2
                                 ? LoadResString(TextBurnoutNone + c.burnout, language)
                                 : QString();
        return orUnknown(name, c.burnout, language);
    }
    case SettingId::LineNoise:
        // A line noise value that was never set shows as the empty text rather than as unknown.
        if (!c.lineNoise)
            return LoadResString(TextEmpty, language);
        return orUnknown(LineNoiseCaption(*c.lineNoise), *c.lineNoise, language);
    case SettingId::Filter:
        return orEmpty(c.filter, language);
    case SettingId::Modbus: {
        const int16_t position = c.modbus[std::size_t(s.index)];
        // The Modbus choices depend on the position and on whether the kind is UT8, so the same
        // position number can show a different caption on another kind.
        return orUnknown(choice(ModbusChoices(s.index, kind == KindUt8), position), position,
                         language);
    }
    case SettingId::CjmTemp:
        return orEmpty(c.cjmTemp, language);
    case SettingId::CjmVolt:
        return orEmpty(c.cjmVolt, language);
    }
    return {};
}

// Compares the stored values, not the shown texts: codes and positions must match exactly, and
// only the free texts are matched as numbers through sameText.
bool sameValue(const ConfigSnapshot &a, const ConfigSnapshot &b, const SettingId &s)
{
    const auto i = std::size_t(s.index);
    switch (s.sort) {
    case SettingId::InputType:
        return a.typeCode[i] == b.typeCode[i];
    case SettingId::CjcSwitch:
        return a.cjcSwitch[i] == b.cjcSwitch[i];
    case SettingId::Alarm:
        return a.alarm == b.alarm;
    case SettingId::Burnout:
        return a.burnout == b.burnout;
    case SettingId::LineNoise:
        // Compares the optionals, so a missing line noise value equals only another missing one.
        return a.lineNoise == b.lineNoise;
    case SettingId::Filter:
        return sameText(a.filter, b.filter);
    case SettingId::Modbus:
        return a.modbus[i] == b.modbus[i];
    case SettingId::CjmTemp:
        return sameText(a.cjmTemp, b.cjmTemp);
    case SettingId::CjmVolt:
        return sameText(a.cjmVolt, b.cjmVolt);
    }
    return false;
}

// Only these two settings carry a channel number in index; the Modbus index is a position, not a
// channel.
bool isPerChannel(const SettingId &s)
{
    return s.sort == SettingId::InputType || s.sort == SettingId::CjcSwitch;
}

bool knows(const std::optional<SettingList> &known, const SettingId &s)
{
    // nullopt stands for a side that holds every setting, such as a file.
    return !known || known->contains(s);
}

QString separator(UiLanguage language)
{
    return language == UiLanguage::Japanese ? QStringLiteral("、") : QStringLiteral(", ");
}

// The settings not compared, told in groups: the channels, each module-wide setting, the Modbus
// settings, the cold-junction sensor values.
QString notComparedText(const SettingList &settings, UiLanguage language)
{
    // Channels start at 1, so first == 0 means that no per-channel setting has been seen yet.
    int first = 0;
    int last = 0;
    QStringList single;
    bool modbus = false;
    bool cjm = false;
    for (const SettingId &s : settings) {
        if (isPerChannel(s)) {
            // Only the lowest and highest channel are kept: input types of channels 3 and 8 give
            // the range 3 to 8.
            first = first == 0 ? s.index : std::min(first, s.index);
            last = std::max(last, s.index);
        } else if (s.sort == SettingId::Modbus) {
            modbus = true;
        } else if (s.sort == SettingId::CjmTemp || s.sort == SettingId::CjmVolt) {
            cjm = true;
        } else {
            // Each module-wide setting is named on its own, while all Modbus positions and both
            // cold-junction values are reported as one group each.
            single << SettingName(s, language);
        }
    }
    QStringList parts;
    if (first > 0) {
        // A single channel uses the one-channel text, otherwise the range text is filled with the
        // first and last channel.
        parts << (first == last ? LoadResString(TextOneChannel, language).arg(first)
                                : LoadResString(TextChannels, language).arg(first).arg(last));
    }
    parts << single;
    if (modbus)
        parts << LoadResString(TextModbusSettings, language);
    if (cjm)
        parts << LoadResString(TextCjmValues, language);
    return parts.join(separator(language));
}

} // namespace

SettingList SettingsOfKind(int kind)
{
    SettingList list;
    // The bound is evaluated on each pass; a kind without analog inputs gets 0 channels, so the
    // loop does not run.
    for (int ch = 1; ch <= (isAnalog(kind) ? ChannelCount(kind) : 0); ++ch) {
        list << SettingId{SettingId::InputType, ch};
        if (hasCjcSwitch(kind))
            list << SettingId{SettingId::CjcSwitch, ch};
    }
    if (kind == KindUt8)
        list << SettingId{SettingId::Alarm};
    if (isAnalog(kind))
        list << SettingId{SettingId::Burnout};
    if (kind == KindUt8)
        list << SettingId{SettingId::LineNoise};
    if (isAnalog(kind))
        list << SettingId{SettingId::Filter};
    // Every kind, including no kind, lists all five Modbus positions, which matches the five keys
    // in SettingKey.
    for (int i = 0; i < 5; ++i)
        list << SettingId{SettingId::Modbus, i};
    if (kind == KindUt5)
        list << SettingId{SettingId::CjmTemp} << SettingId{SettingId::CjmVolt};
    return list;
}

QString SettingName(const SettingId &setting, UiLanguage language)
{
    switch (setting.sort) {
    case SettingId::InputType:
        return LoadResString(TextInputType, language);
    case SettingId::CjcSwitch:
        return LoadResString(TextCjcSwitch, language);
    case SettingId::Alarm:
        return LoadResString(TextAlarm, language);
    case SettingId::Burnout:
        return LoadResString(TextBurnout, language);
    case SettingId::LineNoise:
        return LoadResString(TextLineNoise, language);
    case SettingId::Filter:
        return LoadResString(TextFilter, language);
    case SettingId::Modbus:
        // A Modbus setting is named as the Modbus text, a space and the caption of its position.
        return LoadResString(TextModbus, language) + QLatin1Char(' ') +
               LoadResString(ModbusCaptionResource(setting.index), language);
    case SettingId::CjmTemp:
        return LoadResString(TextCjmTemp, language);
    case SettingId::CjmVolt:
        return LoadResString(TextCjmVolt, language);
    }
    return {};
}

QString SettingValueText(const ConfigSnapshot &config, const SettingId &setting,
                         UiLanguage language)
{
    return valueText(config, setting, language);
}

QString SettingKey(const SettingId &setting)
{
    static const char *const modbus[] = {"baudRate", "bitLength", "parity", "stopBits",
                                         "floatingType"};
    switch (setting.sort) {
    case SettingId::InputType:
        return QStringLiteral("type.%1").arg(setting.index);
    case SettingId::CjcSwitch:
        return QStringLiteral("cjc.%1").arg(setting.index);
    case SettingId::Alarm:
        return QStringLiteral("alarm");
    case SettingId::Burnout:
        return QStringLiteral("burnout");
    case SettingId::LineNoise:
        return QStringLiteral("lineNoise");
    case SettingId::Filter:
        return QStringLiteral("filter");
    case SettingId::Modbus:
        // An index outside 0..4 gives an empty key instead of reading past the array.
        return setting.index >= 0 && setting.index < 5
                   ? QStringLiteral("modbus.") + QLatin1String(modbus[setting.index])
                   : QString();
    case SettingId::CjmTemp:
        return QStringLiteral("cjm.temp");
    case SettingId::CjmVolt:
        return QStringLiteral("cjm.volt");
    }
    return {};
}

QString KindText(int kind, UiLanguage language)
{
    const std::string_view family = KindFamily(kind);
    // A kind without a family name, such as KindNone, shows the no-model text.
    if (family.empty())
        return LoadResString(TextNoModel, language);
    return QString::fromLatin1(family.data(), qsizetype(family.size()));
}

ConfigComparison CompareConfigs(const ConfigSnapshot &a, const ConfigSnapshot &b,
                                UiLanguage language, const std::optional<SettingList> &knownA,
                                const std::optional<SettingList> &knownB)
{
    ConfigComparison result;
    result.language = language;
    result.kindA = a.kind.value_or(KindNone);
    result.kindB = b.kind.value_or(KindNone);
    // A kind mismatch yields only the row of the model kind with kindRow set, an empty setting and
    // an empty channel; the equal count stays 0 and notCompared stays empty.
    if (result.kindA != result.kindB) {
        result.kindsDiffer = true;
        result.differences << SettingRow{{},
                                         QString(),
                                         LoadResString(TextModel, language),
                                         KindText(result.kindA, language),
                                         KindText(result.kindB, language),
                                         true};
        return result;
    }
    // The settings of kind A, which equals kind B here, fix both the set and the order of the
    // rows.
    for (const SettingId &s : SettingsOfKind(result.kindA)) {
        // A setting unknown on either side counts neither as equal nor as different.
        if (!knows(knownA, s) || !knows(knownB, s)) {
            result.notCompared << s;
        } else if (sameValue(a, b, s)) {
            ++result.equal;
        } else {
            result.differences << SettingRow{
                s, isPerChannel(s) ? QString::number(s.index) : QString(), SettingName(s, language),
                valueText(a, s, language), valueText(b, s, language)};
        }
    }
    return result;
}

QStringList ComparisonSummary(const ConfigComparison &c, const QString &titleA,
                              const QString &titleB)
{
    const UiLanguage language = c.language;
    // A kind mismatch is a single sentence, naming both titles with their kinds, and no list of
    // settings not compared.
    if (c.kindsDiffer) {
        return {LoadResString(TextKindsDiffer, language)
                    .arg(titleA, KindText(c.kindA, language), titleB, KindText(c.kindB, language))};
    }
    QStringList lines;
    // The outcome sentence: counts of differences and equal settings when anything differs,
    // identical when everything was compared, no differences among what was compared, or nothing
    // compared at all for the kind.
    if (!c.differences.isEmpty())
        lines << LoadResString(TextDifferences, language).arg(c.differences.size()).arg(c.equal);
    else if (c.notCompared.isEmpty())
        lines << LoadResString(TextIdentical, language).arg(c.equal);
    else if (c.equal > 0)
        lines << LoadResString(TextNoDifferences, language).arg(c.equal);
    else
        lines << LoadResString(TextNothingCompared, language).arg(KindText(c.kindA, language));
    // The not-compared sentence is added below any outcome, with the count and the grouped names
    // from notComparedText.
    if (!c.notCompared.isEmpty()) {
        lines << LoadResString(TextNotCompared, language)
                     .arg(c.notCompared.size())
                     .arg(notComparedText(c.notCompared, language));
    }
    return lines;
}

QList<QStringList> ComparisonTable(const ConfigComparison &c, const QString &titleA,
                                   const QString &titleB)
{
    const UiLanguage language = c.language;
    // The heading row comes first, so the table has one row even without any differences.
    QList<QStringList> rows{{LoadResString(TextChannelHead, language),
                             LoadResString(TextSettingHead, language), titleA, titleB}};
    for (const SettingRow &row : c.differences)
        rows << QStringList{row.channel, row.name, row.valueA, row.valueB};
    return rows;
}

QString ComparisonText(const ConfigComparison &c, const QString &titleA, const QString &titleB)
{
    // The summary lines, an empty line, then the table rows, each ended by a line feed.
    QString text = ComparisonSummary(c, titleA, titleB).join(QLatin1Char('\n'));
    text += QStringLiteral("\n\n");
    for (const QStringList &row : ComparisonTable(c, titleA, titleB))
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

QByteArray ComparisonCsv(const ConfigComparison &c, const QString &titleA, const QString &titleB)
{
    // The UTF-8 byte-order mark starts the file; CsvRecord writes each row after it.
    QByteArray csv("\xEF\xBB\xBF");
    for (const QStringList &row : ComparisonTable(c, titleA, titleB))
        csv += CsvRecord(row);
    return csv;
}
