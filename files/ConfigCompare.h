#pragma once

// Comparing two configurations setting by setting: the differences as rows of a table (channel,
// setting, value A, value B), named and shown as the panels and editors name and show them, and
// the count of the settings that are equal. Pure functions: no communication, no windows, no
// program-wide configuration; the caller says in which language the rows are written.
//
//     const ConfigComparison c = CompareConfigs(moduleRead.config, *fileConfig,
//                                               CurrentUiLanguage(), moduleRead.read);
//     for (const SettingRow &row : c.differences) ...

#include "base/Resources.h"
#include "files/ConfigFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One setting a configuration holds.
struct SettingId
{
    enum Sort : uint8_t
    {
        InputType, // per channel
        CjcSwitch, // per channel
        Alarm,
        Burnout,
        LineNoise,
        Filter,
        Modbus, // per position 0..4 of the settings array
        CjmTemp,
        CjmVolt,
    };
    Sort sort = InputType;
    int index = 0; // the channel (from 1) or the Modbus position; 0 for the others

    bool operator==(const SettingId &) const = default;
};
using SettingList = QList<SettingId>;

// The settings of a configuration of the kind, in the order of the table: per channel the input
// type and the cold-junction switch, then the module-wide settings (in the order the module is
// read), the Modbus settings and the cold-junction sensor values. Only what the kind has: the
// cold-junction switch on the UT5 and UT8 kinds, the line noise filter and the alarm output on the
// UT8 kind, the cold-junction sensor on the UT5 kind, and only the kind's own channels; a kind
// without analog inputs (or no kind) has only its Modbus settings.
SettingList SettingsOfKind(int kind);

// One differing setting, ready to show.
struct SettingRow
{
    SettingId setting; // of no meaning in the row of a kind mismatch (SettingRow::kindRow)
    QString channel;   // "3"; empty for a module-wide setting
    QString name;      // as the panels and editors name it
    QString valueA;
    QString valueB;
    bool kindRow = false; // the one row of a kind mismatch
};

struct ConfigComparison
{
    UiLanguage language = UiLanguage::English; // of the names, values and sentences
    int kindA = KindNone;
    int kindB = KindNone;
    // The kinds differ: then nothing else is compared, and `differences` holds the one row of the
    // model kind.
    bool kindsDiffer = false;
    QList<SettingRow> differences;
    int equal = 0; // settings compared and found equal
    // Settings of the kind that were not compared because one side holds no value for them (a
    // module read that does not read them, or one that stopped half way).
    SettingList notCompared;

    bool identical() const { return !kindsDiffer && differences.isEmpty(); }
};

// Compares configuration B against A, naming settings and showing values in the language. `knownA`
// and `knownB` name the settings each side holds a value for; nullopt means every setting (a file).
// A setting that either side does not know is neither equal nor different: it is listed as not
// compared.
ConfigComparison CompareConfigs(const ConfigSnapshot &a, const ConfigSnapshot &b,
                                UiLanguage language,
                                const std::optional<SettingList> &knownA = std::nullopt,
                                const std::optional<SettingList> &knownB = std::nullopt);

// The name of a setting as the panels and editors name it ("Input Type", "CJC SW", ...).
QString SettingName(const SettingId &setting, UiLanguage language);

// The value a configuration holds for a setting, shown as the panels and editors show it.
QString SettingValueText(const ConfigSnapshot &config, const SettingId &setting,
                         UiLanguage language);

// A name of the setting for programs, the same in every language: "type.3", "cjc.3", "alarm",
// "burnout", "lineNoise", "filter", "modbus.baudRate", "modbus.bitLength", "modbus.parity",
// "modbus.stopBits", "modbus.floatingType", "cjm.temp", "cjm.volt".
QString SettingKey(const SettingId &setting);

// The family name of a kind ("UT5"), or the text of no kind.
QString KindText(int kind, UiLanguage language);

// What the comparison found, in sentences (in the language of the comparison): the outcome, then
// (when there are any) which settings were not compared. `titleA` and `titleB` name the two sides
// ("the module", "plant.vq7").
QStringList ComparisonSummary(const ConfigComparison &comparison, const QString &titleA,
                              const QString &titleB);

// The table as rows of cells, the column heads first (channel, setting, titleA, titleB).
QList<QStringList> ComparisonTable(const ConfigComparison &comparison, const QString &titleA,
                                   const QString &titleB);

// The table as text: the summary, an empty line, then one line per row with the cells apart by
// tabs (so that it pastes into a spreadsheet as a table), every line ended by a line feed.
QString ComparisonText(const ConfigComparison &comparison, const QString &titleA,
                       const QString &titleB);

// The table as comma-separated values (RFC 4180, CR LF), in UTF-8 with a byte-order mark so that
// spreadsheets read the Japanese names.
QByteArray ComparisonCsv(const ConfigComparison &comparison, const QString &titleA,
                         const QString &titleB);
