#include "model/ValueRules.h"

#include "model/Globals.h"

#include <QRegularExpression>

bool IsFilterTimeText(const QString &text)
{
    // ASCII digits only: \d would also take full-width and other scripts' digits.
    static const QRegularExpression plainDecimal(QStringLiteral(R"(^([0-9]+\.?[0-9]*|\.[0-9]+)$)"));
    if (text.size() > FilterTimeMaxChars)
        return false;
    const QString value = ToDecimalPoint(text);
    if (!plainDecimal.match(value).hasMatch())
        return false;
    return value.toDouble() <= FilterTimeMaxSeconds;
}
