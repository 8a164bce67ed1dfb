/*
 * Reads, checks and writes the configuration file and moves configurations between a
 * ConfigSnapshot and the program-wide values in G. ParseConfigFile splits the bytes into fields
 * with splitFields, reads them in file order with a FieldReader, then checks the values against
 * the kind with FindValueOutsideKind. FormatConfigFile writes the same layout back. The field
 * order is shared by FormatConfigFile, ParseConfigFile and ConfigField::ordinal, which lets an
 * error point at the field a bad value came from, so all three must change together.
 */
#include "files/ConfigFile.h"

#include "base/Resources.h"
#include "link/Communication.h"
#include "link/TxtBus.h"
#include "model/Catalogue.h"
#include "model/ValueRules.h"
#include "settings/ModbusChoices.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

namespace {

// Names of the stored values, as the user reads them in a message.
QString fieldName(int resource, int index = 0)
{
    // A name with a %1 placeholder takes the channel or position; other names are used as they
    // are.
    const QString name = LoadResString(resource);
    return name.contains(QLatin1String("%1")) ? name.arg(index) : name;
}

enum FieldName {
    NameKind = 4410,
    NameTypeCode = 4411,
    NameCjcSwitch = 4412,
    NameModbus = 4413,
    NameCjmTemp = 4414,
    NameCjmVolt = 4415,
    NameBurnout = 4416,
    NameFilter = 4417,
    NameLineNoise = 4418,
    NameAlarm = 4419,
};

enum Message {
    TextTooLarge = 4407,
    TextValueOfKind = 4408,
    TextValueNoKind = 4409,
};

QString fieldName(const ConfigField &field)
{
    // Indexed by ConfigField's sort, so this array must list the names in the order of those
    // sorts.
    static constexpr int names[] = {NameKind,    NameTypeCode, NameCjcSwitch, NameModbus,
                                    NameCjmTemp, NameCjmVolt,  NameBurnout,   NameFilter,
                                    NameLineNoise, NameAlarm};
    return fieldName(names[field.sort], field.index);
}

QString tooLarge(qint64 size)
{
    // The file size in bytes and the limit in whole KiB, rounded down.
    return LoadResString(TextTooLarge).arg(size).arg(MaxConfigFileSize / 1024);
}

// The cold-junction sensor's limits as its editor states them. A value equal to a limit is
// refused there but harmless in a file, so the limits themselves are let through.
bool cjmValue(const QString &text, const CjmLimits &limits)
{
    // An empty value is allowed: it stays empty and is never sent.
    if (text.isEmpty())
        return true; // never written to a module
    if (!IsPlainDecimalText(text))
        return false;
    // Only after the plain-decimal check is the text converted, through ToDecimalPoint, and
    // compared inclusively with the limits, which are stored as byte strings.
    const double value = ToDecimalPoint(text).toDouble();
    return value >= QByteArray(limits.min).toDouble() && value <= QByteArray(limits.max).toDouble();
}

QByteArray quoted(const QString &text)
{
    // Converts to Latin-1, so it relies on storable having been checked first.
    return '"' + text.toLatin1() + '"';
}

// A text can be stored when it holds neither a double quote (the file's own delimiter) nor a
// character that would not read back as itself.
bool storable(const QString &text)
{
    return IsPlainText(text) && !text.contains(QLatin1Char('"'));
}

struct Field
{
    QByteArray text;
    bool quoted = false;
    int line = 0;
};

// Splits the bytes into fields: a comma or a line end (CR LF, CR or LF) closes a field, an empty
// line is one empty field, spaces around an unquoted field are not part of it, the quotes of a
// text are removed.
bool splitFields(const QByteArray &bytes, QList<Field> &fields, QString *error)
{
    // Line numbers start at 1 and are used in every error message; each field remembers the line
    // it began on.
    int line = 1;
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    auto isLineEnd = [&](qsizetype at) { return at < n && (bytes[at] == '\r' || bytes[at] == '\n'); };
    auto skipLineEnd = [&] {
        // CR LF counts as one line end, and a lone CR or LF counts as one too.
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        ++i;
        ++line;
    };
    while (i < n) {
        Field field;
        field.line = line;
        while (i < n && (bytes[i] == ' ' || bytes[i] == '\t'))
            ++i;
        if (i < n && bytes[i] == '"') {
            // A quoted text must close on its own line: a closing quote after the line end, or
            // none at all, is a format error.
            const qsizetype close = bytes.indexOf('"', i + 1);
            const qsizetype lineEnd = [&] {
                qsizetype at = i + 1;
                while (at < n && !isLineEnd(at))
                    ++at;
                return at;
            }();
            if (close < 0 || close > lineEnd) {
                if (error)
                    *error = LoadResString(4403).arg(line);
                return false;
            }
            // The quotes are dropped and field.quoted is set, but readers do not check it, so a
            // number may also be written in quotes.
            field.text = bytes.mid(i + 1, close - i - 1);
            field.quoted = true;
            i = close + 1;
            while (i < n && (bytes[i] == ' ' || bytes[i] == '\t'))
                ++i;
            // Only spaces may follow the closing quote before the comma or the line end.
            if (i < n && bytes[i] != ',' && !isLineEnd(i)) {
                if (error)
                    *error = LoadResString(4403).arg(line);
                return false;
            }
        } else {
            const qsizetype start = i;
            while (i < n && bytes[i] != ',' && !isLineEnd(i))
                ++i;
            // An unquoted field runs to the next comma or line end, with surrounding whitespace
            // trimmed; an empty line gives one empty field.
            field.text = bytes.mid(start, i - start).trimmed();
            // A double quote inside a value would not be written back as it was read.
            if (field.text.contains('"')) {
                if (error)
                    *error = LoadResString(4403).arg(line);
                return false;
            }
        }
        // Only printable ASCII is kept in a field, so a tab inside quotes or any byte above 0x7E
        // is refused along with its line.
        for (const char c : field.text) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u > 0x7E) {
                if (error)
                    *error = LoadResString(4404).arg(line);
                return false;
            }
        }
        fields.append(field);
        // A line end as the last bytes of the file is consumed without adding a field, so a final
        // CR LF adds nothing.
        if (i >= n)
            break;
        if (bytes[i] == ',') {
            ++i;
            // A comma at the end of a line leaves an empty field before the line end.
            if (i >= n || isLineEnd(i)) {
                fields.append(Field{{}, false, line});
                if (i < n)
                    skipLineEnd();
            }
        } else {
            skipLineEnd();
        }
    }
    return true;
}

// Hands out the fields one at a time in file order; every call consumes exactly one field, so the
// order of calls must follow the file layout.
class FieldReader
{
public:
    FieldReader(const QList<Field> &fields, QString *error) : m_fields(fields), m_error(error) {}

    bool whole(int16_t &value, const QString &name)
    {
        const Field *f = next(name);
        if (!f)
            return false;
        const std::optional<int16_t> number = parseWhole(f->text);
        if (!number)
            return fail(LoadResString(4402).arg(f->line).arg(QString::fromLatin1(f->text), name));
        value = *number;
        return true;
    }

    bool optionalWhole(std::optional<int16_t> &value, const QString &name)
    {
        const Field *f = next(name);
        if (!f)
            return false;
        // An empty field means no value, as written for a missing kind or line noise.
        if (f->text.isEmpty()) {
            value.reset();
            return true;
        }
        const std::optional<int16_t> number = parseWhole(f->text);
        if (!number)
            return fail(LoadResString(4402).arg(f->line).arg(QString::fromLatin1(f->text), name));
        value = number;
        return true;
    }

    // Any text is accepted here; its meaning is checked later in FindValueOutsideKind.
    bool text(QString &value, const QString &name)
    {
        const Field *f = next(name);
        if (!f)
            return false;
        value = QString::fromLatin1(f->text);
        return true;
    }

    // The line of the next field, or the line after the last one when none is left, used for the
    // line of the model kind in its error message.
    int line() const { return m_at < m_fields.size() ? m_fields[m_at].line : lastLine() + 1; }

private:
    const Field *next(const QString &name)
    {
        // Running out of fields reports the missing value by name, on the line after the last
        // field.
        if (m_at >= m_fields.size()) {
            fail(LoadResString(4401).arg(name).arg(lastLine() + 1));
            return nullptr;
        }
        return &m_fields[m_at++];
    }

    int lastLine() const { return m_fields.isEmpty() ? 0 : m_fields.last().line; }

    bool fail(const QString &message)
    {
        if (m_error)
            *m_error = message;
        return false;
    }

    // A decimal whole number of 16 bits, with an optional minus sign; nothing else.
    static std::optional<int16_t> parseWhole(const QByteArray &text)
    {
        if (text.isEmpty())
            return std::nullopt;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            // A minus is accepted only first and followed by digits; a plus sign, spaces and "-"
            // alone are refused.
            if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0 && text.size() > 1))
                return std::nullopt;
        }
        bool ok = false;
        const int value = text.toInt(&ok);
        // Out-of-range texts such as "40000" are refused, and so is a digit string too long for
        // toInt.
        if (!ok || value < -32768 || value > 32767)
            return std::nullopt;
        return int16_t(value);
    }

    const QList<Field> &m_fields;
    QString *m_error;
    qsizetype m_at = 0;
};

} // namespace

// The position in the field list of the field that holds this value. Channel 3's type code is 5
// and its switch 6; the Modbus positions follow the last channel's switch, then the remaining
// fields count from CjmTemp.
int ConfigField::ordinal() const
{
    // Model kind, 16 x (type code, switch), 5 Modbus positions, then one field each.
    switch (sort) {
    case Kind:
        return 0;
    case TypeCode:
        return 1 + 2 * (index - 1);
    case CjcSwitch:
        return 2 + 2 * (index - 1);
    case Modbus:
        return 1 + 2 * MaxChannel + index;
    default:
        // Relies on CjmTemp and the sorts after it being declared in the order of the file.
        return 1 + 2 * MaxChannel + 5 + (int(sort) - int(CjmTemp));
    }
}

std::optional<ConfigField> FindValueOutsideKind(const ConfigSnapshot &c)
{
    // The checks run in file order, so the field returned is the first bad value in the file.
    const int kind = c.kind.value_or(KindNone);
    // An out-of-range kind fails here before ChannelCount or IsTypeCodeOfKind see it.
    if (kind < KindNone || kind > KindUt8)
        return ConfigField{ConfigField::Kind};
    const bool analog = c.hasModuleSettings();
    const int channels = analog ? ChannelCount(kind) : 0;
    for (int ch = 1; ch <= MaxChannel; ++ch) {
        const int16_t code = c.typeCode[std::size_t(ch)];
        // A channel the kind does not use keeps what a configuration of another kind left there.
        if (ch <= channels ? !IsTypeCodeOfKind(kind, code) : !IsAnyTypeCode(code))
            return ConfigField{ConfigField::TypeCode, ch};
        const int16_t cjc = c.cjcSwitch[std::size_t(ch)];
        if (cjc != 0 && cjc != 1)
            return ConfigField{ConfigField::CjcSwitch, ch};
    }
    for (int i = 0; i < int(c.modbus.size()); ++i) {
        const int16_t position = c.modbus[std::size_t(i)];
        // The number of valid positions depends on the position and on whether the kind is UT8.
        if (position < 0 || position >= ModbusChoices(i, kind == KindUt8).size())
            return ConfigField{ConfigField::Modbus, i};
    }
    if (!cjmValue(c.cjmTemp, CjmTempLimits))
        return ConfigField{ConfigField::CjmTemp};
    if (!cjmValue(c.cjmVolt, CjmVoltLimits))
        return ConfigField{ConfigField::CjmVolt};
    // Without module settings, the values below were neither read nor written, so they are not
    // checked.
    if (!analog)
        return std::nullopt; // the module settings are not in the file
    if (c.burnout < 0 || c.burnout > 2)
        return ConfigField{ConfigField::Burnout};
    // Empty until a module or the editor gives one.
    if (!c.filter.isEmpty() && !IsFilterTimeText(c.filter))
        return ConfigField{ConfigField::Filter};
    if (c.lineNoise && (*c.lineNoise < 0 || *c.lineNoise > 2))
        return ConfigField{ConfigField::LineNoise};
    if (c.alarm != 0 && c.alarm != 1)
        return ConfigField{ConfigField::Alarm};
    return std::nullopt;
}

// True for the three kinds with analog inputs; only these write and read the module-settings line.
bool ConfigSnapshot::hasModuleSettings() const
{
    const int k = kind.value_or(KindNone);
    return k == KindUt5 || k == KindK6 || k == KindUt8;
}

ConfigSnapshot CaptureConfig()
{
    ConfigSnapshot c;
    // Copies the current program-wide values from G; the Modbus array is the UT8 one when the
    // current kind is UT8.
    c.kind = G.CurModelKind;
    c.typeCode = G.ChTypeCode;
    c.cjcSwitch = G.ChCjcSw;
    c.modbus = G.curKind() == KindUt8 ? G.ModbusSetUt8 : G.ModbusSet;
    c.cjmTemp = G.CjmTemp;
    c.cjmVolt = G.CjmVolt;
    c.burnout = G.BurnoutType;
    c.filter = G.FilterConst;
    c.lineNoise = G.LineNoiseSel;
    c.alarm = G.AlarmOut;
    return c;
}

void ApplyConfig(const ConfigSnapshot &c)
{
    G.CurModelKind = c.kind;
    // Copies channels 1 to MaxChannel; index 0 of the arrays is not copied.
    for (int ch = 1; ch <= MaxChannel; ++ch) {
        const auto i = std::size_t(ch);
        G.ChTypeCode[i] = c.typeCode[i];
        G.ChCjcSw[i] = c.cjcSwitch[i];
    }
    (c.kind.value_or(KindNone) == KindUt8 ? G.ModbusSetUt8 : G.ModbusSet) = c.modbus;
    G.CjmTemp = c.cjmTemp;
    G.CjmVolt = c.cjmVolt;
    // A snapshot without module settings leaves the burnout, filter, line noise and alarm in G as
    // they were.
    if (c.hasModuleSettings()) {
        G.BurnoutType = c.burnout;
        G.FilterConst = c.filter;
        G.LineNoiseSel = c.lineNoise;
        G.AlarmOut = c.alarm;
    }
}

std::optional<QByteArray> FormatConfigFile(const ConfigSnapshot &c, QString *error)
{
    // The texts are checked before anything is written, so a text that cannot be stored stops the
    // whole file; the filter is checked only when it would be written.
    const std::pair<const QString *, int> texts[] = {
        {&c.cjmTemp, NameCjmTemp}, {&c.cjmVolt, NameCjmVolt}, {&c.filter, NameFilter}};
    for (const auto &[text, name] : texts) {
        if (name == NameFilter && !c.hasModuleSettings())
            continue;
        if (!storable(*text)) {
            if (error)
                *error = LoadResString(4405).arg(fieldName(name), VisibleText(*text));
            return std::nullopt;
        }
    }

    const QByteArray crlf("\r\n");
    QByteArray out;
    // No kind leaves the first line empty, and ParseConfigFile reads that back as no kind.
    if (c.kind)
        out += QByteArray::number(*c.kind);
    out += crlf;
    for (int ch = 1; ch <= MaxChannel; ++ch) {
        out += QByteArray::number(c.typeCode[std::size_t(ch)]) + ',' +
               QByteArray::number(c.cjcSwitch[std::size_t(ch)]) + crlf;
    }
    for (const int16_t position : c.modbus)
        out += QByteArray::number(position) + crlf;
    // The two cold-junction values are always quoted, so an empty value is written as "".
    out += quoted(c.cjmTemp) + ',' + quoted(c.cjmVolt) + crlf;
    if (c.hasModuleSettings()) {
        // The module-settings line: burnout, the quoted filter, line noise (empty when unset) and
        // alarm.
        out += QByteArray::number(c.burnout) + ',' + quoted(c.filter) + ',' +
               (c.lineNoise ? QByteArray::number(*c.lineNoise) : QByteArray()) + ',' +
               QByteArray::number(c.alarm) + crlf;
    }
    return out;
}

std::optional<ConfigSnapshot> ParseConfigFile(const QByteArray &bytes, QString *error)
{
    // Checked here as well as in LoadConfigFile, because LoadConfigFile reads one byte over the
    // limit so that this check catches it.
    if (bytes.size() > MaxConfigFileSize) {
        if (error)
            *error = tooLarge(bytes.size());
        return std::nullopt;
    }
    QList<Field> fields;
    if (!splitFields(bytes, fields, error))
        return std::nullopt;
    FieldReader read(fields, error);
    ConfigSnapshot c;

    std::optional<int16_t> kind;
    // Read before the kind is consumed, so the kind error names the line the kind was on.
    const int kindLine = read.line();
    if (!read.optionalWhole(kind, fieldName(NameKind)))
        return std::nullopt;
    if (kind && (*kind < KindNone || *kind > KindUt8)) {
        if (error)
            *error = LoadResString(4406).arg(kindLine).arg(*kind);
        return std::nullopt;
    }
    c.kind = kind;
    for (int ch = 1; ch <= MaxChannel; ++ch) {
        if (!read.whole(c.typeCode[std::size_t(ch)], fieldName(NameTypeCode, ch)) ||
            !read.whole(c.cjcSwitch[std::size_t(ch)], fieldName(NameCjcSwitch, ch)))
            return std::nullopt;
    }
    for (std::size_t i = 0; i < c.modbus.size(); ++i) {
        if (!read.whole(c.modbus[i], fieldName(NameModbus, int(i))))
            return std::nullopt;
    }
    if (!read.text(c.cjmTemp, fieldName(NameCjmTemp)) ||
        !read.text(c.cjmVolt, fieldName(NameCjmVolt)))
        return std::nullopt;
    // The kind just read decides whether the module-settings line is expected.
    if (c.hasModuleSettings()) {
        if (!read.whole(c.burnout, fieldName(NameBurnout)) ||
            !read.text(c.filter, fieldName(NameFilter)) ||
            !read.optionalWhole(c.lineNoise, fieldName(NameLineNoise)) ||
            !read.whole(c.alarm, fieldName(NameAlarm)))
            return std::nullopt;
    }
    if (const std::optional<ConfigField> bad = FindValueOutsideKind(c)) {
        if (error) {
            // Every value read took one field, in the order of ConfigField::ordinal.
            const Field &field = fields[bad->ordinal()];
            const std::string_view family = KindFamily(c.kind.value_or(KindNone));
            const QString value = QString::fromLatin1(field.text);
            *error = family.empty()
                         ? LoadResString(TextValueNoKind).arg(field.line).arg(fieldName(*bad), value)
                         : LoadResString(TextValueOfKind)
                               .arg(field.line)
                               .arg(fieldName(*bad), value,
                                    QString::fromLatin1(family.data(), qsizetype(family.size())));
        }
        return std::nullopt;
    }
    return c;
}

std::optional<ConfigSnapshot> LoadConfigFile(const QString &name, QString *error)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The size is known for a plain file; for anything else no more than one byte above the
    // limit is read.
    if (QFileInfo(file).isFile() && file.size() > MaxConfigFileSize) {
        if (error)
            *error = tooLarge(file.size());
        return std::nullopt;
    }
    // Reads one byte more than the limit so that ParseConfigFile can see an oversized stream whose
    // size was not known.
    const QByteArray bytes = file.read(MaxConfigFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return ParseConfigFile(bytes, error);
}
