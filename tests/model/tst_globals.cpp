/*
 * Checks the shared number helpers, the type-code split, the model-name lookup and InitData's
 * reset and table filling in the global model. init runs ResetProgramState before every test
 * function. Values set on G or a language switch in one function therefore do not reach the next.
 * Each data-driven test pairs a _data function, which adds columns and rows, with a body that
 * fetches those columns and checks one row at a time.
 */
#include "base/Resources.h"
#include "model/Catalogue.h"
#include "model/Globals.h"
#include "tests/support/TestSupport.h"

#include <QTest>

class TestGlobals : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function. Without it, the Japanese tables filled in
    // burnoutNamesFollowTheStringTable, or the flags set in initDataFillsTablesAndResetsState,
    // would decide the results of later functions.
    void init() { ResetProgramState(); }

    void toDecimalPoint_data();
    void toDecimalPoint();
    void checkPositive_data();
    void checkPositive();
    void splitTypeCode_data();
    void splitTypeCode();
    void modelLookup_data();
    void modelLookup();
    void initDataFillsTablesAndResetsState();
    void burnoutNamesFollowTheStringTable();
};

void TestGlobals::toDecimalPoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("comma") << "12,345" << "12.345";
    // Only the first comma is replaced; any later comma stays as it is.
    QTest::newRow("only the first comma") << "1,2,3" << "1.2,3";
    QTest::newRow("point unchanged") << "12.5" << "12.5";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("leading comma") << ",5" << ".5";
}

void TestGlobals::toDecimalPoint()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ToDecimalPoint(text), expected);
}

void TestGlobals::checkPositive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("told");
    // Empty text gives -1 and raises no box. Rejected text gives 0, so the two cases return
    // different values.
    QTest::newRow("empty") << "" << -1 << false;
    QTest::newRow("number") << "12" << 12 << false;
    QTest::newRow("zero") << "0" << 0 << false;
    // The upper limit is the largest 32-bit int, and the next row shows that one more is rejected,
    // so an accepted value always fits an int.
    QTest::newRow("largest 32-bit") << "2147483647" << 2147483647 << false;
    // Any character other than a digit, here a point, a sign or a space in any position, rejects
    // the text with 0 and one box.
    QTest::newRow("point") << "1.5" << 0 << true;
    QTest::newRow("minus") << "-3" << 0 << true;
    QTest::newRow("plus") << "+3" << 0 << true;
    QTest::newRow("letters") << "abc" << 0 << true;
    QTest::newRow("beyond 32 bits") << "2147483648" << 0 << true;
    QTest::newRow("sign after digits") << "12-" << 0 << true;
    QTest::newRow("space before digits") << " 5" << 0 << true;
    QTest::newRow("space after digits") << "5 " << 0 << true;
    // Per the row name these are full-width digits; only ASCII digits are accepted.
    QTest::newRow("full-width digits") << QString::fromUtf8("\xef\xbc\x91\xef\xbc\x92") << 0 << true;
}

void TestGlobals::checkPositive()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(bool, told);
    // boxes records the message boxes raised while it exists, so the count shows whether the user
    // was told.
    MsgRecorder boxes;
    QCOMPARE(CheckPositive(text), expected);
    if (!told) {
        QCOMPARE(boxes.count(), 0);
        return;
    }
    // Rejected text raises exactly one box, as information, with this prompt and title.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes()[0].prompt, QStringLiteral("Please enter positive number."));
    QCOMPARE(boxes.boxes()[0].icon, MsgIcon::Information);
    QCOMPARE(boxes.boxes()[0].title, QStringLiteral("TARVIK"));
}

void TestGlobals::splitTypeCode_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("index");
    // SplitTypeCode stores code/16 in ChGroup and code%16 in ChSub at the given channel. For
    // example, 17 gives 1 and 1, and 67 gives 4 and 3.
    QTest::newRow("17") << 3 << 17 << 1 << 1;
    QTest::newRow("67") << 8 << 67 << 4 << 3;
    QTest::newRow("0") << 1 << 0 << 0 << 0;
    QTest::newRow("48, channel 16") << 16 << 48 << 3 << 0;
    // The split rounds down: -1 gives group -1 and index 15, since 16*-1+15 = -1. Plain C++
    // division would truncate this to 0 and -1.
    QTest::newRow("negative code floors") << 2 << -1 << -1 << 15;
}

void TestGlobals::splitTypeCode()
{
    QFETCH(int, channel);
    QFETCH(int, code);
    QFETCH(int, group);
    QFETCH(int, index);
    SplitTypeCode(int16_t(channel), int16_t(code));
    QCOMPARE(int(G.ChGroup[channel]), group);
    QCOMPARE(int(G.ChSub[channel]), index);
    // Whatever the row, group and index always recombine into the code passed in.
    QCOMPARE(16 * G.ChGroup[channel] + G.ChSub[channel], code);
}

void TestGlobals::modelLookup_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("kind");
    // A name found in the table gives a non-zero index, and ModelKind at that index gives its
    // kind. For example, VQ7S_UT8 is at 2 with kind 6.
    QTest::newRow("VQ7_UT5") << "VQ7_UT5" << 1 << 1;
    QTest::newRow("VQ7S_UT8") << "VQ7S_UT8" << 2 << 6;
    QTest::newRow("VQ2_UT5") << "VQ2_UT5" << 6 << 1;
    QTest::newRow("VQ4_UT5") << "VQ4_UT5" << 7 << 1;
    QTest::newRow("VQ7_E4W2") << "VQ7_E4W2" << 8 << 3;
    QTest::newRow("VQ7_F9W2") << "VQ7_F9W2" << 9 << 4;
    QTest::newRow("VQ7_L7") << "VQ7_L7" << 10 << 5;
    // Matching is exact: a trailing space, a different case or a prefix give 0, which means no
    // entry.
    QTest::newRow("trailing space") << "VQ7_UT5 " << 0 << 0;
    QTest::newRow("lower case") << "vq7_ut5" << 0 << 0;
    QTest::newRow("prefix only") << "VQ7_E4W" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void TestGlobals::modelLookup()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(int, kind);
    QCOMPARE(ModelIndex(name), index);
    // The kind is only checked for found names, because index 0 means no entry.
    if (index > 0)
        QCOMPARE(int(G.ModelKind[index]), kind);
}

void TestGlobals::initDataFillsTablesAndResetsState()
{
    // Each field InitData resets is first set to a value other than its default, so the reset is
    // visible.
    G.LinkUp = true;
    G.MonitorOn = true;
    G.PendingOutput = 7;
    G.CurModelKind = 3;
    G.ForceChannelField = true;
    InitData();
    QVERIFY(!G.LinkUp);
    QVERIFY(!G.MonitorOn);
    QVERIFY(!G.ForceChannelField);
    QCOMPARE(G.PendingOutput, int16_t(0));
    // CurModelKind and PortNumber are optionals that InitData leaves empty, meaning unknown rather
    // than 0.
    QVERIFY(!G.CurModelKind.has_value());
    QVERIFY(!G.PortNumber.has_value());

    QCOMPARE(G.VoltTcNames[0], QStringLiteral("-20 to 20V"));
    QCOMPARE(G.VoltTcNames[11], QStringLiteral("T(CC)"));
    QCOMPARE(G.VoltTcNames[19], QStringLiteral("P(Platinel2)"));
    QCOMPARE(G.WideVoltTcNames[0], QStringLiteral("-10 to 10V"));
    // The UT8 thermocouples are the UT5 ones, in the same order.
    for (int i = 1; i <= 13; ++i)
        QCOMPARE(G.WideVoltTcNames[i], G.VoltTcNames[i + 6]);
    QCOMPARE(G.RtdResNames[0], QStringLiteral("JPt100(JIS'89)"));
    QCOMPARE(G.RtdResNames[9], QStringLiteral("0 to 10Kohm"));
    QCOMPARE(G.LineNoiseNames[0], QStringLiteral("50/60Hz"));
    QCOMPARE(G.OnOffNames2[1], QStringLiteral("ON"));
    // The two Modbus default sets differ only in their fourth entry, 0 against 1.
    QCOMPARE(G.ModbusSet, (std::array<int16_t, 5>{2, 0, 1, 0, 0}));
    QCOMPARE(G.ModbusSetUt8, (std::array<int16_t, 5>{2, 0, 1, 1, 0}));
    QCOMPARE(G.ModelName[0], QString());
}

void TestGlobals::burnoutNamesFollowTheStringTable()
{
    // Before any language switch the burnout names are English.
    QCOMPARE(G.BurnoutNames[1], QStringLiteral("Up"));
    SetUiLanguage(UiLanguage::Japanese);
    // InitData is run after the switch so that the name tables are refilled from the Japanese
    // strings.
    InitData();
    QCOMPARE(G.BurnoutNames[0], QStringLiteral("なし"));
    QCOMPARE(G.BurnoutNames[1], QStringLiteral("上方"));
    QCOMPARE(G.BurnoutNames[2], QStringLiteral("下方"));
    // Some names keep their English text in Japanese, here OnOffNames and LineNoiseNames.
    QCOMPARE(G.OnOffNames[0], QStringLiteral("OFF"));
    QCOMPARE(G.LineNoiseNames[1], QStringLiteral("50Hz"));
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGlobals)
#include "tst_globals.moc"
