#include "model/ValueRules.h"

#include "model/Globals.h"

#include <QRegularExpression>

bool IsFilterTimeText(const QString &text)
{
    // ASCII digits only (\d would also take full-width and other scripts' digits); \z, since $
    // also matches before a final line feed.
    static const QRegularExpression plainDecimal(QStringLiteral(R"(\A([0-9]+\.?[0-9]*|\.[0-9]+)\z)"));
    if (text.size() > FilterTimeMaxChars)
        return false;
    const QString value = ToDecimalPoint(text);
    if (!plainDecimal.match(value).hasMatch())
        return false;
    return value.toDouble() <= FilterTimeMaxSeconds;
}
