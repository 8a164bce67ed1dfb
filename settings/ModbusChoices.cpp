/*
 * Maps each Modbus settings list position to its choice captions and caption resource number; the
 * baud list has its fourth rate only when ut8 is set.
 */
#include "settings/ModbusChoices.h"

QStringList ModbusChoices(int list, bool ut8)
{
    switch (list) {
    case 0:
        return ut8 ? QStringList{"9600", "19200", "38400", "57600"}
                   : QStringList{"9600", "19200", "38400"};
    case 1:
        return {"8 bit"};
    case 2:
        return {"NONE", "ODD", "EVEN"};
    case 3:
        return {"1 bit", "2 bits"};
    default:
        return {"Normal Float", "Swapped Float"};
    }
}

int ModbusCaptionResource(int list)
{
    static constexpr int captions[] = {2021, 2022, 2023, 2024, 2026};
    // A position outside 0..4 gives 0.
    return list >= 0 && list < 5 ? captions[list] : 0;
}
