// Connecting to a module of every kind, and what is left when a connect fails: against the
// simulated module, through the real windows, answering the port dialog through the test seam.

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/DisplayRules.h"
#include "model/Catalogue.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "panels/Lamp.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Queues the answer to the next modal frmCommPort: OK is clicked, which accepts whatever port the
// dialog already holds.
void answerPortDialog(ModalAnswerer &answers)
{
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
}

// Index is the kind number, 1 to 6; index 0 gives an empty text. This is the code that lblData(0)
// shows once a connect succeeds.
QString kindCode(int kind)
{
    static const char *codes[] = {"", "UT5", "K6", "E4", "F9", "L7", "UT8"};
    return QString::fromLatin1(codes[kind]);
}

// Two digits, padded with a zero: 5 gives "05", 25 gives "25".
QString nn(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The commands of one read: the item select, then the data request with its channel field
// (none for channel 0).
QStringList read(int item, int channel)
{
    // For example, read(25, 3) gives {"I25", "D03"} and read(16, 0) gives {"I16", "D"}.
    return {QStringLiteral("I") + nn(item),
            channel == 0 ? QStringLiteral("D") : QStringLiteral("D") + nn(channel)};
}

// What a connect reads of a kind after its identity: the per-channel items for every channel in
// turn, then the module-level reads as (item, channel field).
struct KindReads
{
    // Kind number, the same number that G.curKind() returns.
    int kind;
    // Channel count: the per-channel items are read for channels 1 through this number.
    int channels;
    // Items read for each channel in turn, in this order, within that channel.
    QList<int> perChannel;
    // Read after every channel is done; a channel field of 0 sends a bare "D".
    QList<std::pair<int, int>> moduleLevel;
};

// For example, K6 reads I05 with D01 through D08, then I06 D01, I20 D01 and I16 D. E4 and F9 have
// no module-level reads.
const KindReads ConnectReads[] = {
    {1, 16, {5, 25}, {{6, 1}, {20, 1}, {16, 0}}},                 // UT5
    {2, 8, {5}, {{6, 1}, {20, 1}, {16, 0}}},                      // K6
    {3, 32, {7}, {}},                                             // E4
    {4, 32, {6}, {}},                                             // F9
    {5, 8, {6, 7, 8, 9, 13}, {}},                                 // L7
    {6, 8, {5, 25}, {{6, 1}, {7, 1}, {20, 0}, {15, 0}, {16, 0}}}, // UT8
};

// Every command of a successful connect to a module of the kind, in order.
QStringList connectCommands(int kind)
{
    // The link check G01 always comes first, before any identity read.
    QStringList commands{QStringLiteral("G01")};
    // Items 90 to 94 are the identity rows 1 to 5, read without a channel field; connectsEveryKind
    // compares them with identityText(89 + row).
    for (int item = 90; item <= 94; ++item)
        commands << read(item, 0);
    // Only kinds 1, 2 and 5 read item 95, which matches the calibrationRow column of
    // connectsEveryKind.
    if (kind == 1 || kind == 2 || kind == 5)
        commands << read(95, 0); // the calibration date
    // Only kind 6 reads the option code, and that read carries the explicit channel field 00.
    if (kind == 6)
        commands << QStringLiteral("I02") << QStringLiteral("D00"); // the option code
    for (const KindReads &reads : ConnectReads) {
        if (reads.kind != kind)
            continue;
        // Channel-major order: for UT5 this gives I05 D01, I25 D01, I05 D02, I25 D02, and so on.
        // That makes 64 commands for 16 channels, and 83 for the whole UT5 connect.
        for (int ch = 1; ch <= reads.channels; ++ch) {
            for (int item : reads.perChannel)
                commands << read(item, ch);
        }
        // The module-level reads follow only after every channel has been read.
        for (const auto &[item, channel] : reads.moduleLevel)
            commands << read(item, channel);
    }
    return commands;
}

} // namespace

class TestConnecting : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetProgramState(); }

    void connectsEveryKind_data();
    void connectsEveryKind();
    void connectCommandsInOrder_data();
    void connectCommandsInOrder();
    void analogConfigurationIsStoredAndShown();
    void ut8OptionCode_data();
    void ut8OptionCode();
    void countPresetButton_data();
    void countPresetButton();
    void e4OutputButtonsEndDisabled();
    void counterConfiguration();
    void modelNameMatching_data();
    void modelNameMatching();
    void failedConnectPutsCommandsBack_data();
    void failedConnectPutsCommandsBack();
    void noticeWhileConnecting();
    void failingConfigurationReadKeepsWhatWasRead();
    void failedOptionReadShowsNoPanel();
    void disconnectKeepsPanelAndModel();

private:
    // Connects the main window to the module; returns the boxes shown.
    QList<MsgRecord> connect(frmMain &main);
};

// The dialog answer and the box recorder must both exist before trigger, because the port dialog
// and any message box open and close inside that call.
QList<MsgRecord> TestConnecting::connect(frmMain &main)
{
    ModalAnswerer answers;
    answerPortDialog(answers);
    MsgRecorder boxes;
    main.mnuConnConn->trigger();
    // QVERIFY2 returns from the function it sits in, which is not allowed in a function that
    // returns a value; the void lambda catches that return and leaves the failure on record.
    [&] { QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join('\n'))); }();
    return boxes.boxes();
}

void TestConnecting::connectsEveryKind_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("calibrationRow");

    // Catalogue is indexed from 0, so model i is entry i - 1; each model gets a row named after
    // it.
    for (int i = 1; i <= ModelCount; ++i) {
        const QString name = QString::fromLatin1(Catalogue[std::size_t(i - 1)].name);
        const int kind = Catalogue[std::size_t(i - 1)].kind;
        QTest::newRow(qPrintable(name)) << name << kind << (kind == 1 || kind == 2 || kind == 5);
    }
}

void TestConnecting::connectsEveryKind()
{
    QFETCH(QString, model);
    QFETCH(int, kind);
    QFETCH(bool, calibrationRow);

    auto module = InstallSimModule(model);
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    // Row 6 is filled in beforehand so the test can tell apart a connect that clears the row from
    // one that leaves it alone.
    main.lblTitle(6)->setText(QStringLiteral("left over"));
    main.lblData(6)->setText(QStringLiteral("left over"));

    const auto boxes = connect(main);
    // The ternary avoids calling first() on an empty list; the failure shows the prompt of the
    // first box.
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.isEmpty() ? QString() : boxes.first().prompt));

    QVERIFY(G.LinkUp);
    QCOMPARE(G.curKind(), kind);
    QCOMPARE(main.lblData(0)->text(), kindCode(kind));
    const char *captions[] = {"", "Model Name", "Hardware Version", "Firmware Version",
                              "Serial Number", "Manufacture Date", "Calibration Date"};
    // Rows 1 to 5 take their captions from the list above and their data from identity items 90 to
    // 94.
    for (int row = 1; row <= 5; ++row) {
        QCOMPARE(main.lblTitle(row)->text(), QString::fromLatin1(captions[row]));
        QCOMPARE(main.lblData(row)->text(), module->identityText(int16_t(89 + row)));
    }
    QCOMPARE(main.lblData(1)->text(), model);
    if (calibrationRow) {
        QCOMPARE(main.lblTitle(6)->text(), QStringLiteral("Calibration Date"));
        QCOMPARE(main.lblData(6)->text(), module->identityText(95));
    } else if (kind == 6) {
        QCOMPARE(main.lblData(6)->text(), QStringLiteral("left over")); // left as it was
    } else {
        QVERIFY(main.lblTitle(6)->text().isEmpty());
        QVERIFY(main.lblData(6)->text().isEmpty());
    }

    // The panel of the kind is the one on view.
    QWidget *shown = nullptr;
    // The last loaded form other than the main window that is not hidden counts as the panel on
    // view.
    for (QWidget *w : Forms::loaded()) {
        if (w != &main && !w->isHidden())
            shown = w;
    }
    QVERIFY(shown);
    // Expected names: kind 6 gives "frmUt8", kind 1 gives "frmUt5", and any other kind gives "frm"
    // plus its code, so kind 2 gives "frmK6".
    QCOMPARE(shown->objectName(), QStringLiteral("frm") + (kind == 6 ? QStringLiteral("Ut8")
                                                            : kind == 1 ? QStringLiteral("Ut5")
                                                                        : kindCode(kind)));

    // Connected command states.
    QVERIFY(main.mnuConnDisConn->isEnabled());
    QVERIFY(!main.mnuConnConn->isEnabled());
    QVERIFY(!main.mnuModel->isEnabled());
    QVERIFY(main.mnuMonitor->isEnabled());
    QVERIFY(!main.mnuMonitorStop->isEnabled());
    QVERIFY(main.button(QStringLiteral("MonitorStart"))->isEnabled());
    QVERIFY(main.button(QStringLiteral("ConfigUpload"))->isEnabled());
    QCOMPARE(main.mnuConfigCJM->isEnabled(), kind == 1);
    QCOMPARE(main.mnuConfigCount->isEnabled(), kind == 5);
    QCOMPARE(main.mnuAlarm->isEnabled(), kind == 6);
    // VQ4_UT5 is the one model whose ModBus menu stays disabled.
    QCOMPARE(main.mnuConfigModBus->isEnabled(), model != QLatin1String("VQ4_UT5"));
    // The connect never reads live values.
    QVERIFY(!module->commandsText().contains(QLatin1String("I03")));
}

void TestConnecting::connectCommandsInOrder_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("expected");

    // Variant models share the kind of their base, so VQ7_E4W2 expects the same transcript as
    // VQ7_E4.
    const std::pair<const char *, int> models[] = {
        {"VQ7_UT5", 1},  {"VQ2_UT5", 1}, {"VQ4_UT5", 1},  {"VQ7_K6", 2}, {"VQ7_E4", 3},
        {"VQ7_E4W2", 3}, {"VQ7_F9", 4},  {"VQ7_F9W2", 4}, {"VQ7_L7", 5}, {"VQ7S_UT8", 6},
    };
    for (const auto &[model, kind] : models)
        QTest::newRow(model) << QString::fromLatin1(model) << connectCommands(kind);
}

// The whole wire transcript of a connect, so that a missing, doubled or reordered read shows.
void TestConnecting::connectCommandsInOrder()
{
    QFETCH(QString, model);
    QFETCH(QStringList, expected);
    auto module = InstallSimModule(model);
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    const auto boxes = connect(main);
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.isEmpty() ? QString() : boxes.first().prompt));
    // Compared as a whole list, so the check fails on an extra, missing or reordered command as
    // well as on a wrong value.
    QCOMPARE(CommandsOf(*module), expected);
}

void TestConnecting::analogConfigurationIsStoredAndShown()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    // setTypeCode reports whether the module accepted the code, so the setup is verified before
    // the connect relies on it.
    QVERIFY(module->setTypeCode(3, 20));
    QVERIFY(module->setTypeCode(4, 5));
    module->setCjcSwitch(3, 1);
    module->setBurnout(2);
    module->setFilterText(QStringLiteral("2.50"));
    module->setDiscreteInput(1, 1);
    module->setInputsChanging(false);

    frmMain &main = Forms::get<frmMain>();
    QVERIFY(connect(main).isEmpty());
    frmUt5 &panel = Forms::get<frmUt5>();
    // Type code 20 is stored as group 1, sub 4, and shown as VoltTcNames[11]; code 5 on channel 4
    // is shown as VoltTcNames[5].
    QCOMPARE(G.ChTypeCode[3], int16_t(20));
    QCOMPARE(G.ChGroup[3], int16_t(1));
    QCOMPARE(G.ChSub[3], int16_t(4));
    QCOMPARE(panel.lblType(3)->text(), G.VoltTcNames[11]);
    QCOMPARE(panel.lblType(4)->text(), G.VoltTcNames[5]);
    QCOMPARE(G.ChCjcSw[3], int16_t(1));
    QCOMPARE(panel.lblCjmSw(3)->text(), QStringLiteral("ON"));
    QVERIFY(panel.lblCjmSw(4)->text().isEmpty()); // a voltage range has no switch
    QCOMPARE(G.BurnoutType, int16_t(2));
    QCOMPARE(panel.lblBurnout->text(), G.BurnoutNames[2]);
    QCOMPARE(G.FilterConst, QStringLiteral("2.50"));
    // The filter constant keeps the module's own text, "2.50", rather than being reformatted.
    QCOMPARE(panel.lblFilter->text(), QStringLiteral("2.50")); // the module's own text
    QCOMPARE(panel.lblDiscInput->text(), QStringLiteral("ON"));
    // A discrete input that is ON is shown in red.
    QCOMPARE(panel.lblDiscInput->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // Live columns and lamps wait for monitoring.
    QVERIFY(panel.lblReal(1)->text().isEmpty());
    QCOMPARE(panel.shpOut(1)->fillColor(), NeutralLampColour());
}

void TestConnecting::ut8OptionCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("settingsBefore");
    QTest::addColumn<bool>("addressBefore");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("address");
    // Code 48 sets both options, 16 the settings option only, 32 the address option only, and 0
    // neither; 17 leaves both as they were, so it is tried from both starting states.
    QTest::newRow("48") << 48 << false << false << true << true;
    QTest::newRow("16") << 16 << false << true << true << false;
    QTest::newRow("32") << 32 << true << false << false << true;
    QTest::newRow("0") << 0 << true << true << false << false;
    QTest::newRow("17 leaves both (off)") << 17 << false << false << false << false;
    QTest::newRow("17 leaves both (on)") << 17 << true << true << true << true;
}

void TestConnecting::ut8OptionCode()
{
    QFETCH(int, code);
    auto module = InstallSimModule(QStringLiteral("VQ7S_UT8"));
    module->setDeterministic(true);
    module->setOptionCode(code);
    frmMain &main = Forms::get<frmMain>();
    QFETCH(bool, settingsBefore);
    QFETCH(bool, addressBefore);
    // The options are set before the connect so that the rows can show which codes overwrite them
    // and which codes leave them alone.
    G.Ut8SettingsOption = settingsBefore;
    G.Ut8AddressOption = addressBefore;

    QVERIFY(connect(main).isEmpty());
    // QTEST compares the value with the current row's column of that name.
    QTEST(G.Ut8SettingsOption, "settings");
    QTEST(G.Ut8AddressOption, "address");
    QVERIFY(!G.ForceChannelField);
    // The option read carries the channel field 00; the other module-level reads carry none.
    QVERIFY(module->commandsText().contains(QLatin1String("I02 D00")));
    // Item 16 must go out with no channel field: the bare "D" is followed by a space, or it ends
    // the transcript.
    QVERIFY(module->commandsText().contains(QLatin1String("I16 D ")) ||
            module->commandsText().endsWith(QLatin1String("I16 D")));
    // The Burnout and Line Noise menus follow the settings option.
    QCOMPARE(main.mnuConfigBurnout->isEnabled(), G.Ut8SettingsOption);
    QCOMPARE(main.mnuConfigLineNoise->isEnabled(), G.Ut8SettingsOption);
}

void TestConnecting::countPresetButton_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("offered");
    // A W2 model offers the count preset whatever its firmware. Otherwise the version number must
    // be 3.00 or more, with or without a leading V, and a version with no number offers nothing.
    QTest::newRow("W2, old firmware") << "VQ7_F9W2" << "V1.00" << true;
    QTest::newRow("V3.00") << "VQ7_F9" << "V3.00" << true;
    QTest::newRow("V2.99") << "VQ7_F9" << "V2.99" << false;
    QTest::newRow("3.5 without V") << "VQ7_F9" << "3.5" << true;
    QTest::newRow("no number") << "VQ7_F9" << "V" << false;
}

void TestConnecting::countPresetButton()
{
    QFETCH(QString, model);
    QFETCH(QString, firmware);
    QFETCH(bool, offered);
    auto module = InstallSimModule(model);
    module->setDeterministic(true);
    module->setFirmware(firmware);
    frmMain &main = Forms::get<frmMain>();
    QVERIFY(connect(main).isEmpty());
    QCOMPARE(!Forms::get<frmF9>().cmdCntPre->isHidden(), offered);
}

void TestConnecting::e4OutputButtonsEndDisabled()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_E4"));
    module->setDeterministic(true);
    module->setOutput(5, 1);
    frmMain &main = Forms::get<frmMain>();
    frmE4 &panel = Forms::get<frmE4>();
    // Every output button is enabled first, so the test can only pass if the connect itself
    // disables them.
    for (int p = 1; p <= 32; ++p)
        panel.cmdOut(p)->setEnabled(true);
    QVERIFY(connect(main).isEmpty());
    for (int p = 1; p <= 32; ++p)
        QVERIFY(!panel.cmdOut(p)->isEnabled());
    QCOMPARE(panel.Label1(5)->text(), QStringLiteral("ON"));
    // An output that is OFF is shown in green, (0, 128, 0).
    QCOMPARE(panel.Label1(6)->text(), QStringLiteral("OFF"));
    QCOMPARE(panel.Label1(6)->palette().color(QPalette::WindowText), QColor(0, 128, 0));
}

void TestConnecting::counterConfiguration()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_L7"));
    module->setDeterministic(true);
    module->setOutput(2, 1);
    module->setPreset(2, 1500);
    frmMain &main = Forms::get<frmMain>();
    QVERIFY(connect(main).isEmpty());
    frmL7 &panel = Forms::get<frmL7>();
    QCOMPARE(G.ChDoMode[2], int16_t(1));
    QCOMPARE(panel.lblDO(2)->text(), QStringLiteral("ON"));
    // The preset is stored as text, exactly as the module reports it.
    QCOMPARE(G.ChPreset[2], QStringLiteral("1500"));
    QCOMPARE(panel.lblPreset(2)->text(), QStringLiteral("1500"));
    QVERIFY(!panel.lbl32bit(1)->text().isEmpty());
    QVERIFY(!panel.lblRate(1)->text().isEmpty());
    // Adjustment stays disabled after a connect to an L7.
    QVERIFY(!main.mnuAdjustment->isEnabled());
}

void TestConnecting::modelNameMatching_data()
{
    QTest::addColumn<QString>("modelText");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact") << "VQ7_K6" << true;
    // The reported model name is trimmed before it is matched, but the match is case-sensitive, as
    // the next row shows.
    QTest::newRow("blanks around (the payload is trimmed)") << "  VQ7_K6 " << true;
    QTest::newRow("lower case") << "vq7_k6" << false;
    QTest::newRow("unknown model") << "VQ9_K6" << false;
}

void TestConnecting::modelNameMatching()
{
    QFETCH(QString, modelText);
    QFETCH(bool, matches);
    auto module = InstallSimModule(QStringLiteral("VQ7_K6"));
    module->setDeterministic(true);
    module->setModelText(modelText);
    frmMain &main = Forms::get<frmMain>();

    const auto boxes = connect(main);
    if (matches) {
        QVERIFY(boxes.isEmpty());
        QCOMPARE(G.curKind(), 2);
        return;
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].prompt.startsWith(QStringLiteral("Upload Incomplete\n\n")));
    QCOMPARE(boxes[0].title, QStringLiteral("Monitoring"));
    QCOMPARE(boxes[0].icon, MsgIcon::Critical);
    QVERIFY(!G.CurModelKind.has_value());
    // Identity rows already read stay on view after the refusal: row 5 still holds item 94.
    QVERIFY(main.lblData(0)->text().isEmpty()); // no panel shown
    QCOMPARE(main.lblData(5)->text(), module->identityText(94));
    // No module of a known model: not connected, Connect is offered again.
    QVERIFY(!main.mnuConnDisConn->isEnabled());
    QVERIFY(main.mnuConnConn->isEnabled());
}

void TestConnecting::failedConnectPutsCommandsBack_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("offlineFirst"); // the UT5 model chosen offline before the Connect
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon"); // MsgIcon
    QTest::addColumn<QString>("prompt"); // the box's text, from its start; COM1 stands for the port

    // The start of the box shown when nothing answers the link check; the shown prompt only has to
    // begin with it.
    const QString noAnswer = QStringLiteral("Communication failed\n\nNo module answered on COM1");
    // The %1 slot takes the name of the item whose read failed.
    const QString unread = QStringLiteral("Upload Incomplete\n\nThe module on COM1 answered, but its %1 could not be read.");
    // The icon is stored as an int, which spares MsgIcon from needing a meta-type registration of
    // its own.
    const auto row = [](const char *name, const char *model, const char *fault, bool offline,
                        const char *title, MsgIcon icon, const QString &prompt) {
        QTest::newRow(name) << QString::fromLatin1(model) << QString::fromLatin1(fault) << offline
                            << QString::fromLatin1(title) << int(icon) << prompt;
    };
    // This row's expected prompt is not used: the noport case compares the box with the serial
    // port's own error text instead.
    row("port does not open", "VQ7_UT5", "noport", false, "Communication", MsgIcon::Exclamation,
        "COM1");
    row("port dialog closed", "VQ7_UT5", "nochoice", false, "Communication",
        MsgIcon::Exclamation, "No communication port was chosen.");
    row("silent module", "VQ7_UT5", "silence", false, "Communication", MsgIcon::Exclamation,
        noAnswer);
    row("link check garbled", "VQ7_UT5", "garble G01", false, "Communication",
        MsgIcon::Exclamation, noAnswer);
    row("identity read silent", "VQ7_UT5", "silence 91", false, "Monitoring", MsgIcon::Critical,
        unread.arg("Hardware Version"));
    row("identity read garbled", "VQ7_UT5", "garble 92", false, "Monitoring", MsgIcon::Critical,
        unread.arg("Firmware Version"));
    // A refused model-name read is reported as a model called "illegal OPE", not as an unread
    // item.
    row("model name read refused", "VQ7_UT5", "refuse 90", false, "Monitoring",
        MsgIcon::Critical,
        "Upload Incomplete\n\nThe module on COM1 calls itself \"illegal OPE\", which is not a "
        "model this program knows.");
    row("calibration date silent", "VQ7_K6", "silence 95", false, "Monitoring",
        MsgIcon::Critical, unread.arg("Calibration Date"));
    row("model not in catalogue", "VQ7_K6", "model VQ9_K6", false, "Monitoring",
        MsgIcon::Critical,
        "Upload Incomplete\n\nThe module on COM1 calls itself \"VQ9_K6\", which is not a model "
        "this program knows.");
    // Only the option read carries D00, so silencing D00 hits that read and nothing else.
    row("UT8 option read silent", "VQ7S_UT8", "silence D00", false, "Monitoring",
        MsgIcon::Critical, unread.arg("option code"));
    row("offline UT5, silent module", "VQ7_UT5", "silence", true, "Communication",
        MsgIcon::Exclamation, noAnswer);
    row("offline UT5, UT8 option read silent", "VQ7S_UT8", "silence D00", true, "Monitoring",
        MsgIcon::Critical, unread.arg("option code"));
}

// A Connect that reaches no module puts every menu entry and toolbar button back as it was before
// Connect was chosen, and says why in one box: no "No Model" after it, no Start, Upload, Download
// or Adjustment over nothing. The link is left down.
void TestConnecting::failedConnectPutsCommandsBack()
{
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(bool, offlineFirst);
    auto module = InstallSimModule(model);
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(150);
    if (offlineFirst)
        main.mnuModelModel(1)->trigger();
    // Menu and button states and the model kind are recorded before Connect, so they can be
    // compared once it fails.
    const QStringList before = CommandStatesOf(main);
    const auto kindBefore = G.CurModelKind;

    // The first word names the fault and the second, if there is one, is its target: "silence 91"
    // silences item 91, "silence D00" silences that command, and a lone "silence" silences
    // everything. value(1) gives an empty string when there is no second word.
    const QStringList words = fault.split(QLatin1Char(' '));
    const QByteArray arg = words.value(1).toLatin1();
    if (words[0] == QLatin1String("noport"))
        module->setCablePort(2); // wired to COM2; COM1 is chosen and does not open
    else if (words[0] == QLatin1String("silence") && arg.isEmpty())
        module->addFault(SimFault::silence());
    else if (words[0] == QLatin1String("silence") && arg.startsWith('D'))
        module->addFault(SimFault::silence().onCommand(arg));
    else if (words[0] == QLatin1String("silence"))
        module->addFault(SimFault::silence().onItem(arg.toInt()));
    else if (words[0] == QLatin1String("garble") && arg.startsWith('G'))
        module->addFault(SimFault::garble().onCommand(arg));
    else if (words[0] == QLatin1String("garble"))
        module->addFault(SimFault::garble().onItem(arg.toInt()));
    else if (words[0] == QLatin1String("refuse"))
        module->addFault(SimFault::refuse().onItem(arg.toInt()));
    else if (words[0] == QLatin1String("model"))
        module->setModelText(QString::fromLatin1(arg));

    ModalAnswerer answers;
    if (words[0] == QLatin1String("nochoice"))
        answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.close(); });
    else
        answerPortDialog(answers);
    MsgRecorder boxes;
    main.mnuConnConn->trigger();
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join('\n')));

    // Exactly one box, so a failed connect must not add a second box after its own.
    QCOMPARE(boxes.prompts().size(), 1);
    const MsgRecord box = boxes.boxes().first();
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(QString, prompt);
    QCOMPARE(box.title, title);
    QCOMPARE(int(box.icon), icon);
    // The port's label stands where COM1 is; the rest is word for word.
    QString shown = box.prompt;
    // Drops a label in parentheses after the port name, so "COM1 (USB Serial)" is compared as
    // "COM1".
    shown.replace(QRegularExpression(QStringLiteral("COM1 \\([^)]*\\)")), QStringLiteral("COM1"));
    if (words[0] == QLatin1String("noport"))
        QCOMPARE(box.prompt, main.MSComm1().errorString());
    else
        QVERIFY2(shown.startsWith(prompt), qPrintable(shown));

    // Every menu entry and button must be back exactly as it was before Connect, including after
    // an offline model choice.
    QCOMPARE(CommandStatesOf(main), before);
    QVERIFY(!G.LinkUp);
    QCOMPARE(G.CurModelKind, kindBefore);
    if (box.title == QLatin1String("Monitoring"))
        QVERIFY(!main.MSComm1().isOpen()); // the module answered: the link is taken down again
}

// A module that does not answer keeps Connect busy for three tries before its box: the status
// strip says meanwhile that Connect is at work, and is clear again afterwards.
void TestConnecting::noticeWhileConnecting()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    module->addFault(SimFault::silence());
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(150);
    QStringList seen;
    QTimer poll;
    // Records each distinct, non-empty notice while the connect runs. This relies on the timer
    // firing while trigger is still inside the connect.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!main.lblNotice->text().isEmpty() && !seen.contains(main.lblNotice->text()))
            seen << main.lblNotice->text();
    });
    poll.start(20);
    ModalAnswerer answers;
    answerPortDialog(answers);
    MsgRecorder boxes;
    main.mnuConnConn->trigger();
    poll.stop();

    QCOMPARE(boxes.prompts().size(), 1);
    // A single notice, with no text that changes between tries.
    QCOMPARE(seen, QStringList{QStringLiteral("Connecting to the module...")});
    QCOMPARE(main.lblNotice->text(), QString());
}

void TestConnecting::failingConfigurationReadKeepsWhatWasRead()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    // Channels 1 and 2 get codes 17 and 18, so there is something to compare with after the
    // failure.
    QVERIFY(module->setTypeCode(1, 17));
    QVERIFY(module->setTypeCode(2, 18));
    // Channel 2's switch read goes unanswered.
    module->addFault(SimFault::silence().onCommand("D02").onItem(25));
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(150);
    const auto boxes = connect(main);
    // The failed read raises a "Timeout" box and then an "Upload Incomplete" box.
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].prompt, QStringLiteral("Timeout"));
    QCOMPARE(boxes[1].prompt, QStringLiteral("Upload Incomplete"));
    QCOMPARE(boxes[1].title, QStringLiteral("Monitoring"));
    frmUt5 &panel = Forms::get<frmUt5>();
    // Channel 2's type came before the failed read and is kept. Channel 3 was never read, so its
    // code stays 0 and its label stays blank.
    QCOMPARE(G.ChTypeCode[2], int16_t(18));
    QCOMPARE(panel.lblType(2)->text(), G.VoltTcNames[9]);
    QCOMPARE(G.ChTypeCode[3], int16_t(0));
    QVERIFY(panel.lblType(3)->text().isEmpty());
    QCOMPARE(main.lblData(0)->text(), QStringLiteral("UT5"));
    // The link stays up after a partial read: Disconnect remains enabled.
    QVERIFY(main.mnuConnDisConn->isEnabled());
}

void TestConnecting::failedOptionReadShowsNoPanel()
{
    auto module = InstallSimModule(QStringLiteral("VQ7S_UT8"));
    module->setDeterministic(true);
    module->addFault(SimFault::silence().onCommand("D00"));
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(150);
    G.Ut8SettingsOption = true;
    const auto boxes = connect(main);
    // Only the last box is checked; its prompt must begin with the partial-read text.
    QVERIFY(boxes.last().prompt.startsWith(QStringLiteral("Upload Incomplete")));
    QVERIFY(!G.CurModelKind.has_value()); // as before the Connect
    QVERIFY(G.Ut8SettingsOption); // unchanged
    QVERIFY(!G.ForceChannelField);
    // No UT8 panel is even loaded: ifLoaded gives nothing.
    QVERIFY(!Forms::ifLoaded<frmUt8>());
    QVERIFY(main.lblData(0)->text().isEmpty());
}

void TestConnecting::disconnectKeepsPanelAndModel()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_K6"));
    module->setDeterministic(true);
    // Code 64 on channel 1 is shown on the K6 panel as RtdResNames[6].
    QVERIFY(module->setTypeCode(1, 64));
    frmMain &main = Forms::get<frmMain>();
    QVERIFY(connect(main).isEmpty());
    // Disconnect takes the link down and closes the port, but keeps the read configuration and the
    // panel on view. It clears identity row 1, enables Connect and Model again, and disables
    // monitoring.
    main.mnuConnDisConn->trigger();
    QVERIFY(!G.LinkUp);
    QVERIFY(!main.MSComm1().isOpen());
    QCOMPARE(G.ChTypeCode[1], int16_t(64));
    QCOMPARE(Forms::get<frmK6>().lblType(1)->text(), G.RtdResNames[6]);
    QVERIFY(!Forms::get<frmK6>().isHidden());
    QVERIFY(main.mnuConnConn->isEnabled());
    QVERIFY(main.mnuModel->isEnabled());
    QVERIFY(!main.mnuMonitor->isEnabled());
    QVERIFY(!main.button(QStringLiteral("MonitorStart"))->isEnabled());
    QVERIFY(main.lblData(1)->text().isEmpty());

    // And connect again.
    QVERIFY(connect(main).isEmpty());
    QVERIFY(G.LinkUp);
    QCOMPARE(main.lblData(1)->text(), QStringLiteral("VQ7_K6"));
}

// Runs the tests under a full QApplication, since the windows and dialogs are widgets.
QTEST_MAIN(TestConnecting)
#include "tst_connecting.moc"
