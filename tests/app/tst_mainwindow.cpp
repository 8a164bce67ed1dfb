// The main window: start-up, command states, the offline model choice, help, the dialogs, the
// exit sequence.

#include "app/NoticeLabel.h"
#include "app/frmAbout.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Resources.h"
#include "link/MemorySerialPort.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>

#include <QTest>
#include <QToolBar>

namespace {

// Every serial port made from now on is an in-memory one; the last one made is kept here.
MemorySerialPort *useMemoryPorts()
{
    // Static so that the capture-less factory lambda can record into it and so that it outlives
    // each call.
    static MemorySerialPort *last = nullptr;
    SetSerialPortFactory([] {
        // Each call to the factory makes a new port and passes its ownership to the caller through
        // the unique_ptr.
        auto port = std::make_unique<MemorySerialPort>();
        last = port.get();
        return port;
    });
    return last;
}

// Returns the objectNames of the disabled actions in their input order. Comparing this list with
// an expected one makes a failure name the actions that differ.
QStringList disabled(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *a : actions) {
        if (!a->isEnabled())
            names << a->objectName();
    }
    return names;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Resets shared program state and installs memory ports before each row, so any serial port
    // the program opens is in memory.
    void init()
    {
        ResetProgramState();
        useMemoryPorts();
    }

    void startUpStates();
    void toolbarLayout();
    void captionsInBothLanguages();
    void hintUntilAPanelShows_data();
    void hintUntilAPanelShows();
    void helpIsNotSupported_data();
    void helpIsNotSupported();
    void aboutBox();
    void confirmationDialog_data();
    void confirmationDialog();
    void offlineModelChoice_data();
    void offlineModelChoice();
    void showOnlyHidesTheOtherPanels();
    void disconnectWithoutModel();
    void disconnectClearsIdentityAndValues();
    void monitorMenuHolds();
    void stopWhileNotMonitoring();
    void exitClosesThePortAndUnloadsEverything();
    void noticeKeepsBothEndsOfALongWord_data();
    void noticeKeepsBothEndsOfALongWord();
};

void TestMainWindow::startUpStates()
{
    frmMain &main = Forms::get<frmMain>();
    QCOMPARE(main.windowTitle(), QStringLiteral("TARVIK"));
    // Of toolbar positions 1 to 11, positions 4, 7 and 10 are separators (see toolbarLayout), so
    // 1, 2, 3 and 11 here plus 5, 6, 8 and 9 below cover all eight buttons.
    for (QAction *on : {main.mnuFile, main.mnuConn, main.mnuConnConn, main.mnuModel,
                        main.mnuConfig, main.mnuHelp, main.button(1), main.button(2),
                        main.button(3), main.button(11)})
        QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
    for (QAction *off : {main.mnuMonitor, main.mnuAdjustment, main.mnuConnDisConn,
                         main.mnuConfigCJM, main.mnuConfigCount, main.mnuAlarm, main.button(5),
                         main.button(6), main.button(8), main.button(9)})
        QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
    // Before any connection the reply timer is idle, at its 2000 ms interval.
    QVERIFY(!main.Timer1().isActive());
    QCOMPARE(main.Timer1().interval(), 2000);
    QCOMPARE(main.Label2->text(), QStringLiteral("TANVERO CO.,LTD"));
    // Rows 0 to 6 of the data column start empty. Row 0 later shows the model code of the panel on
    // view.
    for (int row = 0; row <= 6; ++row)
        QVERIFY(main.lblData(row)->text().isEmpty());
}

void TestMainWindow::toolbarLayout()
{
    frmMain &main = Forms::get<frmMain>();
    const QList<QAction *> actions = main.tbToolbar->actions();
    // The eleven of the design first; buttons beyond them follow.
    QVERIFY(actions.size() > frmMain::ButtonCount);
    // indexOf returns -1 for an absent action, so this check also requires tbCommLog to be on the
    // toolbar.
    QVERIFY(actions.indexOf(main.tbCommLog) > frmMain::ButtonCount);
    for (int position = 1; position <= frmMain::ButtonCount; ++position) {
        // Button positions start at 1 while the action list starts at 0, so position p is action p
        // - 1.
        QCOMPARE(actions.at(position - 1), main.button(position));
        QCOMPARE(main.button(position)->isSeparator(),
                 position == 4 || position == 7 || position == 10);
    }
    // Buttons can also be found by name: MonitorStop is position 6 and ConfigDownload is position
    // 9.
    QCOMPARE(main.button(QStringLiteral("MonitorStop")), main.button(6));
    QCOMPARE(main.button(QStringLiteral("ConfigDownload")), main.button(9));
    QCOMPARE(main.mnuFileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

void TestMainWindow::captionsInBothLanguages()
{
    frmMain &english = Forms::get<frmMain>();
    QCOMPARE(english.mnuFile->text(), QStringLiteral("File(&F)"));
    QCOMPARE(english.mnuConnDisConn->text(), QStringLiteral("DisConnect"));
    QCOMPARE(english.mnuConfigBurnout->text(), QStringLiteral("Burnout Type"));
    QCOMPARE(english.mnuModelModel(2)->text(), QStringLiteral("K6"));
    QCOMPARE(english.mnuHelpContentsJapanese->text(), QStringLiteral("Japanese"));
    QCOMPARE(english.button(1)->toolTip(), QStringLiteral("Open File"));
    QCOMPARE(english.button(3)->toolTip(), QStringLiteral("Save As"));
    // Unloads the English window so that the next get builds a new one under the Japanese setting.
    Forms::unloadAll();

    SetUiLanguage(UiLanguage::Japanese);
    frmMain &japanese = Forms::get<frmMain>();
    QCOMPARE(japanese.mnuConn->text(), LoadResString(1010));
    // Guards against the resource lookup falling back to the English caption, which would let the
    // comparison above pass without proving the switch.
    QVERIFY(japanese.mnuConn->text() != QStringLiteral("Connect"));
    QCOMPARE(japanese.button(11)->toolTip(), LoadResString(1020));
    // The title is the same in both languages.
    QCOMPARE(japanese.windowTitle(), QStringLiteral("TARVIK"));
}

void TestMainWindow::hintUntilAPanelShows_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("hint");
    const QString english = QStringLiteral(
        "Choose Connect to read a module, or Model to prepare a configuration offline.");
    const QString japanese = QStringLiteral(
        "「接続」でモジュールを読み込みます。「ﾓﾃﾞﾙ」でオフラインの設定を準備できます。");
    QTest::newRow("Model, UT5") << false << "UT5" << english;
    QTest::newRow("a discrete panel") << false << "E4" << english;
    QTest::newRow("Japanese, Model, K6") << true << "K6" << japanese;
}

void TestMainWindow::hintUntilAPanelShows()
{
    QFETCH(bool, japanese);
    QFETCH(QString, panel);
    QFETCH(QString, hint);
    // The language is set explicitly in every row, English rows included.
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    frmMain &main = Forms::get<frmMain>();
    main.show();
    QCOMPARE(main.lblHint->text(), hint);
    // The hint sits in the child area, the same parent the panels get, and panel windows cover it
    // there.
    QCOMPARE(main.lblHint->parentWidget(), main.childArea());
    QVERIFY(main.lblHint->isVisible());

    // The E4 panel is shown by calling E4() directly, while UT5 and K6 come from Model menu
    // entries 1 and 2.
    if (panel == QLatin1String("E4"))
        Forms::get<frmE4>().E4(); // as a connection shows it
    else
        main.mnuModelModel(panel == QLatin1String("UT5") ? 1 : 2)->trigger();
    // Once any panel is shown, the hint is hidden.
    QVERIFY(main.lblHint->isHidden());
}

void TestMainWindow::helpIsNotSupported_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("Index") << "mnuHelpIndex";
    QTest::newRow("Contents, English") << "mnuHelpContentsEnglish";
    QTest::newRow("Contents, Japanese") << "mnuHelpContentsJapanese";
    QTest::newRow("toolbar Help") << "tbHelpContent";
}

void TestMainWindow::helpIsNotSupported()
{
    QFETCH(QString, command);
    frmMain &main = Forms::get<frmMain>();
    MsgRecorder boxes;
    // Looked up by objectName, so a renamed action gives null and the row fails here instead of
    // crashing.
    QAction *action = main.findChild<QAction *>(command);
    QVERIFY(action);
    action->trigger();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().at(0).prompt, QStringLiteral("Not supported."));
    QCOMPARE(boxes.boxes().at(0).icon, MsgIcon::Information);
    QCOMPARE(boxes.boxes().at(0).title, QStringLiteral("TARVIK"));
}

void TestMainWindow::aboutBox()
{
    frmMain &main = Forms::get<frmMain>();
    ModalAnswerer answers;
    QString title, version, maker, ok;
    answers.expect<frmAbout>([&](frmAbout &about) {
        title = about.windowTitle();
        version = about.lblName(1)->text();
        maker = about.lblTitle(2)->text();
        ok = about.cmdOK->text();
        about.cmdOK->click();
    });
    main.mnuHelpAbout->trigger();
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join('\n')));
    // Exactly one dialog must have been shown, the About box, which is closed with its OK button.
    QCOMPARE(answers.shown().size(), 1);
    QCOMPARE(title, QStringLiteral("Version Tarvik"));
    QCOMPARE(version, QStringLiteral("1.5"));
    QCOMPARE(maker, QStringLiteral("TANVERO CO.,LTD."));
    QCOMPARE(ok, QStringLiteral("OK"));
    // Closing with OK unloads the form instead of only hiding it.
    QVERIFY(!Forms::ifLoaded<frmAbout>());
}

void TestMainWindow::confirmationDialog_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("dialogOk");
    QTest::newRow("OK") << "ok" << false << true;
    QTest::newRow("Cancel") << "cancel" << true << false;
    QTest::newRow("closed by its frame counts as Cancel") << "frame" << true << false;
}

void TestMainWindow::confirmationDialog()
{
    QFETCH(QString, answer);
    QFETCH(bool, before);
    // Each row starts from the opposite of its expected result (false for OK, true for Cancel and
    // the frame), so the comparison proves the dialog wrote G.DialogOk itself.
    G.DialogOk = before;
    ModalAnswerer answers;
    QString shownText, caption;
    answers.expect<frmDialog>([&](frmDialog &dialog) {
        shownText = dialog.lblMsg->text();
        caption = dialog.windowTitle();
        if (answer == QLatin1String("ok"))
            dialog.OKButton->click();
        else if (answer == QLatin1String("cancel"))
            dialog.CancelButton->click();
        else
            dialog.close();
    });
    // Builds "Starting download for Channel No.12", which the dialog must show unchanged under its
    // DOWNLOAD caption.
    const QString message = QStringLiteral("Starting download for Channel No.") + QString::number(12);
    frmDialog::Dialog(message);
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join('\n')));
    QCOMPARE(shownText, message);
    QCOMPARE(caption, QStringLiteral("DOWNLOAD"));
    // QTEST compares G.DialogOk with this row's dialogOk column.
    QTEST(G.DialogOk, "dialogOk");
    QVERIFY(!Forms::ifLoaded<frmDialog>());
}

void TestMainWindow::offlineModelChoice_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::newRow("UT5") << 1 << 1 << "UT5";
    QTest::newRow("K6") << 2 << 2 << "K6";
    QTest::newRow("UT8") << 3 << 6 << "UT8";
}

void TestMainWindow::offlineModelChoice()
{
    QFETCH(int, entry);
    QFETCH(int, kind);
    QFETCH(QString, code);
    frmMain &main = Forms::get<frmMain>();
    // Another analog panel loaded before: the choice unloads it.
    for (int other = 1; other <= 3; ++other) {
        // Loads each of the other two analog panels first. For entry 3, for example, UT5 and K6
        // are loaded before UT8 is chosen.
        if (other != entry)
            main.mnuModelModel(other)->trigger();
    }
    // Menu position and kind number differ for UT8: entry 3 gives kind 6.
    main.mnuModelModel(entry)->trigger();

    QCOMPARE(G.curKind(), kind);
    QCOMPARE(main.lblData(0)->text(), code);
    QCOMPARE(Forms::ifLoaded<frmUt5>() != nullptr, kind == 1);
    QCOMPARE(Forms::ifLoaded<frmK6>() != nullptr, kind == 2);
    QCOMPARE(Forms::ifLoaded<frmUt8>() != nullptr, kind == 6);
    // The form loaded last is taken as the chosen panel, and it must be showing.
    QWidget *panel = Forms::loaded().back();
    QVERIFY(!panel->isHidden());
    // No link: nothing that needs the module is offered.
    QCOMPARE(disabled({main.mnuConfigModBus, main.mnuConfigCJM, main.mnuConfigUpload,
                       main.mnuConfigDownload}),
             (QStringList{"mnuConfigModBus", "mnuConfigCJM", "mnuConfigUpload",
                          "mnuConfigDownload"}));
    // Saving a configuration stays available without a link.
    QVERIFY(main.mnuFileSave->isEnabled());
    QVERIFY(main.button(QStringLiteral("SaveAs"))->isEnabled());
}

void TestMainWindow::showOnlyHidesTheOtherPanels()
{
    frmMain &main = Forms::get<frmMain>();
    main.show();
    frmE4 &e4 = Forms::get<frmE4>();
    frmF9 &f9 = Forms::get<frmF9>();
    e4.E4();
    QVERIFY(!e4.isHidden());
    f9.F9();
    QVERIFY(e4.isHidden());
    QVERIFY(!f9.isHidden());
    QVERIFY(main.isVisible()); // the main window is never hidden by it
    QVERIFY(f9.isVisible());
    QCOMPARE(f9.parentWidget(), main.childArea());
    QCOMPARE(main.lblData(0)->text(), QStringLiteral("F9"));
}

void TestMainWindow::disconnectWithoutModel()
{
    frmMain &main = Forms::get<frmMain>();
    MsgRecorder boxes;
    // Called directly, with the action still disabled as at start-up. The handler must answer with
    // a "No Model" box and leave the connect commands as they were.
    main.mnuConnDisConn_Click();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().at(0).prompt, QStringLiteral("No Model"));
    QCOMPARE(boxes.boxes().at(0).title, QStringLiteral("Type set"));
    QCOMPARE(boxes.boxes().at(0).icon, MsgIcon::None);
    QVERIFY(main.mnuConnConn->isEnabled());
    QVERIFY(!main.mnuConnDisConn->isEnabled());
    QVERIFY(main.mnuModel->isEnabled());
}

void TestMainWindow::disconnectClearsIdentityAndValues()
{
    frmMain &main = Forms::get<frmMain>();
    main.mnuModelModel(2)->trigger(); // K6
    frmK6 &k6 = Forms::get<frmK6>();
    for (int row = 1; row <= 6; ++row) {
        main.lblTitle(row)->setText(QStringLiteral("t"));
        main.lblData(row)->setText(QStringLiteral("d"));
    }
    k6.lblType(3)->setText(QStringLiteral("Pt100"));
    k6.lblReal(3)->setText(QStringLiteral("21.000"));
    k6.lblUnit1(3)->setText(QStringLiteral("degC"));
    k6.lblRaw(8)->setText(QStringLiteral("108.000"));
    k6.lblUnit2(8)->setText(QStringLiteral("ohm"));
    k6.lblFilter->setText(QStringLiteral("1.0"));

    // Enabled by hand, since no connection was made to enable it.
    main.mnuConnDisConn->setEnabled(true);
    main.mnuConnDisConn->trigger();
    for (int row = 1; row <= 6; ++row) {
        QVERIFY(main.lblTitle(row)->text().isEmpty());
        QVERIFY(main.lblData(row)->text().isEmpty());
    }
    // Row 0 keeps the model code, so the panel's kind stays on view after disconnecting.
    QCOMPARE(main.lblData(0)->text(), QStringLiteral("K6"));
    // Live values and their units are cleared, while the type and filter checked below remain.
    QVERIFY(k6.lblReal(3)->text().isEmpty());
    QVERIFY(k6.lblUnit1(3)->text().isEmpty());
    QVERIFY(k6.lblRaw(8)->text().isEmpty());
    QVERIFY(k6.lblUnit2(8)->text().isEmpty());
    // The configuration stays on view.
    QCOMPARE(k6.lblType(3)->text(), QStringLiteral("Pt100"));
    QCOMPARE(k6.lblFilter->text(), QStringLiteral("1.0"));
    // The current kind survives the disconnect.
    QCOMPARE(G.curKind(), int(KindK6));
}

void TestMainWindow::monitorMenuHolds()
{
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().start();
    // The signal is emitted by hand, as opening the Monitor menu would do. It must set the hold
    // flag and stop the reply timer.
    emit main.monitorMenu()->aboutToShow();
    QVERIFY(G.MonitorHold);
    QVERIFY(!main.Timer1().isActive());
}

void TestMainWindow::stopWhileNotMonitoring()
{
    frmMain &main = Forms::get<frmMain>();
    main.mnuModelModel(1)->trigger();
    // Both flags start true so that the checks below show the stop handler cleared them.
    G.MonitorHold = true;
    G.TimeoutFlag = true;
    main.mnuMonitorStop_Click();
    // Stopping ran at once; the reply timer is left running and sets the time-out later.
    QVERIFY(!G.MonitorHold);
    QVERIFY(!G.TimeoutFlag);
    QVERIFY(main.Timer1().isActive());
    QVERIFY(main.mnuMonitorStart->isEnabled());
    QVERIFY(!main.mnuMonitorStop->isEnabled());
    QVERIFY(main.button(QStringLiteral("MonitorStart"))->isEnabled());
    QVERIFY(!main.button(QStringLiteral("MonitorStop"))->isEnabled());
    // The 3000 ms wait covers Timer1's 2000 ms interval, after which the timer sets TimeoutFlag
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(G.TimeoutFlag, 3000);
}

void TestMainWindow::exitClosesThePortAndUnloadsEverything()
{
    frmMain &main = Forms::get<frmMain>();
    main.mnuModelModel(1)->trigger();
    Forms::get<frmE4>();
    // The cast holds because init made every port a MemorySerialPort.
    auto &port = static_cast<MemorySerialPort &>(main.MSComm1());
    port.setSettings(QStringLiteral("9600,n,8,1"));
    port.setCommPort(1);
    QVERIFY(port.open());

    bool portClosedBeforeUnload = false;
    // frmE4 is destroyed during the unload, so the flag records whether the port was already
    // closed when unloading began.
    QObject::connect(&Forms::get<frmE4>(), &QObject::destroyed,
                     [&port, &portClosedBeforeUnload] { portClosedBeforeUnload = !port.isOpen(); });
    // The QPointer becomes null only when the main window is deleted.
    QPointer<frmMain> alive(&main);
    main.mnuFileExit->trigger();
    QVERIFY(portClosedBeforeUnload);
    QVERIFY(main.isHidden());
    // Exit unloads every other form and only hides the main window, which the unloadAll below then
    // deletes.
    QCOMPARE(Forms::loaded().size(), std::size_t(1)); // only the main window is left
    Forms::unloadAll();
    QVERIFY(alive.isNull());
}

void TestMainWindow::noticeKeepsBothEndsOfALongWord_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ending"); // the end of the last line as shown
    QTest::addColumn<bool>("shortened");
    // The path has no spaces, so as a single word wider than the strip it is cut in the middle and
    // its end, rec1.csv, survives.
    QTest::newRow("recording path")
        << "Recording to /home/engineer/plant-a/commissioning/2024-05-03/hall-2/rec1.csv"
        << "rec1.csv" << true;
    // Here the text only wraps at spaces, and nothing is cut.
    QTest::newRow("words that wrap") << "Channel 7 of 16, item 5: the module answered D18 to D0717"
                                     << "D0717" << false;
    // Written without spaces: broken between characters, nothing left out.
    QTest::newRow("Japanese") << "チャンネル 1 / 16、項目 25: D011 の応答を待つ間に回線が失われました"
                              << "ました" << false;
}

// The strip is narrow: a word wider than it loses its middle, words wrap, and the whole text is
// the tooltip (and stays the label's text, which is what a screen reader reads).
void TestMainWindow::noticeKeepsBothEndsOfALongWord()
{
    QFETCH(QString, text);
    QFETCH(QString, ending);
    QFETCH(bool, shortened);
    frmMain &main = Forms::get<frmMain>();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.ShowNotice(text, 0);
    // Lets the label lay itself out at the window's width before its lines are read.
    QCoreApplication::processEvents();
    // The cast relies on lblNotice being a NoticeLabel, whose shownLines gives the lines as drawn.
    auto *notice = static_cast<NoticeLabel *>(main.lblNotice);
    QCOMPARE(notice->text(), text);
    QCOMPARE(notice->toolTip(), text);
    const QStringList lines = notice->shownLines();
    QVERIFY(!lines.isEmpty());
    const QFontMetrics metrics(notice->font());
    // Each drawn line must fit within the label's content width.
    for (const QString &line : lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= notice->contentsRect().width(),
                 qPrintable(line));
    QVERIFY2(lines.last().endsWith(ending), qPrintable(lines.join(" | ")));
    const QString joined = lines.join(QLatin1Char(' '));
    // U+2026 is the horizontal ellipsis, which appears only where a word lost its middle.
    QCOMPARE(joined.contains(QChar(0x2026)), shortened);
    // When nothing was cut, the lines with spaces removed must equal the text with spaces removed,
    // since wrapping only moves or drops the spaces where it breaks.
    if (!shortened)
        QCOMPARE(lines.join(QString()).remove(QLatin1Char(' ')),
                 QString(text).remove(QLatin1Char(' ')));
    else
        QVERIFY2(joined.startsWith(QLatin1String("Recording to /home/")), qPrintable(joined));
    // Drawn whole: the label is as high as its lines.
    QVERIFY(notice->height() >= int(lines.size()) * metrics.lineSpacing());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
