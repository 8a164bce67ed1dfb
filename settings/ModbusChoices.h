#pragma once

// The choices of the Modbus settings, as the Modbus settings windows list them and a stored
// position stands for: one list for each position of the settings array (0 baud rate, 1 bit
// length, 2 parity, 3 stop bits, 4 floating type). The UT8 kind has one more baud rate.

#include <QStringList>

QStringList ModbusChoices(int list, bool ut8);

// The resource number of the caption of a list ("Baud Rate", "Bit Length", ...).
int ModbusCaptionResource(int list);
