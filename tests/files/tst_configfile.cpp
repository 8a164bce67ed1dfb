// The configuration file's bytes: what is written for each kind, what reads back, and every file
// that must not be taken for a configuration.

#include "files/ConfigFile.h"
#include "model/Globals.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Ends every entry with CR LF, the last one included, so {"6", "17,1"} gives "6\r\n17,1\r\n" and
// the CR LF count equals the number of entries.
QByteArray lines(const QList<QByteArray> &list)
{
    QByteArray out;
    for (const QByteArray &line : list)
        out += line + "\r\n";
    return out;
}

// The lines of a file whose channels are all 0,0.
QList<QByteArray> zeroChannels()
{
    QList<QByteArray> list;
    // The index only counts the 16 channels; each channel gives one "0,0" line.
    for (int ch = 1; ch <= 16; ++ch)
        list << "0,0";
    return list;
}

// A UT8 configuration with only channel 1 set (type code 17, cold-junction switch 1) and every
// module setting given; tests format it, read it back and compare against it, so each value must
// be one the UT8 kind accepts.
ConfigSnapshot ut8Example()
{
    ConfigSnapshot c;
    c.kind = KindUt8;
    // Channels are indexed 1 to 16, and channel N is written on file line N + 1.
    c.typeCode[1] = 17;
    c.cjcSwitch[1] = 1;
    c.modbus = {2, 0, 1, 1, 0};
    c.cjmTemp = QStringLiteral("25.000");
    c.cjmVolt = QStringLiteral("0.550");
    c.burnout = 1;
    c.filter = QStringLiteral("1.0");
    c.lineNoise = 0;
    c.alarm = 0;
    return c;
}

// A good file of the kind, every value one the kind has.
QByteArray goodFile(int kind)
{
    ConfigSnapshot c;
    // UT8 reuses the fixed example; every other kind gets a default snapshot with one type code on
    // all 16 channels: 48 for K6, 17 for UT5, 0 otherwise.
    if (kind == KindUt8)
        return *FormatConfigFile(ut8Example());
    // For KindNone the kind field is left as the snapshot was constructed.
    if (kind != KindNone)
        c.kind = int16_t(kind);
    for (int ch = 1; ch <= 16; ++ch)
        c.typeCode[std::size_t(ch)] = int16_t(kind == KindK6 ? 48 : kind == KindUt5 ? 17 : 0);
    c.modbus = {2, 0, 1, 0, 0};
    c.cjmTemp = QStringLiteral("25.000");
    c.cjmVolt = QStringLiteral("0.550");
    c.filter = QStringLiteral("1.0");
    // The result is dereferenced unchecked, so these values must format; tests that call goodFile
    // first rely on this.
    return *FormatConfigFile(c);
}

// The good file of the kind with one line (from 1) put in place of its own.
QByteArray withLine(int kind, int line, const QByteArray &text)
{
    // Splitting on LF leaves each CR at the end of its line and an empty last element after the
    // final LF, so restoring the CR and joining with LF gives back the CR LF layout; for example,
    // withLine(6, 2, "17,0") replaces only "17,1\r", the record of channel 1.
    QList<QByteArray> list = goodFile(kind).split('\n');
    list[line - 1] = text + '\r';
    return list.join('\n');
}

} // namespace

// Each private slot is a test function; a slot ending in _data fills the rows that QTest runs the
// slot of the same name with, once per row.
class TestConfigFile : public QObject
{
    Q_OBJECT
private slots:
    // Every test starts from reset program state, so globals set by an earlier test cannot leak
    // into its comparisons.
    void init() { ResetProgramState(); }

    void savedRightAfterStartUp();
    void ut8Example();
    void roundTripPerKind_data();
    void roundTripPerKind();
    void fieldsSpreadOverLines();
    void emptyLineNoiseValue();
    void filesThatDoNotRead_data();
    void filesThatDoNotRead();
    void valuesTheKindDoesNotHave_data();
    void valuesTheKindDoesNotHave();
    void valuesTheProgramWrites_data();
    void valuesTheProgramWrites();
    void sizeLimit_data();
    void sizeLimit();
    void textsThatCannotBeStored_data();
    void textsThatCannotBeStored();
    void captureAndApply();
};

void TestConfigFile::savedRightAfterStartUp()
{
    // With no kind after start-up there is no module-settings line: 1 kind line, 16 channel lines,
    // 5 Modbus lines and 1 cold-junction line make 23.
    InitData();
    const auto bytes = FormatConfigFile(CaptureConfig());
    QVERIFY(bytes);
    QList<QByteArray> expected{""};
    expected << zeroChannels() << "2" << "0" << "1" << "0" << "0" << "\"\",\"\"";
    QCOMPARE(*bytes, lines(expected));
    QCOMPARE(bytes->count("\r\n"), 23);
}

void TestConfigFile::ut8Example()
{
    QList<QByteArray> expected{"6", "17,1"};
    expected << zeroChannels().mid(1) << "2" << "0" << "1" << "1" << "0"
             << "\"25.000\",\"0.550\"" << "1,\"1.0\",0,0";
    const auto bytes = FormatConfigFile(::ut8Example());
    QVERIFY(bytes);
    QCOMPARE(*bytes, lines(expected));
    QCOMPARE(bytes->count("\r\n"), 24);
    // Reading the bytes back must give a snapshot equal field for field.
    QCOMPARE(ParseConfigFile(*bytes), std::optional<ConfigSnapshot>(::ut8Example()));
}

void TestConfigFile::roundTripPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("lineCount");
    // The kind number is stored as is; the three kinds with 24 lines are the ones that write the
    // module-settings line.
    QTest::newRow("UT5") << 1 << 24;
    QTest::newRow("K6") << 2 << 24;
    QTest::newRow("E4") << 3 << 23;
    QTest::newRow("F9") << 4 << 23;
    QTest::newRow("L7") << 5 << 23;
    QTest::newRow("UT8") << 6 << 24;
}

void TestConfigFile::roundTripPerKind()
{
    QFETCH(int, kind);
    QFETCH(int, lineCount);
    ConfigSnapshot c;
    c.kind = int16_t(kind);
    // For K6, channels 1 to 6 get 48 to 53 and channels 7 to 16 cycle 67, 64, 65, 66 (64 + ch %
    // 4); for other kinds, channel 1 gets 16, channel 13 gets 28 and channel 14 wraps back to 16.
    for (int ch = 1; ch <= 16; ++ch) {
        // Thermocouples on the UT5 and UT8 kinds, resistance types on the K6 kind; the discrete
        // kinds keep what another kind left.
        c.typeCode[std::size_t(ch)] =
            int16_t(kind == KindK6 ? (ch <= 6 ? 47 + ch : 64 + ch % 4) : 16 + (ch - 1) % 13);
        // Switches alternate 1, 0, 1, … by channel parity.
        c.cjcSwitch[std::size_t(ch)] = int16_t(ch % 2);
    }
    // Baud setting 3 is used only for UT8 because the UT5 kind refuses it (see
    // valuesTheKindDoesNotHave).
    c.modbus = {int16_t(kind == KindUt8 ? 3 : 1), 0, 2, 1, 1};
    c.cjmTemp = QStringLiteral("24.500");
    c.cjmVolt = QStringLiteral("0.612");
    // Every module setting differs from its start value, so the comparison below shows whether it
    // was stored or dropped.
    c.burnout = 2;
    c.filter = QStringLiteral("2.50");
    c.lineNoise = 2;
    c.alarm = 1;
    const auto bytes = FormatConfigFile(c);
    QVERIFY(bytes);
    // The CR LF count alone tells whether the module-settings line was written.
    QCOMPARE(bytes->count("\r\n"), lineCount);
    const auto back = ParseConfigFile(*bytes);
    QVERIFY(back);
    if (!c.hasModuleSettings()) {
        // Not stored for these kinds: what reads back is the untouched start value.
        c.burnout = 0;
        c.filter.clear();
        c.lineNoise.reset();
        c.alarm = 0;
    }
    QCOMPARE(*back, c);
}

void TestConfigFile::fieldsSpreadOverLines()
{
    // One field a line, spaces around numbers, LF or CR alone as line ends, a record split over
    // lines and records joined on one: the fields count, not the lines.
    QByteArray text = "6\r\n17\r\n 1 \r\n";
    // Odd channels end both fields with LF and even channels with CR, so channel 2 gives "0\r0\r";
    // the reader must take each as a line end.
    for (int ch = 2; ch <= 16; ++ch)
        text += ch % 2 ? "0\n0\n" : "0\r0\r";
    // All five Modbus values share one line, the cold-junction pair is split over two lines with
    // burnout and filter joined to the voltage, and line noise and alarm come last.
    text += "2,0,1,1,0\r\n\"25.000\"\r\n\"0.550\",1,\"1.0\"\r\n0,0\r\n";
    QString error;
    const auto c = ParseConfigFile(text, &error);
    QVERIFY2(c, qPrintable(error));
    QCOMPARE(*c, ::ut8Example());
}

void TestConfigFile::emptyLineNoiseValue()
{
    ConfigSnapshot c = ::ut8Example();
    // An unset line noise is written as nothing between two commas and reads back unset, not as 0.
    c.lineNoise.reset();
    const auto bytes = FormatConfigFile(c);
    QVERIFY(bytes);
    QVERIFY(bytes->endsWith("1,\"1.0\",,0\r\n"));
    const auto back = ParseConfigFile(*bytes);
    QVERIFY(back);
    QVERIFY(!back->lineNoise.has_value());
}

void TestConfigFile::filesThatDoNotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says"); // part of the description
    // Every row damages the same good UT8 file; QByteArray::replace changes every match, and each
    // pattern used here occurs once in it.
    const QByteArray good = *FormatConfigFile(::ut8Example());
    QTest::newRow("empty file") << QByteArray() << "ends too early";
    // Cut just before the start of the last record, so the file keeps 23 lines, one short of what
    // UT8 needs.
    QTest::newRow("one line short") << good.left(good.lastIndexOf("1,\"1.0\"")) << "ends too early";
    // lastIndexOf finds the final ",0" of the last line, so that line keeps burnout, filter and
    // line noise but loses the alarm.
    QTest::newRow("alarm missing") << good.left(good.lastIndexOf(",0\r\n")) << "the alarm output";
    QTest::newRow("letters for a type code")
        << QByteArray(good).replace("17,1", "K,1") << "\"K\" is not a whole number for the type code of channel 1";
    QTest::newRow("decimal for a switch") << QByteArray(good).replace("17,1", "17,1.5")
                                          << "the cold-junction switch of channel 1";
    // 40000 is above 32767, the largest signed 16-bit value, so it cannot be held as a type code.
    QTest::newRow("beyond 16 bits") << QByteArray(good).replace("17,1", "40000,1") << "Line 2";
    // Only the kind line changes, from 6 to 7.
    QTest::newRow("kind 7") << QByteArray(good).replace("6\r\n17", "7\r\n17") << "not a model kind";
    QTest::newRow("quote not closed") << QByteArray(good).replace("\"25.000\"", "\"25.000")
                                      << "not closed";
    QTest::newRow("control character") << QByteArray(good).replace("25.000", "25\x01.000")
                                       << "not plain text";
    QTest::newRow("non-ASCII") << QByteArray(good).replace("1.0", "1\xe9") << "not plain text";
    QTest::newRow("text after a closing quote") << QByteArray(good).replace("\"0.550\"", "\"0.550\"x")
                                                << "Line 23";
}

void TestConfigFile::filesThatDoNotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    QString error;
    // The file must be refused, and its message must contain the expected part; QVERIFY2 prints
    // the whole message when it does not.
    QVERIFY(!ParseConfigFile(bytes, &error));
    QVERIFY2(error.contains(says), qPrintable(error));
}

void TestConfigFile::valuesTheKindDoesNotHave_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text"); // the line in place of the good file's
    QTest::addColumn<QString>("says");    // part of the description

    QTest::newRow("UT5 type code 99")
        << 1 << 2 << QByteArray("99,0")
        << "Line 2: the type code of channel 1 cannot be \"99\" for the UT5 kind.";
    QTest::newRow("UT5 type code between voltages and thermocouples")
        << 1 << 9 << QByteArray("7,0") << "Line 9: the type code of channel 8 cannot be \"7\"";
    QTest::newRow("UT5 type code above the thermocouples")
        << 1 << 17 << QByteArray("29,0") << "Line 17: the type code of channel 16";
    QTest::newRow("UT5 type code of the K6 kind") << 1 << 4 << QByteArray("48,0") << "\"48\"";
    QTest::newRow("UT5 type code negative") << 1 << 2 << QByteArray("-1,0") << "\"-1\"";
    QTest::newRow("UT8 type code of a UT5 voltage range")
        << 6 << 3 << QByteArray("1,0") << "channel 2 cannot be \"1\" for the UT8 kind";
    // UT8 channels past 8 accept a code any kind uses, but 99 belongs to none.
    QTest::newRow("UT8 channel it does not use, no type of any kind")
        << 6 << 10 << QByteArray("99,0") << "Line 10: the type code of channel 9";
    QTest::newRow("K6 type code of a thermocouple")
        << 2 << 3 << QByteArray("17,0") << "channel 2 cannot be \"17\" for the K6 kind";
    // K6 codes run 48 to 53 and 64 to 67, so 54 lies between the two tables.
    QTest::newRow("K6 type code between the tables") << 2 << 2 << QByteArray("54,0") << "\"54\"";
    QTest::newRow("E4 point with no type of any kind")
        << 3 << 5 << QByteArray("99,0") << "channel 4 cannot be \"99\" for the E4 kind";
    QTest::newRow("cold-junction switch 2")
        << 1 << 3 << QByteArray("17,2") << "Line 3: the cold-junction switch of channel 2";
    // Kind 0 gives a file with no kind; its switches are still checked to be 0 or 1.
    QTest::newRow("cold-junction switch -1, no kind")
        << 0 << 17 << QByteArray("0,-1")
        << "Line 17: the cold-junction switch of channel 16 cannot be \"-1\".";
    QTest::newRow("baud rate 57600 on the UT5 kind")
        << 1 << 18 << QByteArray("3") << "Line 18: Modbus setting 0 cannot be \"3\" for the UT5";
    QTest::newRow("baud rate beyond 57600 on the UT8 kind")
        << 6 << 18 << QByteArray("4") << "Modbus setting 0 cannot be \"4\"";
    QTest::newRow("baud rate -1 on the L7 kind") << 5 << 18 << QByteArray("-1") << "Line 18";
    QTest::newRow("bit length 1") << 4 << 19 << QByteArray("1") << "Line 19: Modbus setting 1";
    QTest::newRow("parity 3") << 1 << 20 << QByteArray("3") << "Line 20: Modbus setting 2";
    QTest::newRow("stop bits 2") << 6 << 21 << QByteArray("2") << "Line 21: Modbus setting 3";
    QTest::newRow("floating type 2") << 2 << 22 << QByteArray("2") << "Line 22: Modbus setting 4";
    // The temperature must lie from 0 to 100 and the voltage from 0.4 to 0.7, the limits
    // valuesTheProgramWrites accepts; "2e1" is refused even though 20 is in range.
    QTest::newRow("cold-junction temperature above 100")
        << 1 << 23 << QByteArray("\"100.5\",\"0.550\"")
        << "Line 23: the cold-junction temperature cannot be \"100.5\"";
    QTest::newRow("cold-junction temperature below 0")
        << 3 << 23 << QByteArray("\"-1.000\",\"0.550\"") << "the cold-junction temperature";
    QTest::newRow("cold-junction temperature with an exponent")
        << 1 << 23 << QByteArray("\"2e1\",\"0.550\"") << "the cold-junction temperature";
    QTest::newRow("cold-junction voltage below 0.4")
        << 1 << 23 << QByteArray("\"25.000\",\"0.300\"") << "the cold-junction voltage";
    QTest::newRow("cold-junction voltage not a number")
        << 6 << 23 << QByteArray("\"25.000\",\"x\"") << "the cold-junction voltage cannot be \"x\"";
    // Burnout and line noise take 0 to 2 and the alarm 0 or 1; an empty third field is an unset
    // line noise.
    QTest::newRow("burnout 3")
        << 1 << 24 << QByteArray("3,\"1.0\",,0") << "Line 24: the burnout type cannot be \"3\"";
    QTest::newRow("burnout -1") << 2 << 24 << QByteArray("-1,\"1.0\",,0") << "the burnout type";
    QTest::newRow("line noise filter 3")
        << 6 << 24 << QByteArray("1,\"1.0\",3,0") << "the line noise filter cannot be \"3\"";
    QTest::newRow("alarm output 2")
        << 6 << 24 << QByteArray("1,\"1.0\",0,2") << "the alarm output cannot be \"2\"";
    // Each text is refused: an exponent, a sign, two points, a comma with a point, seven
    // characters (six are accepted), a leading space, letters, a lone point and a hex prefix.
    const QList<QByteArray> filters{"1e2", "-1", "+1", "1.2.3", "1,2.3", "1234567", " 1.0", "abc",
                                    ".", "0x10"};
    for (const QByteArray &filter : filters) {
        // addRow formats the row name, so each filter text gets a row of its own.
        QTest::addRow("filter time constant %s", filter.constData())
            << 1 << 24 << QByteArray("0,\"" + filter + "\",,0")
            << "Line 24: the filter time constant cannot be \"" + QString::fromLatin1(filter) + '"';
    }
}

// A value the kind does not have refuses the whole file, naming the line, the field and the value.
void TestConfigFile::valuesTheKindDoesNotHave()
{
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    QFETCH(QString, says);
    // The good file must read first, so any refusal below comes from the one replaced line.
    QVERIFY(ParseConfigFile(goodFile(kind)));
    // Comparing the captured configuration before and after shows that a refused file changes
    // nothing in it.
    const ConfigSnapshot before = CaptureConfig();
    QString error;
    QVERIFY(!ParseConfigFile(withLine(kind, line, text), &error));
    QVERIFY2(error.contains(says), qPrintable(error));
    QCOMPARE(CaptureConfig(), before);
}

void TestConfigFile::valuesTheProgramWrites_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("UT5 last voltage range") << 1 << 2 << QByteArray("6,0");
    QTest::newRow("UT5 last thermocouple") << 1 << 17 << QByteArray("28,1");
    QTest::newRow("UT8 first thermocouple") << 6 << 9 << QByteArray("16,1");
    // Channels a kind does not use keep what a configuration of another kind left there.
    QTest::newRow("UT8 channel 9 with a UT5 voltage range") << 6 << 10 << QByteArray("3,1");
    QTest::newRow("K6 channel 9 with a thermocouple") << 2 << 10 << QByteArray("17,1");
    QTest::newRow("E4 point with a resistance type") << 3 << 2 << QByteArray("67,0");
    QTest::newRow("no kind, channel with a thermocouple") << 0 << 17 << QByteArray("28,1");
    // A K6 channel whose type was never read holds 0.
    QTest::newRow("K6 type never read") << 2 << 2 << QByteArray("0,0");
    QTest::newRow("K6 last resistance range") << 2 << 9 << QByteArray("67,0");
    QTest::newRow("UT8 baud rate 57600") << 6 << 18 << QByteArray("3");
    QTest::newRow("UT5 baud rate 9600") << 1 << 18 << QByteArray("0");
    QTest::newRow("parity even") << 1 << 20 << QByteArray("2");
    QTest::newRow("cold-junction values never written") << 1 << 23 << QByteArray("\"\",\"\"");
    QTest::newRow("only the temperature written") << 1 << 23 << QByteArray("\"25.000\",\"\"");
    QTest::newRow("cold-junction values at their limits")
        << 4 << 23 << QByteArray("\"100.000\",\"0.400\"");
    QTest::newRow("cold-junction values at the other limits")
        << 5 << 23 << QByteArray("\"0.000\",\"0.700\"");
    QTest::newRow("filter never set, line noise never set") << 1 << 24 << QByteArray("0,\"\",,0");
    QTest::newRow("filter 0") << 2 << 24 << QByteArray("2,\"0\",,0");
    QTest::newRow("filter of six characters") << 6 << 24 << QByteArray("1,\"100.00\",2,1");
    QTest::newRow("filter with a decimal comma") << 1 << 24 << QByteArray("1,\"0,5\",0,1");
    QTest::newRow("filter without an integer digit") << 1 << 24 << QByteArray("1,\".5\",1,0");
}

// What the program saves for each kind reads back as it was written.
void TestConfigFile::valuesTheProgramWrites()
{
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    // Only the one given line differs from the kind's good file.
    const QByteArray bytes = withLine(kind, line, text);
    QString error;
    const auto config = ParseConfigFile(bytes, &error);
    QVERIFY2(config, qPrintable(error));
    // Parsing then formatting must give back the identical bytes, so accepted texts such as "0,5"
    // or ".5" are kept as written.
    QCOMPARE(FormatConfigFile(*config), std::optional<QByteArray>(bytes));
}

void TestConfigFile::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("reads");
    // 65536 bytes is the largest size that reads; 65537 is refused.
    QTest::newRow("exactly 64 KiB") << qint64(64 * 1024) << true;
    QTest::newRow("one byte more") << qint64(64 * 1024 + 1) << false;
    QTest::newRow("18 MB") << qint64(18 * 1024 * 1024) << false;
}

// A good file made longer with empty lines after its last record (which are not read): up to
// 64 KiB it reads; above, it is refused by its size, from the disk before it is read.
void TestConfigFile::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, reads);
    QByteArray bytes = goodFile(KindUt8);
    // Up to one byte over the limit, newlines fill the file to exactly the given size (that size
    // minus the formatted file's length); for 18 MB only 64 KiB of newlines are added and the
    // resize below supplies the rest.
    const QByteArray padding = size <= 64 * 1024 + 1 ? QByteArray(size - bytes.size(), '\n')
                                                     : QByteArray(64 * 1024, '\n');
    bytes += padding;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("big.vq7"));
    {
        // The inner scope closes the file before it is loaded, so every byte is on disk.
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
        QVERIFY(file.resize(size)); // the 18 MB file: the rest is zeros, never read
    }
    QString error;
    // The message must name the exact byte count, for example "65537 bytes", and the 64 KiB limit.
    const auto fromDisk = LoadConfigFile(name, &error);
    QCOMPARE(fromDisk.has_value(), reads);
    if (reads) {
        QCOMPARE(*fromDisk, ::ut8Example());
        // The same padded bytes must also read from memory.
        QVERIFY(ParseConfigFile(bytes));
    } else {
        QVERIFY2(error.contains(QStringLiteral("%1 bytes").arg(size)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("64 KiB")), qPrintable(error));
        // Only below 18 MB do the bytes in memory equal the file on disk; for 18 MB the in-memory
        // comparison is skipped.
        if (bytes.size() == size) {
            QString parsed;
            QVERIFY(!ParseConfigFile(bytes, &parsed));
            // Reading from memory must refuse with the very same message as reading from disk.
            QCOMPARE(parsed, error);
        }
    }
}

void TestConfigFile::textsThatCannotBeStored_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("says");
    QTest::newRow("quote in the filter") << "filter" << "1\"5" << "the filter time constant";
    QTest::newRow("CR in the temperature") << "cjmTemp" << "25\r" << "the cold-junction temperature";
    QTest::newRow("non-ASCII in the voltage") << "cjmVolt" << QString::fromUtf8("0.5\xc2\xb5")
                                              << "the cold-junction voltage";
}

void TestConfigFile::textsThatCannotBeStored()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, says);
    // c starts as the good UT8 snapshot; the conditional below picks one of its three text members
    // as an lvalue, so only that field gets the value.
    ConfigSnapshot c = ::ut8Example();
    (field == QLatin1String("filter") ? c.filter
     : field == QLatin1String("cjmTemp") ? c.cjmTemp
                                         : c.cjmVolt) = value;
    QString error;
    // A double quote, a CR or a non-ASCII character in one of these texts makes formatting return
    // no bytes, with a message naming the field and saying nothing was saved.
    QVERIFY(!FormatConfigFile(c, &error));
    QVERIFY2(error.contains(says), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("Nothing was saved")), qPrintable(error));
}

// The snapshot takes the Modbus set of its kind and leaves the module settings alone for the kinds
// whose file does not carry them.
void TestConfigFile::captureAndApply()
{
    InitData();
    // These module settings are set before E4 is applied, to show that a kind whose file does not
    // carry them leaves them as they are.
    G.BurnoutType = 2;
    G.FilterConst = QStringLiteral("3.0");
    ConfigSnapshot e4;
    e4.kind = KindE4;
    // E4 uses the shared ModbusSet.
    e4.modbus = {4, 1, 1, 1, 1};
    ApplyConfig(e4);
    QCOMPARE(G.curKind(), int(KindE4));
    QCOMPARE(G.ModbusSet, (std::array<int16_t, 5>{4, 1, 1, 1, 1}));
    QCOMPARE(G.BurnoutType, int16_t(2));
    QCOMPARE(G.FilterConst, QStringLiteral("3.0"));

    // Applying UT8 fills ModbusSetUt8 and leaves the shared set holding E4's values.
    ApplyConfig(::ut8Example());
    QCOMPARE(G.ModbusSetUt8, (std::array<int16_t, 5>{2, 0, 1, 1, 0}));
    QCOMPARE(G.ModbusSet, (std::array<int16_t, 5>{4, 1, 1, 1, 1}));
    // Capturing with UT8 as the kind reads ModbusSetUt8, so the snapshot equals the one applied.
    QCOMPARE(CaptureConfig(), ::ut8Example());
}

// QTEST_MAIN supplies main and runs every test slot, calling init before each.
QTEST_MAIN(TestConfigFile)
#include "tst_configfile.moc"
