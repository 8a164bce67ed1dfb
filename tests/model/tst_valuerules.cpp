// The value rules of the configuration: which type codes each kind has, and which texts are a
// filter time constant.

#include "model/Globals.h"
#include "model/ValueRules.h"

#include <QTest>

class TestValueRules : public QObject
{
    Q_OBJECT
private slots:
    void typeCodesOfKind_data();
    void typeCodesOfKind();
    void filterTimeText_data();
    void filterTimeText();
};

void TestValueRules::typeCodesOfKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("codes");
    // UT5 and UT8 share the thirteen thermocouple codes 16 to 28. UT5 adds the codes 0 to 6, and
    // UT8 adds only 0.
    const QList<int> thermocouples{16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    QTest::newRow("UT5") << int(KindUt5) << QList<int>{0, 1, 2, 3, 4, 5, 6} + thermocouples;
    QTest::newRow("UT8") << int(KindUt8) << QList<int>{0} + thermocouples;
    // K6 accepts 0 besides 48 to 53 and 64 to 67. The panel tests show a stored 0 handled as 48.
    QTest::newRow("K6, 0 for a type never read")
        << int(KindK6) << QList<int>{0, 48, 49, 50, 51, 52, 53, 64, 65, 66, 67};
    // E4, L7 and KindNone accept no code at all.
    QTest::newRow("E4") << int(KindE4) << QList<int>{};
    QTest::newRow("L7") << int(KindL7) << QList<int>{};
    QTest::newRow("no kind") << int(KindNone) << QList<int>{};
    // Kind -1 makes the body call IsAnyTypeCode, which accepts the union of the UT5 and K6 lists
    // without K6's extra 0.
    QTest::newRow("any analog kind")
        << -1 << QList<int>{0, 1, 2, 3, 4, 5, 6} + thermocouples +
                     QList<int>{48, 49, 50, 51, 52, 53, 64, 65, 66, 67};
}

// Every 16-bit code is tried: exactly the codes of the kind's table pass.
void TestValueRules::typeCodesOfKind()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, codes);
    QList<int> passed;
    // All 65536 int16_t values are tried in ascending order. The passing list must therefore equal
    // the expected list exactly, and one extra or missing code anywhere fails the row.
    for (int code = -32768; code <= 32767; ++code) {
        const auto c = int16_t(code);
        if (kind < 0 ? IsAnyTypeCode(c) : IsTypeCodeOfKind(kind, c))
            passed << code;
    }
    QCOMPARE(passed, codes);
}

void TestValueRules::filterTimeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("filter");
    QTest::addColumn<bool>("decimal"); // IsPlainDecimalText, without the length limit
    // IsPlainDecimalText accepts ASCII digits with at most one point or comma. IsFilterTimeText
    // additionally needs at most six characters and a value no greater than 100.
    QTest::newRow("whole") << "2" << true << true;
    QTest::newRow("zero") << "0" << true << true;
    QTest::newRow("one decimal") << "1.0" << true << true;
    QTest::newRow("decimal comma") << "0,5" << true << true;
    QTest::newRow("no integer digit") << ".5" << true << true;
    // Either side of the separator may be empty, but not both, as the "point alone" row shows.
    QTest::newRow("no decimal digit") << "5." << true << true;
    QTest::newRow("six characters") << "100.00" << true << true;
    // "100.000" equals 100 but has seven characters, so it fails on length alone; "100.01" has six
    // characters and fails on value.
    QTest::newRow("seven characters") << "100.000" << false << true;
    QTest::newRow("above the module's range") << "100.01" << false << true;
    QTest::newRow("seven digits") << "1234567" << false << true;
    QTest::newRow("empty") << "" << false << false;
    QTest::newRow("point alone") << "." << false << false;
    QTest::newRow("two points") << "1.2.3" << false << false;
    // A point and a comma together count as two separators.
    QTest::newRow("point and comma") << "1,2.3" << false << false;
    QTest::newRow("minus") << "-1" << false << false;
    QTest::newRow("plus") << "+1" << false << false;
    QTest::newRow("exponent") << "1e2" << false << false;
    QTest::newRow("space before") << " 1.0" << false << false;
    QTest::newRow("space after") << "1.0 " << false << false;
    QTest::newRow("hexadecimal") << "0x10" << false << false;
    // Digits of other scripts fail both checks, as the row names say; only ASCII 0 to 9 count.
    QTest::newRow("full-width digit") << QString::fromUtf8("\xef\xbc\x91") << false << false;
    QTest::newRow("Arabic-Indic digit") << QString::fromUtf8("\xd9\xa1") << false << false;
}

void TestValueRules::filterTimeText()
{
    QFETCH(QString, text);
    QFETCH(bool, filter);
    QFETCH(bool, decimal);
    QCOMPARE(IsFilterTimeText(text), filter);
    QCOMPARE(IsPlainDecimalText(text), decimal);
}

QTEST_MAIN(TestValueRules)
#include "tst_valuerules.moc"
