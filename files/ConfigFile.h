#pragma once

// The configuration file: the model kind, the channels' input types and cold-junction switches,
// the Modbus settings, the cold-junction sensor values and, for the analog kinds, the module-wide
// input settings, as comma-separated records of one line each, every line closed by CR LF:
//
//   6                      model kind (empty: none)
//   17,1                   16 lines: type code, cold-junction switch of channels 1 to 16
//   ...
//   2                      5 lines: Modbus list positions 0 to 4 (the UT8 set for kind 6)
//   ...
//   "25.000","0.550"       cold-junction sensor temperature and voltage
//   1,"1.0",0,0            kinds 1, 2, 6 only: burnout, filter time constant, line noise
//                          (empty when never set), alarm output
//
// Reading takes the fields in order however they are spread over the lines. A file is read and
// checked whole before anything of it is used, so a file that does not read changes nothing: one
// larger than MaxConfigFileSize, one that ends early or holds a field of the wrong form, and one
// with a value its kind does not have (FindValueOutsideKind).

#include "model/Globals.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

struct ConfigSnapshot
{
    std::optional<int16_t> kind;
    ChannelArray<int16_t> typeCode{};
    ChannelArray<int16_t> cjcSwitch{};
    std::array<int16_t, 5> modbus{};
    QString cjmTemp;
    QString cjmVolt;
    int16_t burnout = 0;
    QString filter;
    std::optional<int16_t> lineNoise;
    int16_t alarm = 0;

    // Kinds whose file carries the module settings record (UT5, K6, UT8).
    bool hasModuleSettings() const;
    bool operator==(const ConfigSnapshot &) const = default;
};

// A configuration file is under a kilobyte; anything above this is some other file, refused
// before it is read.
inline constexpr qint64 MaxConfigFileSize = 64 * 1024;

// One stored value of a configuration, named as the file holds it.
struct ConfigField
{
    enum Sort : uint8_t
    {
        Kind,
        TypeCode,  // per channel 1..16
        CjcSwitch, // per channel 1..16
        Modbus,    // per position 0..4
        CjmTemp,
        CjmVolt,
        Burnout,
        Filter,
        LineNoise,
        Alarm,
    };
    Sort sort = Kind;
    int index = 0; // the channel or the Modbus position; 0 for the others

    // The field's place among the fields of a file, from 0 (the model kind).
    int ordinal() const;
    bool operator==(const ConfigField &) const = default;
};

// The first value, in the order of the file, that the configuration's kind does not have: a type
// code that is not one of the kind's input types (on a channel the kind does not use, one of any
// analog kind), a cold-junction switch other than 0 and 1, a Modbus setting that is no position of
// its list (the baud rate 57600 only for the UT8 kind), cold-junction sensor values outside the
// sensor's limits, and for the analog kinds a burnout type other than 0 to 2, a filter time
// constant that is not a plain decimal number (IsFilterTimeText), a line noise filter other than
// 0 to 2 and an alarm output other than 0 and 1. The texts may be empty (never set); so may the
// line noise filter. nullopt when every value is one of the kind's.
std::optional<ConfigField> FindValueOutsideKind(const ConfigSnapshot &config);

// What the program-wide configuration holds now (the UT8 Modbus set for kind 6).
ConfigSnapshot CaptureConfig();

// Puts a snapshot into the program-wide configuration (the Modbus set of its kind).
void ApplyConfig(const ConfigSnapshot &config);

// The file's bytes. Empty with `error` naming the field when a text cannot be stored (a double
// quote, a control or a non-ASCII character).
std::optional<QByteArray> FormatConfigFile(const ConfigSnapshot &config, QString *error = nullptr);

// A whole file read and checked (FindValueOutsideKind included); nullopt with `error` saying what
// is wrong, naming the line and the field.
std::optional<ConfigSnapshot> ParseConfigFile(const QByteArray &bytes, QString *error = nullptr);

// A whole file read from the disk and checked; nullopt with `error` saying why (the system's
// reason when the file cannot be read, its size when it is larger than MaxConfigFileSize, the
// reader's when its content is wrong). Every command that reads a configuration file reads it
// here. Tells no one.
std::optional<ConfigSnapshot> LoadConfigFile(const QString &name, QString *error = nullptr);
