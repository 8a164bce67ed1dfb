#pragma once

// Reading the connected module's whole configuration into a snapshot of its own: the items of the
// whole Upload in the Upload's order, through the same item transactions, but nothing of what is
// read goes into the program-wide configuration, the identity table or a panel. No windows.

#include "files/ConfigCompare.h"
#include "files/ConfigFile.h"

#include <QString>

#include <array>
#include <functional>

struct ModuleConfig
{
    // The kind once the model name is known; the settings in `read` as the module gave them. A
    // setting not read keeps the start value of a snapshot and means nothing.
    ConfigSnapshot config;
    // The settings read, in the order read. The Upload does not read the Modbus settings or the
    // cold-junction sensor values, so they are never among them.
    SettingList read;
    // Identity rows 1 to 6 as the module gave them: model name, hardware version, firmware
    // version, serial number, manufacture date, calibration date (row 6 only for the UT5, K6 and
    // L7 kinds). Empty when not read.
    std::array<QString, 7> identity{};
    int modelIndex = 0; // the catalogue entry of the model name; 0 until it is known
    // Every read went through. When one failed, the reads after it were not made.
    bool complete = false;
    // Where a failed read stopped: the channel being read (1..channels), or 0 when it was an
    // identity read or a module-wide read after the channels.
    int failedChannel = 0;
    int channels = 0; // channels (or points) of the kind
};

// Reads the module on the link now open (LinkUp). The caller holds the ModuleCommand and has set
// CommForm. A failed transaction has told the user as every transaction does (a time-out box);
// the result says how far the read got. `progress` is told each channel before it is read.
ModuleConfig ReadModuleConfig(const std::function<void(int channel, int channels)> &progress = {});
