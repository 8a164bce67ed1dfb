// The one-setting editors opened from the Configuration and Alarm menus: burnout, filter time
// constant, line noise filter and alarm output. What each shows at opening, what a choice changes
// in the configuration and the panel, and what Download writes to a simulated module.

#include "base/Resources.h"
#include "editors/frmAlarm.h"
#include "editors/frmBurnout.h"
#include "editors/frmLineNoise.h"
#include "editors/frmTimeCon.h"
#include "tests/editors/EditorFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace {

// Sets the index and then emits activated by hand, because setCurrentIndex alone emits only
// currentIndexChanged, and activated is the signal a user's own pick sends. A text not found fails
// the test; QVERIFY2 returns from Pick only, so the caller goes on.
void Pick(QComboBox *list, const QString &text)
{
    const int index = list->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// UT8 is checked first, then K6, and any other model falls to UT5: "VQ7S_UT8" gives KindUt8,
// "VQ7_K6" gives KindK6 and "VQ7_UT5" gives KindUt5.
int KindOf(const QString &model)
{
    return model.contains(QLatin1String("UT8")) ? KindUt8
           : model.contains(QLatin1String("K6")) ? KindK6
                                                 : KindUt5;
}

// A QLabel draws its text in the WindowText role, so this is the colour the alarm caption is seen
// in.
QColor TextColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// Recorded boxes read "title | icon | text", so a row adds a title such as "Cfg. Download" in
// front of this to expect the closing failure box.
const QString Incomplete = QStringLiteral(" | critical | Download Incomplete");

} // namespace

class TestSettingEditors : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls init before every test function and before every data row, so G, the panels and
    // the simulated module never carry over from one row to the next.
    void init() { ResetProgramState(); }

    // Burnout tests: what the editor shows at opening, what a pick changes at once, and what
    // Download writes for each kind.
    void burnoutOpening_data();
    void burnoutOpening();
    void burnoutPick();
    void burnoutDownload_data();
    void burnoutDownload();

    // Filter time constant tests: Exit against the frame's close, a caption left untouched, Return
    // in the entry box, the text rules, and how echoes are compared after a download.
    void filterExit_data();
    void filterExit();
    void filterExitLeavesAnUntouchedText();
    void filterDownloadOfAnUntouchedText();
    void filterReturnPressesNoButton();
    void filterTexts_data();
    void filterTexts();
    void filterDownload_data();
    void filterDownload();

    // Line noise and alarm editors, both of which need a UT8 module.
    void lineNoise_data();
    void lineNoise();
    void alarmOpening_data();
    void alarmOpening();
    void alarmDownload_data();
    void alarmDownload();
    void ut8EditorsOnlyForUt8();

    void offlineDownloadsDisabled();
};

// A moduleBurnout of -1 gives the module Down but empties the panel caption, so the editor's None
// can only have come from the caption.
void TestSettingEditors::burnoutOpening_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("moduleBurnout"); // -1: the panel's caption emptied after connecting
    QTest::addColumn<QString>("shown");
    QTest::newRow("UT5 Up") << "VQ7_UT5" << 1 << "Up";
    QTest::newRow("K6 None") << "VQ7_K6" << 0 << "None";
    QTest::newRow("UT8 Down") << "VQ7S_UT8" << 2 << "Down";
    QTest::newRow("empty caption shows None") << "VQ7_UT5" << -1 << "None";
}

// Opening shows the panel's burnout; showing it changes nothing.
void TestSettingEditors::burnoutOpening()
{
    QFETCH(QString, model);
    QFETCH(int, moduleBurnout);
    QFETCH(QString, shown);
    // InstallSim and Connect are called separately instead of ConnectTo, so the burnout is stored
    // in the module before Connect reads the configuration.
    auto module = InstallSim(model);
    module->setBurnout(moduleBurnout < 0 ? 2 : moduleBurnout);
    Connect(*module);
    QVERIFY(G.LinkUp);
    AnalogPanel &panel = PanelOf(KindOf(model));
    // The caption is emptied only after Connect, because Connect writes it from the module.
    if (moduleBurnout < 0)
        panel.lblBurnout->clear();
    // These snapshots let the end of the test show that only opening the editor changed neither
    // BurnoutType nor the caption.
    const int16_t before = G.BurnoutType;
    const QString captionBefore = panel.lblBurnout->text();

    QStringList entries;
    QString text;
    bool downloadEnabled = false;
    ModalAnswerer answers;
    // The handler reads the list while the window is shown; nothing in it picks or clicks, so any
    // change found afterwards came from opening alone.
    WithWindow<frmBurnout>(answers, [&](frmBurnout &w) {
        for (int i = 0; i < w.cboBurnout->count(); ++i)
            entries << w.cboBurnout->itemText(i);
        text = w.cboBurnout->currentText();
        downloadEnabled = w.cmdDownload->isEnabled();
    });
    Forms::get<frmMain>().mnuConfigBurnout->trigger();

    QCOMPARE(answers.shown(), QStringList{"frmBurnout"});
    // The entry order fixes the indices: None 0, Up 1, Down 2; BurnoutType holds that index.
    QCOMPARE(entries, (QStringList{"None", "Up", "Down"}));
    QCOMPARE(text, shown);
    QVERIFY(downloadEnabled);
    QCOMPARE(G.BurnoutType, before);
    QCOMPARE(panel.lblBurnout->text(), captionBefore);
    QVERIFY(module->transcript().isEmpty());
}

// A pick changes the panel's caption and BurnoutType at once, in the user's language.
void TestSettingEditors::burnoutPick()
{
    SetUiLanguage(UiLanguage::Japanese);
    InitData();
    auto module = ConnectTo(QStringLiteral("VQ7_K6"));
    QVERIFY(G.LinkUp);
    ModalAnswerer answers;
    WithWindow<frmBurnout>(answers, [&](frmBurnout &w) {
        // The Japanese entry at index 2 is picked, so BurnoutType becomes 2, and the caption takes
        // the text in the user's language.
        Pick(w.cboBurnout, QStringLiteral("下方"));
        w.cmdExit->click();
    });
    Forms::get<frmMain>().mnuConfigBurnout->trigger();
    QCOMPARE(PanelOf(KindK6).lblBurnout->text(), QStringLiteral("下方"));
    QCOMPARE(G.BurnoutType, 2);
    // A pick followed by Exit sends nothing; only Download talks to the module.
    QVERIFY(module->transcript().isEmpty());
}

void TestSettingEditors::burnoutDownload_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");

    // Each expected series opens with G01 and then has I20 and D<channel as two digits><value> for
    // every channel: channel 3 with Up (1) gives "D031", and K6 with Down (2) gives "D012" through
    // "D082".
    QStringList sixteen{"G01"};
    for (int ch = 1; ch <= 16; ++ch)
        sixteen << "I20" << QStringLiteral("D%1%2").arg(ch, 2, 10, QLatin1Char('0')).arg(1);
    QStringList eight{"G01"};
    for (int ch = 1; ch <= 8; ++ch)
        eight << "I20" << QStringLiteral("D%1%2").arg(ch, 2, 10, QLatin1Char('0')).arg(2);

    QTest::newRow("UT5 Up: every channel, 011 to 161") << "VQ7_UT5" << "Up" << "" << sixteen << QStringList{};
    // A refusal of D031 stops the series there: channels 4 to 16 are never sent, and the user sees
    // the module's refusal and then the incomplete-download box.
    QTest::newRow("UT5 refusal at channel 3 ends the series") << "VQ7_UT5" << "Up" << "refuse:cmd=D031"
        << QStringList{"G01", "I20", "D011", "I20", "D021", "I20", "D031"}
        << QStringList{"Parameter Write | critical | invalid data D031\r\r\nat item 20", "Cfg. Download" + Incomplete};
    // A single wrong echo on the first channel also ends the series at D010, which is None (0) for
    // channel 1, with only the incomplete box.
    QTest::newRow("UT5 wrong echo on channel 1") << "VQ7_UT5" << "None" << "wrong-echo:item=20,times=1"
        << QStringList{"G01", "I20", "D010"} << QStringList{"Cfg. Download" + Incomplete};
    QTest::newRow("K6 Down: eight channels") << "VQ7_K6" << "Down" << "" << eight << QStringList{};
    // A UT8 takes one burnout for the whole module, written as "D2" with no channel number.
    QTest::newRow("UT8 Down: once, no channel") << "VQ7S_UT8" << "Down" << ""
        << QStringList{"G01", "I20", "D2"} << QStringList{};
    // The burnout echo is compared as text, so a reply of "02" for "2" counts as a failure.
    QTest::newRow("UT8 echo 02 is not 2") << "VQ7S_UT8" << "Down" << "wrong-echo:item=20,text=02"
        << QStringList{"G01", "I20", "D2"} << QStringList{"Cfg. Download" + Incomplete};
}

void TestSettingEditors::burnoutDownload()
{
    QFETCH(QString, model);
    QFETCH(QString, pick);
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    auto module = ConnectTo(model);
    QVERIFY(G.LinkUp);
    // The fault is added after connecting, so the exchanges of Connect itself are not disturbed.
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));

    QString confirmation;
    bool open = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmBurnout>(answers, [&](frmBurnout &w) {
        Pick(w.cboBurnout, pick);
        w.cmdDownload->click();
    }, &open);
    // Confirm answers yes to the confirmation dialog that Download shows first and keeps its text;
    // it is set up before the trigger so it is ready when that dialog opens.
    Confirm(answers, true, &confirmation);
    Forms::get<frmMain>().mnuConfigBurnout->trigger();

    QCOMPARE(confirmation, QStringLiteral("Starting download for Burnout Type."));
    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
    // After a download the editor stays open, whether or not the download succeeded.
    QVERIFY(open);
}

void TestSettingEditors::filterExit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how"); // "exit", or "frame": closed by its frame
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("filterConst");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("open");

    // A decimal comma is kept in the caption as typed, while the configuration stores it with a
    // point.
    QTest::newRow("1,5 kept as 1.5, shown as typed") << "1,5" << "exit" << "1,5" << "1.5" << QStringList{} << false;
    QTest::newRow("closed by the frame: discarded") << "2.5" << "frame" << "1.0" << "1.0" << QStringList{} << false;
    QTest::newRow("refused text closed by the frame: discarded") << "abc" << "frame" << "1.0" << "1.0" << QStringList{} << false;
}

// Exit commits the typed text; the frame discards it.
void TestSettingEditors::filterExit()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, caption);
    QFETCH(QString, filterConst);
    QFETCH(QStringList, boxes);
    QFETCH(bool, open);
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    QVERIFY(G.LinkUp);
    // The simulated module starts with a filter constant of 1.0, which the rows' discarded cases
    // expect to find unchanged.
    QCOMPARE(G.FilterConst, QStringLiteral("1.0"));

    QString shown;
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmTimeCon>(answers, [&](frmTimeCon &w) {
        shown = w.txtFilter->text();
        w.txtFilter->setText(typed);
        if (how == QLatin1String("exit"))
            w.cmdExit->click();
        else
            w.close();
    }, &stillOpen);
    Forms::get<frmMain>().mnuConfigFilter->trigger();

    // The entry box opens with the panel's caption, not with G.FilterConst.
    QCOMPARE(shown, QStringLiteral("1.0")); // the panel's caption
    QCOMPARE(PanelOf(KindUt5).lblFilter->text(), caption);
    QCOMPARE(G.FilterConst, filterConst);
    QCOMPARE(Boxes(recorder), boxes);
    QCOMPARE(stillOpen, open);
    QVERIFY(module->transcript().isEmpty());
}

// A caption the module would not take as it stands (a file's 100 is shown as 100.000, seven
// characters) is not refused when Exit leaves it untouched: nothing is stored, the window closes.
void TestSettingEditors::filterExitLeavesAnUntouchedText()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    QVERIFY(G.LinkUp);
    // The caption and the configuration disagree here on purpose: "100.000" has seven characters,
    // which the text rules refuse, while "100" is accepted.
    PanelOf(KindUt5).lblFilter->setText(QStringLiteral("100.000"));
    G.FilterConst = QStringLiteral("100");
    bool stillOpen = true;
    ModalAnswerer answers;
    MsgRecorder recorder;
    // stillOpen starts true, so the check further down shows the handler's Exit really closed the
    // window.
    WithWindow<frmTimeCon>(answers, [](frmTimeCon &w) { w.cmdExit->click(); }, &stillOpen);
    Forms::get<frmMain>().mnuConfigFilter->trigger();

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(answers.shown(), QStringList{"frmTimeCon"});
    QVERIFY(!stillOpen);
    QCOMPARE(Boxes(recorder), QStringList{});
    QCOMPARE(PanelOf(KindUt5).lblFilter->text(), QStringLiteral("100.000"));
    QCOMPARE(G.FilterConst, QStringLiteral("100"));
    QVERIFY(module->transcript().isEmpty());
}

// Download of that untouched caption writes the configuration's value, which the module takes.
void TestSettingEditors::filterDownloadOfAnUntouchedText()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    QVERIFY(G.LinkUp);
    PanelOf(KindUt5).lblFilter->setText(QStringLiteral("100.000"));
    G.FilterConst = QStringLiteral("100");
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmTimeCon>(answers, [](frmTimeCon &w) {
        w.cmdDownload->click();
        w.cmdExit->click();
    });
    Confirm(answers, true);
    Forms::get<frmMain>().mnuConfigFilter->trigger();

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Boxes(recorder), QStringList{});
    // The value written is G.FilterConst ("100"), not the caption's "100.000", so the module
    // accepts it.
    QCOMPARE(Commands(*module), (QStringList{"G01", "I16", "D100"}));
    QCOMPARE(G.FilterConst, QStringLiteral("100"));
}

// Return in the entry box presses no button: neither Download (nothing written, no confirmation)
// nor Exit (the window stays open, the typed text is not taken).
void TestSettingEditors::filterReturnPressesNoButton()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    QVERIFY(G.LinkUp);
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmTimeCon>(answers, [](frmTimeCon &w) {
        // Focus goes to the entry box so that Return is delivered to it, as a user's key would be,
        // and not to the window.
        w.txtFilter->setFocus();
        w.txtFilter->setText(QStringLiteral("2.5"));
        QTest::keyClick(w.txtFilter, Qt::Key_Return);
    }, &stillOpen);
    Forms::get<frmMain>().mnuConfigFilter->trigger();

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(answers.shown(), QStringList{"frmTimeCon"});
    QVERIFY(stillOpen);
    QCOMPARE(Boxes(recorder), QStringList{});
    QCOMPARE(G.FilterConst, QStringLiteral("1.0"));
    QVERIFY(module->transcript().isEmpty());
}

// The texts mark where the rules fall: digits with at most one decimal point or comma, six
// characters at most, 0 to 100. Thus "99.999" and "100" pass while "1.23456" (seven characters,
// below 100) and "100000" fail. In the box, control and other unprintable characters appear in the
// angle-bracket form the shown column gives, such as a tab as "<09>".
void TestSettingEditors::filterTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");     // the button pressed: "exit" or "download"
    QTest::addColumn<QString>("written"); // what the module gets; empty: refused, nothing stored
    QTest::addColumn<QString>("shown");   // the refused text as the box shows it

    const struct
    {
        const char *name;
        QString typed, written, shown;
    } texts[] = {
        {"whole seconds", "2", "2", ""},
        {"0", "0", "0", ""},
        {"point first", ".5", ".5", ""},
        {"point last", "5.", "5.", ""},
        {"decimal comma", "1,5", "1.5", ""},
        {"100, the largest", "100", "100", ""},
        {"six characters", "99.999", "99.999", ""},
        {"letters", "abc", "", "abc"},
        {"100000, above 100", "100000", "", "100000"},
        {"123456, above 100", "123456", "", "123456"},
        {"seven characters", "1234567", "", "1234567"},
        {"seven characters below 100", "1.23456", "", "1.23456"},
        {"exponent", "1e3", "", "1e3"},
        {"minus sign", "-1", "", "-1"},
        {"plus sign", "+1", "", "+1"},
        {"two points", "1.2.3", "", "1.2.3"},
        {"point and comma", "1.2,3", "", "1.2,3"},
        {"point alone", ".", "", "."},
        {"empty", "", "", ""},
        {"blanks only", "  ", "", "  "},
        {"blank after the number", "1.5 ", "", "1.5 "},
        {"blank inside", "1 5", "", "1 5"},
        {"line feed after the number", "1.5\n", "", "1.5<LF>"},
        {"control character", "1\t5", "", "1<09>5"},
        {"double quote", "1\"5", "", "1\"5"},
        {"full-width digits", QString::fromUtf8("\xef\xbc\x91.\xef\xbc\x95"), "", "<U+FF11>.<U+FF15>"},
    };
    // Each of the 26 texts runs once per button, named like "exit: letters" and "download:
    // letters", which gives 52 rows.
    for (const char *how : {"exit", "download"}) {
        for (const auto &t : texts)
            QTest::addRow("%s: %s", how, t.name) << t.typed << how << t.written << t.shown;
    }
}

// Only a time constant the module takes reaches the panel, the configuration and the wire;
// anything else is refused, before any confirmation, with a box naming the field, and the window
// stays open.
void TestSettingEditors::filterTexts()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, written);
    QFETCH(QString, shown);
    // An empty written column stands for a refusal, so "empty" and "blanks only" count as refused
    // as well.
    const bool taken = !written.isEmpty();
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    QVERIFY(G.LinkUp);
    QCOMPARE(G.FilterConst, QStringLiteral("1.0"));

    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmTimeCon>(answers, [&](frmTimeCon &w) {
        w.txtFilter->setText(typed);
        (how == QLatin1String("exit") ? w.cmdExit : w.cmdDownload)->click();
    }, &stillOpen);
    const bool download = how == QLatin1String("download");
    // A refused text is turned down before any confirmation, so a confirmation answer is set up
    // only for a download that passes.
    if (download && taken)
        Confirm(answers, true);
    Forms::get<frmMain>().mnuConfigFilter->trigger();

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(answers.shown().contains(QStringLiteral("frmDialog")), download && taken);
    // For an accepted download the wire holds the written form: "1,5" is sent as "D1.5".
    const QStringList wire = download && taken ? QStringList{"G01", "I16", "D" + written} : QStringList{};
    QCOMPARE(Commands(*module), wire);
    const QString refusal = QStringLiteral(
        "Filter Time Const. | exclamation | Filter Time Const.: \"%1\" is not a time constant the "
        "module takes: enter seconds from 0 to 100 in digits with at most one decimal point, six "
        "characters at most (such as 1.5). Nothing was stored or sent.").arg(shown);
    // The refusal box names the field and quotes the text in its shown form, for Exit and Download
    // alike.
    QCOMPARE(Boxes(recorder), taken ? QStringList{} : QStringList{refusal});
    // The caption keeps the text as typed ("1,5"), while FilterConst gets the written form
    // ("1.5").
    QCOMPARE(PanelOf(KindUt5).lblFilter->text(), taken ? typed : QStringLiteral("1.0"));
    QCOMPARE(G.FilterConst, taken ? written : QStringLiteral("1.0"));
    // Only Exit with an accepted text closes the window: Download always leaves it open, and a
    // refusal leaves it open whichever button was pressed.
    QCOMPARE(stillOpen, download || !taken);
}

void TestSettingEditors::filterDownload_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("filterConst");

    // The echo checks compare to one decimal: "1.54" against 1.5 agrees, "1.6" does not, and "0"
    // against 0.04 agrees because both round to 0.0.
    QTest::newRow("1,5 written as 1.5") << "1,5" << "" << QStringList{"G01", "I16", "D1.5"} << QStringList{} << "1.5";
    QTest::newRow("echo 1.54 agrees to one decimal") << "1.5" << "wrong-echo:item=16,text=1.54"
        << QStringList{"G01", "I16", "D1.5"} << QStringList{} << "1.5";
    QTest::newRow("echo 1.6 differs") << "1.5" << "wrong-echo:item=16,text=1.6"
        << QStringList{"G01", "I16", "D1.5"} << QStringList{"Filter Download" + Incomplete} << "1.5";
    QTest::newRow("echo 0 for 0.04 agrees as 0.0") << "0.04" << "wrong-echo:item=16,text=0"
        << QStringList{"G01", "I16", "D0.04"} << QStringList{} << "0.04";
    // The module's refusal shows the write that failed and the item, then the incomplete box;
    // FilterConst still holds the typed value.
    QTest::newRow("refused by the module") << "1.5" << "refuse:item=16,reply=invalid"
        << QStringList{"G01", "I16", "D1.5"}
        << QStringList{"Parameter Write | critical | invalid data D1.5\r\r\nat item 16", "Filter Download" + Incomplete}
        << "1.5";
}

void TestSettingEditors::filterDownload()
{
    QFETCH(QString, typed);
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    QFETCH(QString, filterConst);
    auto module = ConnectTo(QStringLiteral("VQ7_K6"));
    QVERIFY(G.LinkUp);
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));

    bool open = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmTimeCon>(answers, [&](frmTimeCon &w) {
        w.txtFilter->setText(typed);
        w.cmdDownload->click();
    }, &open);
    // The confirmation answer is set up only when a row expects commands on the wire.
    if (!commands.isEmpty())
        Confirm(answers, true);
    Forms::get<frmMain>().mnuConfigFilter->trigger();

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
    QCOMPARE(G.FilterConst, filterConst);
    // After a download the K6 panel's caption shows the text as typed.
    if (!commands.isEmpty())
        QCOMPARE(PanelOf(KindK6).lblFilter->text(), typed);
    QVERIFY(open);
}

void TestSettingEditors::lineNoise_data()
{
    QTest::addColumn<int>("moduleNoise"); // -1: the panel's caption emptied after connecting
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<int>("sel");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");

    // Selections map to indices: 50/60Hz 0, 50Hz 1, 60Hz 2; the command writes that index as two
    // digits, so 50Hz is "D01". The module value 2 shows as 60Hz and 1 as 50Hz.
    QTest::newRow("60Hz to 50Hz") << 2 << "60Hz" << "50Hz" << 1 << ""
        << QStringList{"G01", "I15", "D01"} << QStringList{};
    QTest::newRow("50Hz to 50/60Hz") << 1 << "50Hz" << "50/60Hz" << 0 << ""
        << QStringList{"G01", "I15", "D00"} << QStringList{};
    QTest::newRow("empty caption shows 50/60Hz; 60Hz") << -1 << "50/60Hz" << "60Hz" << 2 << ""
        << QStringList{"G01", "I15", "D02"} << QStringList{};
    // The line noise echo is compared as text, so "01" fails even though its number matches.
    QTest::newRow("echo 01 is not the digit 1") << 2 << "60Hz" << "50Hz" << 1 << "wrong-echo:item=15,text=01"
        << QStringList{"G01", "I15", "D01"} << QStringList{"Cfg. Download" + Incomplete};
}

void TestSettingEditors::lineNoise()
{
    QFETCH(int, moduleNoise);
    QFETCH(QString, shown);
    QFETCH(QString, pick);
    QFETCH(int, sel);
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    auto module = InstallSim(QStringLiteral("VQ7S_UT8"));
    // The -1 row gives the module 50Hz and then empties the caption, so the expected 50/60Hz can
    // come only from the empty caption.
    module->setLineNoise(moduleNoise < 0 ? 1 : moduleNoise);
    Connect(*module);
    QVERIFY(G.LinkUp);
    if (moduleNoise < 0)
        PanelOf(KindUt8).lblLineNoise->clear();
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));
    // Snapshot taken so the test can show that opening leaves LineNoiseSel as Connect set it; only
    // the pick changes it.
    const auto selBefore = G.LineNoiseSel;

    QString opened;
    std::optional<int16_t> selAtOpening;
    QString confirmation;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmLineNoise>(answers, [&](frmLineNoise &w) {
        opened = w.cboLineNoise->currentText();
        selAtOpening = G.LineNoiseSel;
        Pick(w.cboLineNoise, pick);
        w.cmdDownload->click();
    });
    Confirm(answers, true, &confirmation);
    Forms::get<frmMain>().mnuConfigLineNoise->trigger();

    QCOMPARE(opened, shown);
    QCOMPARE(selAtOpening, selBefore);
    // LineNoiseSel is optional; after a pick it holds the index of the pick.
    QCOMPARE(G.LineNoiseSel, std::optional<int16_t>(int16_t(sel)));
    QCOMPARE(PanelOf(KindUt8).lblLineNoise->text(), pick);
    QCOMPARE(confirmation, QStringLiteral("Starting download for Line Noise Filter Type."));
    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
}

void TestSettingEditors::alarmOpening_data()
{
    QTest::addColumn<QString>("caption"); // the panel's alarm caption before opening
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QColor>("colour");
    // An empty caption selects ON, and the caption turns red as soon as the editor opens, before
    // anything is sent.
    QTest::newRow("empty: ON, red at once") << "" << "ON" << QColor(255, 0, 0);
    QTest::newRow("OFF") << "OFF" << "OFF" << QColor(0, 128, 0);
    QTest::newRow("ON") << "ON" << "ON" << QColor(255, 0, 0);
}

// The opening choice shows in the panel before any download; AlarmOut keeps the module's value.
void TestSettingEditors::alarmOpening()
{
    QFETCH(QString, caption);
    QFETCH(QString, selected);
    QFETCH(QColor, colour);
    auto module = ConnectTo(QStringLiteral("VQ7S_UT8"));
    QVERIFY(G.LinkUp);
    // The caption gets a chosen text and an unusual colour (1, 2, 3), so any colour seen while the
    // window is open must have been set by opening the editor.
    QLabel *label = PanelOf(KindUt8).lblDiscOutput;
    label->setText(caption);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(1, 2, 3));
    label->setPalette(palette);
    // AlarmOut keeps the value read from the module; neither opening nor a download changes it.
    const int16_t alarmOut = G.AlarmOut;

    QString chosen, captionWhileOpen;
    QColor colourWhileOpen;
    ModalAnswerer answers;
    WithWindow<frmAlarm>(answers, [&](frmAlarm &w) {
        // optAlarm(0) is OFF and optAlarm(1) is ON; an empty string means neither is checked.
        chosen = w.optAlarm(0)->isChecked() ? "OFF" : w.optAlarm(1)->isChecked() ? "ON" : "";
        captionWhileOpen = label->text();
        colourWhileOpen = TextColour(label);
    });
    Forms::get<frmMain>().mnuAlarmOutput->trigger();

    QCOMPARE(chosen, selected);
    QCOMPARE(captionWhileOpen, selected);
    QCOMPARE(colourWhileOpen, colour);
    QCOMPARE(G.AlarmOut, alarmOut);
    QVERIFY(module->transcript().isEmpty());
}

void TestSettingEditors::alarmDownload_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QColor>("colour");

    // The option is written after a leading "01": OFF gives "D010" and ON gives "D011".
    QTest::newRow("OFF writes 010") << 0 << "" << QStringList{"G01", "I07", "D010"} << QStringList{} << QColor(0, 128, 0);
    QTest::newRow("ON writes 011") << 1 << "" << QStringList{"G01", "I07", "D011"} << QStringList{} << QColor(255, 0, 0);
    // Unlike burnout and line noise, the alarm echo is compared as a number, so "00" matches 0
    // while "1" for OFF fails.
    QTest::newRow("echo 00 is the number 0") << 0 << "wrong-echo:item=7,text=00"
        << QStringList{"G01", "I07", "D010"} << QStringList{} << QColor(0, 128, 0);
    QTest::newRow("echo 1 for OFF fails") << 0 << "wrong-echo:item=7,text=1"
        << QStringList{"G01", "I07", "D010"} << QStringList{"Alarm Output Download" + Incomplete} << QColor(0, 128, 0);
}

void TestSettingEditors::alarmDownload()
{
    QFETCH(int, option);
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    QFETCH(QColor, colour);
    auto module = ConnectTo(QStringLiteral("VQ7S_UT8"));
    QVERIFY(G.LinkUp);
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));
    const int16_t alarmOut = G.AlarmOut;

    QString confirmation;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmAlarm>(answers, [&](frmAlarm &w) {
        w.optAlarm(option)->click();
        w.cmdDownload->click();
    });
    Confirm(answers, true, &confirmation);
    Forms::get<frmMain>().mnuAlarmOutput->trigger();

    QCOMPARE(confirmation, QStringLiteral("Starting download for Discrete Output."));
    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
    QCOMPARE(PanelOf(KindUt8).lblDiscOutput->text(), option ? QStringLiteral("ON") : QStringLiteral("OFF"));
    QCOMPARE(TextColour(PanelOf(KindUt8).lblDiscOutput), colour);
    QCOMPARE(G.AlarmOut, alarmOut);
}

// The line noise and alarm editors belong to the UT8 kind: for another kind nothing opens.
void TestSettingEditors::ut8EditorsOnlyForUt8()
{
    // No window opens and no box appears for either opener, so nothing tells the user; frmUt8 is
    // not loaded on the way either.
    ChooseOffline(1);
    ModalAnswerer answers;
    MsgRecorder boxes;
    frmLineNoise::LineNoiseSet();
    frmAlarm::AlarmSet();
    QVERIFY(answers.shown().isEmpty());
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(!Forms::ifLoaded<frmUt8>());
}

// Without a module every Download is disabled; the choices still change the panel and the
// configuration.
void TestSettingEditors::offlineDownloadsDisabled()
{
    ChooseOffline(3);
    frmMain &main = Forms::get<frmMain>();
    AnalogPanel &panel = PanelOf(KindUt8);
    // Without the module's options the UT8 panel leaves Burnout and Line noise off; an earlier
    // connection may have left them on.
    QVERIFY(!main.mnuConfigBurnout->isEnabled());
    QList<bool> downloads;
    ModalAnswerer answers;
    // The handlers are registered in the same order as the openers below are called. Burnout, line
    // noise and alarm change the panel as soon as a pick is made, so they need no Exit; the filter
    // commits only on Exit.
    WithWindow<frmBurnout>(answers, [&](frmBurnout &w) {
        downloads << w.cmdDownload->isEnabled();
        Pick(w.cboBurnout, QStringLiteral("Up"));
    });
    WithWindow<frmTimeCon>(answers, [&](frmTimeCon &w) {
        downloads << w.cmdDownload->isEnabled();
        w.txtFilter->setText(QStringLiteral("2.0"));
        w.cmdExit->click();
    });
    WithWindow<frmLineNoise>(answers, [&](frmLineNoise &w) {
        downloads << w.cmdDownload->isEnabled();
        Pick(w.cboLineNoise, QStringLiteral("60Hz"));
    });
    WithWindow<frmAlarm>(answers, [&](frmAlarm &w) {
        downloads << w.cmdDownload->isEnabled();
        w.optAlarm(0)->click();
    });
    frmBurnout::BurnoutSet();
    frmTimeCon::FilterSet();
    frmLineNoise::LineNoiseSet();
    frmAlarm::AlarmSet();

    // One Download state is collected per editor, in opening order, and all four are disabled
    // without a link.
    QCOMPARE(downloads, (QList<bool>{false, false, false, false}));
    QCOMPARE(panel.lblBurnout->text(), QStringLiteral("Up"));
    QCOMPARE(G.BurnoutType, 1);
    QCOMPARE(panel.lblFilter->text(), QStringLiteral("2.0"));
    QCOMPARE(G.FilterConst, QStringLiteral("2.0"));
    QCOMPARE(panel.lblLineNoise->text(), QStringLiteral("60Hz"));
    // Offline, the 60Hz pick still stores its index 2 in the configuration.
    QCOMPARE(G.LineNoiseSel, std::optional<int16_t>(2));
    QCOMPARE(panel.lblDiscOutput->text(), QStringLiteral("OFF"));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSettingEditors)
#include "tst_settingeditors.moc"
