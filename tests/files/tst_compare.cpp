// Comparing configurations: the difference table for each kind and each sort of setting, equal
// configurations and kinds that differ; the module read into a copy of its own (the Upload's
// exchanges, nothing on view changed, a read that stops half way); the two commands of the File
// menu with their window, files that do not read, copying and saving the table.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "files/ConfigCompare.h"
#include "files/ConfigFile.h"
#include "files/Files.h"
#include "files/ModuleConfig.h"
#include "files/frmCompare.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"
#include "panels/PanelOfKind.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A configuration of the kind with every setting of it set to something other than the rest.
ConfigSnapshot baseConfig(int kind)
{
    ConfigSnapshot c;
    c.kind = kind == KindNone ? std::nullopt : std::optional<int16_t>(int16_t(kind));
    for (int ch = 1; ch <= MaxChannel; ++ch) {
        const auto i = std::size_t(ch);
        switch (kind) {
        case KindUt5:
            c.typeCode[i] = ch == 1 ? 0 : 17; // -20 to 20V, then K(CA)
            c.cjcSwitch[i] = ch == 3 ? 1 : 0;
            break;
        case KindK6:
            c.typeCode[i] = 48; // JPt100(JIS'89)
            break;
        case KindUt8:
            c.typeCode[i] = ch == 2 ? 17 : 0; // K(CA) on channel 2, else -10 to 10V
            c.cjcSwitch[i] = ch == 2 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    c.modbus = kind == KindUt8 ? std::array<int16_t, 5>{2, 0, 1, 1, 0}
                               : std::array<int16_t, 5>{2, 0, 1, 0, 0};
    c.cjmTemp = QStringLiteral("25.000");
    c.cjmVolt = QStringLiteral("0.550");
    c.burnout = kind == KindK6 ? 1 : 0;
    c.filter = QStringLiteral("1.0");
    if (kind == KindUt8)
        c.lineNoise = 0;
    c.alarm = 0;
    return c;
}

// Changes one setting: `setting` names it, `channel` is its channel or Modbus position, `number`
// or `text` the new value (an empty text for the line noise filter empties it).
void change(ConfigSnapshot &c, const QString &setting, int channel, int number, const QString &text)
{
    const auto i = std::size_t(channel);
    if (setting == QLatin1String("type"))
        c.typeCode[i] = int16_t(number);
    else if (setting == QLatin1String("cjc"))
        c.cjcSwitch[i] = int16_t(number);
    else if (setting == QLatin1String("modbus"))
        c.modbus[i] = int16_t(number);
    else if (setting == QLatin1String("cjmTemp"))
        c.cjmTemp = text;
    else if (setting == QLatin1String("cjmVolt"))
        c.cjmVolt = text;
    else if (setting == QLatin1String("burnout"))
        c.burnout = int16_t(number);
    else if (setting == QLatin1String("filter"))
        c.filter = text;
    else if (setting == QLatin1String("lineNoise"))
        c.lineNoise =
            text == QLatin1String("empty") ? std::nullopt : std::optional<int16_t>(int16_t(number));
    else if (setting == QLatin1String("alarm"))
        c.alarm = int16_t(number);
    else
        qFatal("no such setting: %s", qPrintable(setting));
}

QStringList rowOf(const SettingRow &row)
{
    return {row.channel, row.name, row.valueA, row.valueB};
}

QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeAll(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the next file dialog with a name (or cancels it).
void answerFile(ModalAnswerer &answers, const QString &name, QString *title = nullptr)
{
    answers.expect<QFileDialog>([=](QFileDialog &dialog) {
        if (title)
            *title = dialog.windowTitle();
        if (name.isEmpty()) {
            dialog.reject();
            return;
        }
        dialog.selectFile(name);
        // A dialog shown again keeps the name typed before while its name field has the focus.
        if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(name).fileName());
        static_cast<QDialog &>(dialog).done(QDialog::Accepted);
    });
}

// Every caption of the main window and the panels, loaded or on view: what a look at the screen
// would see (dialogs and the comparison window left out).
QStringList shownTexts()
{
    QStringList texts;
    for (QWidget *widget : QApplication::allWidgets()) {
        const auto *label = qobject_cast<QLabel *>(widget);
        if (!label || qobject_cast<QDialog *>(label->window()) ||
            qobject_cast<frmCompare *>(label->window()))
            continue;
        texts << label->window()->objectName() + QLatin1Char('/') + label->objectName() +
                     QLatin1Char('=') + label->text();
    }
    texts.sort();
    return texts;
}

// The rows of the window's table, as shown.
QList<QStringList> windowRows(const frmCompare &window)
{
    QList<QStringList> rows;
    for (int r = 0; r < window.grdDiff->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < window.grdDiff->columnCount(); ++c)
            row << window.grdDiff->item(r, c)->text();
        rows << row;
    }
    return rows;
}

QStringList windowHeads(const frmCompare &window)
{
    QStringList heads;
    for (int c = 0; c < window.grdDiff->columnCount(); ++c)
        heads << window.grdDiff->horizontalHeaderItem(c)->text();
    return heads;
}

// The settings the Upload reads for a kind: those of the kind but the Modbus settings and the
// cold-junction sensor values.
SettingList uploadSettings(int kind)
{
    SettingList list;
    for (const SettingId &s : SettingsOfKind(kind)) {
        if (s.sort != SettingId::Modbus && s.sort != SettingId::CjmTemp &&
            s.sort != SettingId::CjmVolt)
            list << s;
    }
    return list;
}

} // namespace

class TestCompare : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        ResetProgramState();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { QVERIFY(!ModuleCommand::Running()); }

    // the table
    void oneSettingDiffers_data();
    void oneSettingDiffers();
    void equalConfigurations_data();
    void equalConfigurations();
    void kindsDiffer_data();
    void kindsDiffer();
    void settingsNotReadAreNotCompared();
    void textAndCsv();
    void settingKeys();

    // the module read
    void moduleReadIsTheUploadAndChangesNothing_data();
    void moduleReadIsTheUploadAndChangesNothing();
    void compareWithFileShowsTheChangedSettings();
    void moduleReadStoppingHalfWay_data();
    void moduleReadStoppingHalfWay();
    void compareWithFileHeldBackWhileAnotherCommandRuns();
    void compareWithFileOfferedWithUpload();

    // files
    void fileThatDoesNotRead_data();
    void fileThatDoesNotRead();
    void compareTwoFilesCopyAndSave();
    void saveIsAwayWhileMonitoring();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    std::shared_ptr<SimModule> connectTo(const QString &model)
    {
        return ConnectMainTo(model);
    }
    // File, Compare with File..., the file dialog answered with `name`.
    void compareWithFile(const QString &name)
    {
        ModalAnswerer answers;
        answerFile(answers, name);
        CompareCommandsOf(Forms::get<frmMain>())->mnuFileCompare->trigger();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

// ---- the table ----

void TestCompare::oneSettingDiffers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("row");

    auto row = [](const char *name, int kind, const char *setting, int channel, int number,
                  const char *text, bool japanese, QStringList expected) {
        QTest::newRow(name) << kind << QString::fromLatin1(setting) << channel << number
                            << QString::fromUtf8(text) << japanese << expected;
    };
    // UT5: every sort it has.
    row("UT5 type", 1, "type", 3, 19, "", false, {"3", "Input Type", "K(CA)", "J(IC)"});
    row("UT5 type unknown", 1, "type", 5, 9, "", false,
        {"5", "Input Type", "K(CA)", "unknown (9)"});
    row("UT5 cjc", 1, "cjc", 16, 1, "", false, {"16", "CJC SW", "OFF", "ON"});
    row("UT5 cjc of a voltage type", 1, "cjc", 1, 1, "", false, {"1", "CJC SW", "OFF", "ON"});
    row("UT5 modbus baud", 1, "modbus", 0, 1, "", false,
        {"", "Modbus Baud Rate", "38400", "19200"});
    row("UT5 modbus bit length", 1, "modbus", 1, 1, "", false,
        {"", "Modbus Bit Length", "8 bit", "unknown (1)"});
    row("UT5 modbus parity", 1, "modbus", 2, 2, "", false, {"", "Modbus Parity", "ODD", "EVEN"});
    row("UT5 modbus stop bits", 1, "modbus", 3, 1, "", false,
        {"", "Modbus Stop Bits", "1 bit", "2 bits"});
    row("UT5 modbus float", 1, "modbus", 4, 1, "", false,
        {"", "Modbus Floating Type", "Normal Float", "Swapped Float"});
    row("UT5 modbus 57600 is UT8's", 1, "modbus", 0, 3, "", false,
        {"", "Modbus Baud Rate", "38400", "unknown (3)"});
    row("UT5 cjm temp", 1, "cjmTemp", 0, 0, "26.500", false, {"", "CJM Temp.", "25.000", "26.500"});
    row("UT5 cjm volt", 1, "cjmVolt", 0, 0, "", false, {"", "CJM Voltage", "0.550", "(empty)"});
    row("UT5 burnout", 1, "burnout", 0, 2, "", false, {"", "Burnout Type", "None", "Down"});
    row("UT5 filter", 1, "filter", 0, 0, "2.5", false, {"", "Filter Time Const.", "1.0", "2.5"});
    row("UT5 filter with a comma", 1, "filter", 0, 0, "1,0", false,
        {"", "Filter Time Const.", "1.0", "1,0"});
    // K6: no switch, eight channels.
    row("K6 type", 2, "type", 8, 65, "", false,
        {"8", "Input Type", "JPt100(JIS'89)", "0 to 500ohm"});
    row("K6 burnout", 2, "burnout", 0, 0, "", false, {"", "Burnout Type", "Up", "None"});
    row("K6 filter", 2, "filter", 0, 0, "3", false, {"", "Filter Time Const.", "1.0", "3"});
    row("K6 modbus parity", 2, "modbus", 2, 0, "", false, {"", "Modbus Parity", "ODD", "NONE"});
    // UT8: line noise, alarm, its own baud rates.
    row("UT8 type", 6, "type", 2, 0, "", false, {"2", "Input Type", "K(CA)", "-10 to 10V"});
    row("UT8 cjc", 6, "cjc", 2, 0, "", false, {"2", "CJC SW", "ON", "OFF"});
    row("UT8 line noise", 6, "lineNoise", 0, 2, "", false,
        {"", "Line Noise Filter", "50/60Hz", "60Hz"});
    row("UT8 line noise never set", 6, "lineNoise", 0, 0, "empty", false,
        {"", "Line Noise Filter", "50/60Hz", "(empty)"});
    row("UT8 alarm", 6, "alarm", 0, 1, "", false, {"", "Alarm Output", "OFF", "ON"});
    row("UT8 burnout", 6, "burnout", 0, 1, "", false, {"", "Burnout Type", "None", "Up"});
    row("UT8 modbus baud", 6, "modbus", 0, 3, "", false,
        {"", "Modbus Baud Rate", "38400", "57600"});
    // The discrete and counter kinds have only their Modbus settings.
    row("E4 modbus stop bits", 3, "modbus", 3, 1, "", false,
        {"", "Modbus Stop Bits", "1 bit", "2 bits"});
    row("F9 modbus float", 4, "modbus", 4, 1, "", false,
        {"", "Modbus Floating Type", "Normal Float", "Swapped Float"});
    row("L7 modbus baud", 5, "modbus", 0, 0, "", false, {"", "Modbus Baud Rate", "38400", "9600"});
    // Japanese names where the string tables have them.
    row("ja UT5 type", 1, "type", 3, 19, "", true, {"3", "入力ﾀｲﾌﾟ", "K(CA)", "J(IC)"});
    row("ja UT5 burnout", 1, "burnout", 0, 2, "", true, {"", "断線検出", "なし", "下方"});
    row("ja UT5 modbus baud", 1, "modbus", 0, 1, "", true, {"", "Modbus ﾎﾞｰﾚｰﾄ", "38400", "19200"});
    row("ja UT5 cjm temp", 1, "cjmTemp", 0, 0, "", true, {"", "CJM 温度", "25.000", "(空)"});
    row("ja UT8 line noise", 6, "lineNoise", 0, 1, "", true,
        {"", "ﾗｲﾝﾉｲｽﾞﾌｨﾙﾀ", "50/60Hz", "50Hz"});
    row("ja K6 type unknown", 2, "type", 4, 12, "", true,
        {"4", "入力ﾀｲﾌﾟ", "JPt100(JIS'89)", "不明 (12)"});
}

void TestCompare::oneSettingDiffers()
{
    QFETCH(int, kind);
    QFETCH(QString, setting);
    QFETCH(int, channel);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(bool, japanese);
    QFETCH(QStringList, row);
    const UiLanguage language = japanese ? UiLanguage::Japanese : UiLanguage::English;
    const ConfigSnapshot a = baseConfig(kind);
    ConfigSnapshot b = a;
    change(b, setting, channel, number, text);

    const ConfigComparison c = CompareConfigs(a, b, language);
    QVERIFY(!c.kindsDiffer);
    QCOMPARE(c.differences.size(), 1);
    QCOMPARE(rowOf(c.differences.first()), row);
    QCOMPARE(c.equal, int(SettingsOfKind(kind).size()) - 1);
    QVERIFY(c.notCompared.isEmpty());

    // The other way round: the same row with the values swapped.
    const ConfigComparison back = CompareConfigs(b, a, language);
    QCOMPARE(back.differences.size(), 1);
    QCOMPARE(rowOf(back.differences.first()), (QStringList{row[0], row[1], row[3], row[2]}));
}

void TestCompare::equalConfigurations_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("settings");

    // Every setting of the kind equal; the count is all of them.
    QTest::newRow("UT5") << 1 << QString() << 0 << 0 << QString() << 16 * 2 + 2 + 5 + 2;
    QTest::newRow("K6") << 2 << QString() << 0 << 0 << QString() << 8 + 2 + 5;
    QTest::newRow("UT8") << 6 << QString() << 0 << 0 << QString() << 8 * 2 + 4 + 5;
    QTest::newRow("E4") << 3 << QString() << 0 << 0 << QString() << 5;
    QTest::newRow("F9") << 4 << QString() << 0 << 0 << QString() << 5;
    QTest::newRow("L7") << 5 << QString() << 0 << 0 << QString() << 5;
    QTest::newRow("no model") << 0 << QString() << 0 << 0 << QString() << 5;
    // What a file holds beyond the kind's settings is no difference.
    QTest::newRow("K6 switch") << 2 << "cjc" << 3 << 1 << QString() << 15;
    QTest::newRow("K6 channel 9") << 2 << "type" << 9 << 17 << QString() << 15;
    QTest::newRow("K6 cjm") << 2 << "cjmTemp" << 0 << 0 << "30.000" << 15;
    QTest::newRow("UT5 line noise") << 1 << "lineNoise" << 0 << 2 << QString() << 41;
    QTest::newRow("UT5 alarm") << 1 << "alarm" << 0 << 1 << QString() << 41;
    QTest::newRow("UT8 channel 12") << 6 << "type" << 12 << 17 << QString() << 25;
    QTest::newRow("UT8 cjm") << 6 << "cjmVolt" << 0 << 0 << "0.600" << 25;
    QTest::newRow("E4 types") << 3 << "type" << 1 << 17 << QString() << 5;
    QTest::newRow("L7 filter") << 5 << "filter" << 0 << 0 << "9" << 5;
    // The same number written another way is the same setting.
    QTest::newRow("filter 1.00") << 1 << "filter" << 0 << 0 << "1.00" << 41;
    QTest::newRow("cjm 25") << 1 << "cjmTemp" << 0 << 0 << "25" << 41;
}

void TestCompare::equalConfigurations()
{
    QFETCH(int, kind);
    QFETCH(QString, setting);
    QFETCH(int, channel);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(int, settings);
    const ConfigSnapshot a = baseConfig(kind);
    ConfigSnapshot b = a;
    if (!setting.isEmpty())
        change(b, setting, channel, number, text);

    const ConfigComparison c = CompareConfigs(a, b, UiLanguage::English);
    QVERIFY(c.identical());
    QCOMPARE(c.equal, settings);
    QCOMPARE(int(SettingsOfKind(kind).size()), settings);
    QCOMPARE(ComparisonSummary(c, "A", "B"),
             QStringList{QStringLiteral("The configurations are identical: all %1 settings are "
                                        "equal.")
                             .arg(settings)});
    QCOMPARE(ComparisonTable(c, "A", "B").size(), 1); // the heads only
}

void TestCompare::kindsDiffer_data()
{
    QTest::addColumn<int>("kindA");
    QTest::addColumn<int>("kindB");
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("summary");
    QTest::newRow("UT5 and K6")
        << 1 << 2 << QStringList{"", "Model", "UT5", "K6"}
        << "The kinds differ (Module: UT5, plant.vq7: K6): nothing else was "
           "compared.";
    QTest::newRow("UT8 and UT5") << 6 << 1 << QStringList{"", "Model", "UT8", "UT5"}
                                 << "The kinds differ (Module: UT8, plant.vq7: UT5): nothing else "
                                    "was compared.";
    QTest::newRow("no model and E4") << 0 << 3 << QStringList{"", "Model", "no model", "E4"}
                                     << "The kinds differ (Module: no model, plant.vq7: E4): "
                                        "nothing else was compared.";
}

void TestCompare::kindsDiffer()
{
    QFETCH(int, kindA);
    QFETCH(int, kindB);
    QFETCH(QStringList, row);
    QFETCH(QString, summary);
    // Every other setting differs too; none of it is compared.
    const ConfigSnapshot a = baseConfig(kindA);
    ConfigSnapshot b = baseConfig(kindB);
    b.modbus = {0, 0, 0, 1, 1};
    b.filter = QStringLiteral("9");

    const ConfigComparison c = CompareConfigs(a, b, UiLanguage::English);
    QVERIFY(c.kindsDiffer);
    QVERIFY(!c.identical());
    QCOMPARE(c.differences.size(), 1);
    QCOMPARE(rowOf(c.differences.first()), row);
    QCOMPARE(c.equal, 0);
    QCOMPARE(ComparisonSummary(c, "Module", "plant.vq7"), QStringList{summary});
}

// A side that holds values for part of the settings only (a module read that stopped at channel
// 5): the rest is neither equal nor different, whatever its values.
void TestCompare::settingsNotReadAreNotCompared()
{
    const ConfigSnapshot module = baseConfig(KindUt5);
    ConfigSnapshot file = module;
    file.typeCode[2] = 19;                                      // read: a difference
    file.typeCode[10] = 19;                                     // not read
    file.burnout = 2;                                           // not read
    file.modbus[0] = 0;                                         // never read
    const SettingList read = SettingsOfKind(KindUt5).mid(0, 8); // channels 1 to 4

    const ConfigComparison c = CompareConfigs(module, file, UiLanguage::English, read);
    QCOMPARE(c.differences.size(), 1);
    QCOMPARE(rowOf(c.differences.first()), (QStringList{"2", "Input Type", "K(CA)", "J(IC)"}));
    QCOMPARE(c.equal, 7);
    QCOMPARE(c.notCompared.size(), 41 - 8);
    QCOMPARE(ComparisonSummary(c, "Module", "plant.vq7"),
             (QStringList{"Settings that differ: 1. Settings that are equal: 7.",
                          "Not compared, as no value was read for them (33 settings): channels 5 "
                          "to 16, Burnout Type, Filter Time Const., the Modbus settings, the "
                          "cold-junction sensor values."}));

    // The same from the other side, and a side that read nothing: nothing said to be equal.
    QCOMPARE(CompareConfigs(file, module, UiLanguage::English, std::nullopt, read).equal, 7);
    const ConfigComparison none =
        CompareConfigs(module, module, UiLanguage::English, SettingList{});
    QCOMPARE(none.equal, 0);
    QVERIFY(none.differences.isEmpty());
    QCOMPARE(ComparisonSummary(none, "Module", "plant.vq7").first(),
             QStringLiteral("Both are UT5 configurations; no setting was compared."));
    // All read but the never-read ones: no difference, and not called identical.
    const ConfigComparison upload =
        CompareConfigs(module, module, UiLanguage::English, uploadSettings(KindUt5));
    QCOMPARE(ComparisonSummary(upload, "Module", "plant.vq7"),
             (QStringList{"No differences: the 34 settings compared are equal.",
                          "Not compared, as no value was read for them (7 settings): the Modbus "
                          "settings, the cold-junction sensor values."}));
}

void TestCompare::textAndCsv()
{
    const ConfigSnapshot a = baseConfig(KindUt5);
    ConfigSnapshot b = a;
    b.filter = QStringLiteral("1,5"); // a comma: quoted in CSV
    b.burnout = 1;
    const ConfigComparison c = CompareConfigs(a, b, UiLanguage::English);
    QCOMPARE(ComparisonText(c, "Module", "old \"B\".vq7"),
             QStringLiteral("Settings that differ: 2. Settings that are equal: 39.\n\n"
                            "Ch.\tSetting\tModule\told \"B\".vq7\n"
                            "\tBurnout Type\tNone\tUp\n"
                            "\tFilter Time Const.\t1.0\t1,5\n"));
    QCOMPARE(ComparisonCsv(c, "Module", "old \"B\".vq7"),
             QByteArray("\xEF\xBB\xBF"
                        "Ch.,Setting,Module,\"old \"\"B\"\".vq7\"\r\n"
                        ",Burnout Type,None,Up\r\n"
                        ",Filter Time Const.,1.0,\"1,5\"\r\n"));
    // Japanese names in UTF-8.
    const ConfigComparison ja = CompareConfigs(a, b, UiLanguage::Japanese);
    QCOMPARE(ComparisonCsv(ja, "A", "B").split('\n').at(0),
             QStringLiteral("\xFEFFﾁｬﾝﾈﾙ,設定項目,A,B\r").toUtf8());
    QCOMPARE(ComparisonCsv(ja, "A", "B").split('\n').at(1),
             QStringLiteral(",断線検出,なし,上方\r").toUtf8());
}

// Names for programs: one per setting, the same in every language.
void TestCompare::settingKeys()
{
    QStringList keys;
    for (const int kind : {KindUt5, KindUt8}) {
        for (const SettingId &s : SettingsOfKind(kind))
            keys << SettingKey(s);
    }
    keys.removeDuplicates();
    QCOMPARE(keys.size(), 16 * 2 + 2 + 5 + 2 + 2); // UT5's, and UT8's alarm and line noise
    QCOMPARE(keys.mid(0, 2), (QStringList{"type.1", "cjc.1"}));
    QCOMPARE(SettingKey({SettingId::Modbus, 4}), QStringLiteral("modbus.floatingType"));
    QCOMPARE(SettingKey({SettingId::CjmVolt}), QStringLiteral("cjm.volt"));
    const ConfigComparison kinds =
        CompareConfigs(baseConfig(KindUt5), baseConfig(KindK6), UiLanguage::Japanese);
    QVERIFY(kinds.differences.first().kindRow);
}

// ---- the module read ----

void TestCompare::moduleReadIsTheUploadAndChangesNothing_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::newRow("VQ7_UT5") << "VQ7_UT5" << 1;
    QTest::newRow("VQ7_K6") << "VQ7_K6" << 2;
    QTest::newRow("VQ7_E4") << "VQ7_E4" << 3;
    QTest::newRow("VQ7_F9") << "VQ7_F9" << 4;
    QTest::newRow("VQ7_L7") << "VQ7_L7" << 5;
    QTest::newRow("VQ7S_UT8") << "VQ7S_UT8" << 6;
    QTest::newRow("VQ2_UT5") << "VQ2_UT5" << 1;
}

// The module read makes exactly the Upload's exchanges, keeps what it read in its own snapshot,
// and leaves the configuration, the identity table and the panel as they were.
void TestCompare::moduleReadIsTheUploadAndChangesNothing()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    auto module = connectTo(model);
    frmMain &main = Forms::get<frmMain>();
    {
        MsgRecorder boxes;
        main.mnuConfigUpload->trigger();
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    }
    const QStringList upload = CommandsOf(*module);
    module->clearTranscript();

    // The module changes after the Upload: what is on view must not follow it.
    if (kind == KindUt5 || kind == KindUt8 || kind == KindK6) {
        QVERIFY(module->setTypeCode(2, kind == KindK6 ? 65 : 19));
        module->setBurnout(2);
        module->setFilterText(QStringLiteral("7.5"));
        if (kind != KindK6)
            module->setCjcSwitch(2, 1);
    }
    if (kind == KindUt8) {
        module->setLineNoise(2);
        module->setOutput(1, 1);
    }
    module->setIdentityText(93, QStringLiteral("SN-CHANGED"));
    const ConfigSnapshot before = CaptureConfig();
    const QStringList shown = shownTexts();
    const QString filePath = G.FilePath;

    MsgRecorder boxes;
    ModuleConfig read;
    {
        ModuleCommand command;
        QVERIFY(command);
        G.CommForm = &main;
        CommOpen();
        read = ReadModuleConfig();
    }
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QCOMPARE(CommandsOf(*module), upload);
    QVERIFY(read.complete);
    QCOMPARE(read.config.kind, std::optional<int16_t>(int16_t(kind)));
    QCOMPARE(read.identity[1], model);
    QCOMPARE(read.identity[4], QStringLiteral("SN-CHANGED"));
    QCOMPARE(read.read, uploadSettings(kind));
    if (kind == KindUt5 || kind == KindUt8 || kind == KindK6) {
        QCOMPARE(read.config.typeCode[2], int16_t(kind == KindK6 ? 65 : 19));
        QCOMPARE(read.config.burnout, int16_t(2));
        QCOMPARE(read.config.filter, QStringLiteral("7.5"));
        if (kind != KindK6)
            QCOMPARE(read.config.cjcSwitch[2], int16_t(1));
    }
    if (kind == KindUt8) {
        QCOMPARE(read.config.lineNoise, std::optional<int16_t>(2));
        QCOMPARE(read.config.alarm, int16_t(1));
    }
    QCOMPARE(CaptureConfig(), before);
    QCOMPARE(shownTexts(), shown);
    QCOMPARE(G.FilePath, filePath);
}

// The engineer's case: a configuration saved, two settings changed and downloaded from the
// editors (here: in the module), then compared: exactly those two rows.
void TestCompare::compareWithFileShowsTheChangedSettings()
{
    auto module = connectTo(QStringLiteral("VQ7_UT5"));
    frmMain &main = Forms::get<frmMain>();
    const QString name = path(QStringLiteral("saved.vq7"));
    QVERIFY(writeAll(name, *FormatConfigFile(CaptureConfig())));
    QVERIFY(module->setTypeCode(3, 19));
    module->setBurnout(2);
    const ConfigSnapshot before = CaptureConfig();
    const QStringList shown = shownTexts();
    const bool panelReload = G.PanelReload;
    QStringList notices;
    QObject::connect(module.get(), &SimModule::exchanged, &main,
                     [&] { notices << main.lblNotice->text(); });

    MsgRecorder boxes;
    compareWithFile(name);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    frmCompare *window = frmCompare::IfOpen();
    QVERIFY(window && window->isVisible());
    QCOMPARE(windowHeads(*window), (QStringList{"Ch.", "Setting", "Module", "saved.vq7"}));
    QCOMPARE(windowRows(*window), (QList<QStringList>{{"3", "Input Type", "J(IC)", "K(CA)"},
                                                      {"", "Burnout Type", "Down", "Up"}}));
    QCOMPARE(window->lblSummary->text(),
             QStringLiteral("Settings that differ: 2. Settings that are equal: 32."));
    QCOMPARE(window->lblNotCompared->text(),
             QStringLiteral("Not compared, as no value was read for them (7 settings): the Modbus "
                            "settings, the cold-junction sensor values."));
    QVERIFY(window->lblA->text().contains(QStringLiteral("VQ7_UT5")));
    QVERIFY(window->lblB->text().endsWith(QDir::toNativeSeparators(name)));
    QVERIFY(window->lblNote->isHidden());
    QVERIFY(notices.contains(QStringLiteral("Channel 16 of 16")));
    QVERIFY(main.lblNotice->text().isEmpty());
    // Nothing on view followed the module.
    QCOMPARE(CaptureConfig(), before);
    QCOMPARE(shownTexts(), shown);
    QCOMPARE(G.PanelReload, panelReload);
    QVERIFY(G.FilePath.isEmpty());
}

void TestCompare::moduleReadStoppingHalfWay_data()
{
    QTest::addColumn<QString>("fault"); // applied from the first exchange of the compare on
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("window");
    QTest::addColumn<QString>("note");
    QTest::addColumn<int>("equal");
    QTest::addColumn<int>("notCompared");
    QTest::addColumn<bool>("channel10");

    const QString atChannel5 = "Reading the module stopped at channel 5 of 16: what follows was "
                               "not read.";
    const QString afterChannels = "Reading the module stopped after its channels: what follows "
                                  "was not read.";
    const QStringList timeout{"Timeout", "Upload Incomplete"};
    // "after=+N": N exchanges of the compare spared. A UT5 read: G01, six identity reads, then
    // four exchanges a channel (I05 D.. I25 D..), so channel 5 starts at the 30th.
    QTest::newRow("silent at channel 5")
        << "silence:after=+29" << timeout << true << atChannel5 << 7 << 33 << false;
    QTest::newRow("garbled reply at channel 5")
        << "garble:cmd=D05,times=1" << QStringList{"Upload Incomplete"} << true << atChannel5 << 7
        << 33 << false;
    QTest::newRow("silent at the filter")
        << "silence:item=16" << timeout << true << afterChannels << 31 << 8 << true;
    QTest::newRow("silent at the serial number")
        << "silence:cmd=I93" << timeout << false << QString() << 0 << 0 << false;
    QTest::newRow("unknown model") << "model:VQ9_XX" << QStringList{"Upload Incomplete"} << false
                                   << QString() << 0 << 0 << false;
}

// A read that stops: the boxes of the Upload; the window (once the kind is known) with what was
// read, a difference on an unread channel not shown and no unread setting counted as equal;
// nothing on view changed.
void TestCompare::moduleReadStoppingHalfWay()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, boxes);
    QFETCH(bool, window);
    QFETCH(QString, note);
    QFETCH(int, equal);
    QFETCH(int, notCompared);
    QFETCH(bool, channel10);
    auto module = connectTo(QStringLiteral("VQ7_UT5"));
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(100);
    const QString name = path(QStringLiteral("saved.vq7"));
    QVERIFY(writeAll(name, *FormatConfigFile(CaptureConfig())));
    QVERIFY(module->setTypeCode(2, 19)); // read before every fault but the identity ones
    QVERIFY(
        module->setTypeCode(10, 19)); // not read when the read stops at channel 5 (file: code 1)
    if (fault.startsWith(QLatin1String("model:"))) {
        module->setModelText(fault.mid(6));
    } else {
        // The module counts its exchanges from the connect on.
        static const QRegularExpression after(QStringLiteral("after=\\+(\\d+)"));
        const QRegularExpressionMatch m = after.match(fault);
        if (m.hasMatch())
            fault.replace(
                m.captured(0),
                QStringLiteral("after=%1").arg(module->exchangeCount() + m.captured(1).toInt()));
        QVERIFY(module->addFault(fault));
    }
    const ConfigSnapshot before = CaptureConfig();
    const QStringList shown = shownTexts();

    MsgRecorder recorder;
    compareWithFile(name);
    QCOMPARE(recorder.prompts(), boxes);
    QCOMPARE(recorder.boxes().last().icon, MsgIcon::Critical);
    QCOMPARE(recorder.boxes().last().title, QStringLiteral("Compare Configurations"));
    frmCompare *shownWindow = frmCompare::IfOpen();
    QCOMPARE(shownWindow != nullptr && shownWindow->isVisible(), window);
    if (window) {
        QCOMPARE(shownWindow->lblNote->text(), note);
        QVERIFY(!shownWindow->lblNote->isHidden());
        const QList<QStringList> rows = windowRows(*shownWindow);
        QVERIFY(rows.contains(QStringList{"2", "Input Type", "J(IC)", "K(CA)"}));
        QCOMPARE(rows.contains(QStringList{"10", "Input Type", "J(IC)", "-5 to 5V"}), channel10);
        QCOMPARE(rows.size(), channel10 ? 2 : 1);
        QVERIFY(shownWindow->lblSummary->text().contains(
            QStringLiteral("Settings that are equal: %1.").arg(equal)));
        QVERIFY(shownWindow->lblNotCompared->text().contains(
            QStringLiteral("(%1 settings)").arg(notCompared)));
    }
    QCOMPARE(CaptureConfig(), before);
    QCOMPARE(shownTexts(), shown);
    QVERIFY(main.lblNotice->text().isEmpty());
}

void TestCompare::compareWithFileHeldBackWhileAnotherCommandRuns()
{
    auto module = connectTo(QStringLiteral("VQ7_UT5"));
    const QString name = path(QStringLiteral("saved.vq7"));
    QVERIFY(writeAll(name, *FormatConfigFile(CaptureConfig())));
    ModuleCommand running;
    QVERIFY(running);
    ModalAnswerer answers; // no file dialog may open
    MsgRecorder boxes;
    CompareCommandsOf(Forms::get<frmMain>())->mnuFileCompare->trigger();
    QVERIFY(answers.shown().isEmpty());
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(CommandsOf(*module).isEmpty());
    QVERIFY(!frmCompare::IfOpen());
    QCOMPARE(Forms::get<frmMain>().lblNotice->text(), ModuleCommand::BusyText());
}

void TestCompare::compareWithFileOfferedWithUpload()
{
    auto module = connectTo(QStringLiteral("VQ7_UT5"));
    frmMain &main = Forms::get<frmMain>();
    CompareCommands *commands = CompareCommandsOf(main);
    QVERIFY(commands);
    QVERIFY(main.mnuConfigUpload->isEnabled());
    QVERIFY(commands->mnuFileCompare->isEnabled());
    // Disconnected: the Configuration menu goes away, with the Upload in it.
    main.mnuConnDisConn->trigger();
    QVERIFY(!main.mnuConfig->isEnabled());
    QVERIFY(!main.button(QStringLiteral("ConfigUpload"))->isEnabled());
    QVERIFY(!commands->mnuFileCompare->isEnabled());
    QVERIFY(commands->mnuFileCompareFiles->isEnabled());
    // A model chosen offline: no Upload.
    main.mnuModelModel(1)->trigger();
    QVERIFY(!main.mnuConfigUpload->isEnabled() || !main.mnuConfig->isEnabled());
    QVERIFY(!commands->mnuFileCompare->isEnabled());
    // Connected again: the Upload is on the toolbar (its menu item stays off after offline use).
    ModalAnswerer answers;
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
    main.mnuConnConn->trigger();
    QVERIFY(G.LinkUp);
    QVERIFY(commands->mnuFileCompare->isEnabled());
}

// ---- files ----

void TestCompare::fileThatDoesNotRead_data()
{
    QTest::addColumn<bool>("module");
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::newRow("module, missing file") << true << QByteArray();
    QTest::newRow("module, bad line") << true << QByteArray("1\r\n17,x\r\n");
    QTest::newRow("two files, missing file") << false << QByteArray();
    QTest::newRow("two files, too short") << false << QByteArray("6\r\n0,0\r\n");
    QByteArray ut5 = "1\r\n";
    for (int ch = 1; ch <= 16; ++ch)
        ut5 += ch == 5 ? "99,0\r\n" : "17,0\r\n";
    ut5 += "2\r\n0\r\n1\r\n0\r\n0\r\n\"\",\"\"\r\n0,\"1.0\",,0\r\n";
    QTest::newRow("module, type code of no kind") << true << ut5;
    QTest::newRow("two files, larger than 64 KiB")
        << false << ut5.replace("99,0", "17,0") + QByteArray(64 * 1024, ' ');
}

// Told as File Open tells it, no exchange with the module, nothing shown or changed.
void TestCompare::fileThatDoesNotRead()
{
    QFETCH(bool, module);
    QFETCH(QByteArray, content);
    auto sim = connectTo(QStringLiteral("VQ7_UT5"));
    frmMain &main = Forms::get<frmMain>();
    const QString bad = path(QStringLiteral("bad.vq7"));
    if (!content.isEmpty())
        QVERIFY(writeAll(bad, content));
    const QString good = path(QStringLiteral("good.vq7"));
    QVERIFY(writeAll(good, *FormatConfigFile(CaptureConfig())));
    const ConfigSnapshot before = CaptureConfig();
    const QStringList shown = shownTexts();

    // What Open says of the file.
    MsgRecorder openBoxes;
    {
        ModalAnswerer answers;
        answerFile(answers, bad);
        main.mnuFileOpen->trigger();
    }
    QCOMPARE(openBoxes.count(), 1);
    QVERIFY2(openBoxes.boxes().first().prompt.startsWith(QDir::toNativeSeparators(bad)),
             qPrintable(openBoxes.boxes().first().prompt));
    QCOMPARE(CaptureConfig(), before);
    sim->clearTranscript();

    MsgRecorder boxes;
    ModalAnswerer answers;
    if (module) {
        answerFile(answers, bad);
        CompareCommandsOf(main)->mnuFileCompare->trigger();
    } else {
        answerFile(answers, good);
        answerFile(answers, bad);
        CompareCommandsOf(main)->mnuFileCompareFiles->trigger();
    }
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().first().prompt, openBoxes.boxes().first().prompt);
    QCOMPARE(boxes.boxes().first().title, openBoxes.boxes().first().title);
    QCOMPARE(boxes.boxes().first().icon, MsgIcon::Critical);
    QVERIFY(CommandsOf(*sim).isEmpty());
    QVERIFY(!frmCompare::IfOpen());
    QCOMPARE(CaptureConfig(), before);
    QCOMPARE(shownTexts(), shown);
}

void TestCompare::compareTwoFilesCopyAndSave()
{
    frmMain &main = Forms::get<frmMain>();
    ConfigSnapshot a = baseConfig(KindUt8);
    ConfigSnapshot b = a;
    b.alarm = 1;
    b.lineNoise = 1;
    const QString first = path(QStringLiteral("line-a.vq7"));
    const QString second = path(QStringLiteral("line-b.vq7"));
    QVERIFY(writeAll(first, *FormatConfigFile(a)));
    QVERIFY(writeAll(second, *FormatConfigFile(b)));
    main.mnuModelModel(1)->trigger(); // a UT5 on view, offline
    const ConfigSnapshot before = CaptureConfig();

    MsgRecorder boxes;
    {
        ModalAnswerer answers;
        QString firstTitle, secondTitle;
        answerFile(answers, first, &firstTitle);
        answerFile(answers, second, &secondTitle);
        CompareCommandsOf(main)->mnuFileCompareFiles->trigger();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
        QCOMPARE(firstTitle, QStringLiteral("First File to Compare"));
        QCOMPARE(secondTitle, QStringLiteral("Second File to Compare"));
    }
    QVERIFY(boxes.boxes().isEmpty());
    frmCompare *window = frmCompare::IfOpen();
    QVERIFY(window);
    QCOMPARE(windowHeads(*window), (QStringList{"Ch.", "Setting", "line-a.vq7", "line-b.vq7"}));
    QCOMPARE(windowRows(*window),
             (QList<QStringList>{{"", "Alarm Output", "OFF", "ON"},
                                 {"", "Line Noise Filter", "50/60Hz", "50Hz"}}));
    QCOMPARE(window->lblSummary->text(),
             QStringLiteral("Settings that differ: 2. Settings that are equal: 23."));
    QVERIFY(window->lblNotCompared->isHidden());
    QCOMPARE(CaptureConfig(), before);

    // Copy: the two sides, the summary and the table.
    window->cmdCopy->click();
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, window->Text());
    QVERIFY(copied.startsWith(QStringLiteral("A: File ") + QDir::toNativeSeparators(first) +
                              QStringLiteral("\nB: File ") + QDir::toNativeSeparators(second) +
                              QStringLiteral("\nSettings that differ: 2.")));
    QVERIFY(copied.endsWith(QStringLiteral("\tLine Noise Filter\t50/60Hz\t50Hz\n")));

    // Save as CSV through its dialog, over an existing file.
    const QString csv = path(QStringLiteral("diff.csv"));
    QVERIFY(writeAll(csv, "old"));
    {
        ModalAnswerer answers;
        answerFile(answers, csv);
        window->cmdSaveCsv->click();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    }
    QCOMPARE(readAll(csv),
             ComparisonCsv(CompareConfigs(a, b, UiLanguage::English), "line-a.vq7", "line-b.vq7"));
    // A folder that cannot be written: told, nothing left behind.
    QString error;
    QVERIFY(!window->SaveCsvTo(path(QStringLiteral("no-such-folder/diff.csv")), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(boxes.boxes().isEmpty());

    // Escape closes the window; the next comparison shows it again.
    window->show();
    QTest::keyClick(window->grdDiff, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

// Save as CSV waits for its file dialog, which would hold the monitoring loop's wait for a reply:
// the window stays open while monitoring runs, but its Save is away then.
void TestCompare::saveIsAwayWhileMonitoring()
{
    frmCompare &window = frmCompare::Show(ConfigComparison{}, CompareSide{}, CompareSide{});
    QVERIFY(window.cmdSaveCsv->isEnabled());
    NotifyMonitor(MonitorEvent::Started);
    QVERIFY(!window.cmdSaveCsv->isEnabled());
    NotifyMonitor(MonitorEvent::SweepDone);
    QVERIFY(!window.cmdSaveCsv->isEnabled());
    NotifyMonitor(MonitorEvent::Ended);
    QVERIFY(window.cmdSaveCsv->isEnabled());
    QVERIFY(window.cmdCopy->isEnabled());
}

QTEST_MAIN(TestCompare)
#include "tst_compare.moc"
