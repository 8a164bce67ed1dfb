// What the status strip says after a download, whole or from an editor: how many settings were
// written and confirmed, or on which channel and item it stopped and what went over the line
// there; kept until the next command starts. Meanwhile the toolbar's commands that would talk to
// the module look disabled.

#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Resources.h"
#include "editors/frmTimeCon.h"
#include "editors/frmType.h"
#include "link/ModuleCommand.h"
#include "model/Globals.h"
#include "panels/AnalogPanel.h"
#include "panels/PanelOfKind.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Picks how channel 7's type code is sent: Whole triggers the toolbar's ConfigDownload over the
// full configuration, and Editor opens the input type editor from channel 7's button and downloads
// from there.
enum class Way
{
    Whole,
    Editor
};

// Registers an answer for the next frmDialog that clicks OK, so the download's confirmation goes
// ahead instead of stopping the command.
void confirm(ModalAnswerer &answers)
{
    answers.expect<frmDialog>([](frmDialog &dialog) { dialog.OKButton->click(); });
}

// Channel 7 of the UT5 module gets the type code 17 (data command D0717): by the whole Download
// of a configuration that holds it, or by the input type editor's Download of channel 7.
void downloadChannel7(Way way)
{
    // The editor's answers are registered before the confirmation's because, on the Editor path,
    // the confirmation is raised by the editor's Download click.
    frmMain &main = Forms::get<frmMain>();
    ModalAnswerer answers;
    if (way == Way::Whole) {
        // Channels are indexed from 1 to 16, and only channel 7 gets a non-zero type code while
        // every CJC switch is 0, so the data rows can expect a D0717 fault to stop the whole
        // Download at channel 7.
        for (int ch = 1; ch <= 16; ++ch) {
            G.ChTypeCode[std::size_t(ch)] = ch == 7 ? 17 : 0;
            G.ChCjcSw[std::size_t(ch)] = 0;
        }
        G.BurnoutType = 0;
        G.FilterConst = QStringLiteral("1.5");
        confirm(answers);
        // Runs the Download through the toolbar action, the same way a user starts it.
        main.button(QStringLiteral("ConfigDownload"))->trigger();
    } else {
        answers.expect<frmType>([](frmType &editor) {
            // setCurrentIndex does not emit activated in Qt, so the signal is raised by hand to
            // make the editor react as it would to a user's pick.
            editor.cboType->setCurrentIndex(8); // the thermocouple of code 17
            emit editor.cboType->activated(8);
            editor.cmdDownload->click();
            editor.close();
        });
        confirm(answers);
        // Clicking channel 7's button opens the frmType editor, and the registered answers run
        // while it is shown.
        AnalogPanelOfKind(KindUt5)->cmdCh(7)->click();
    }
    // If an expected dialog never appeared, problems() is not empty and this fails. The failure
    // returns only from this helper, but QTest still marks the row failed.
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
}

} // namespace

// Each row connects a simulated module, may plant a fault, runs one download path and then reads
// the main window's notice label.
class TestDownloadOutcome : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }
    // Checks after every row that no module command is left in flight, whether the download
    // succeeded or stopped.
    void cleanup() { QVERIFY(!ModuleCommand::Running()); }

    void failureSaysWhereAndWhy_data();
    void failureSaysWhereAndWhy();
    void successSaysHowMany_data();
    void successSaysHowMany();
    void theNextCommandClearsIt();
    void toolbarLooksDisabledWhileDownloading_data();
    void toolbarLooksDisabledWhileDownloading();
};

void TestDownloadOutcome::failureSaysWhereAndWhy_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("line");

    struct Case
    {
        const char *name;
        const char *fault;
        const char *why;
    };
    // Every fault here is keyed to D0717, channel 7's data command, and why holds only the text
    // after the location prefix. The loop below turns these five cases into ten rows, one per
    // fault for each way.
    const Case cases[] = {
        {"garble", "garble:cmd=D0717",
         "the module answered <FF>17<00> to D0717, which is no valid reply"},
        {"wrong echo", "wrong-echo:cmd=D0717,text=18", "the module answered D18 to D0717"},
        {"refuse", "refuse:cmd=D0717", "the module refused D0717: illegal OPE"},
        {"silence", "silence:cmd=D0717", "no answer to D0717"},
        {"drop", "drop:cmd=D0717", "the line was lost while D0717 waited for its answer"},
    };
    for (const Case &c : cases) {
        for (const Way way : {Way::Whole, Way::Editor}) {
            // Row names join the case and the way, for example "drop, editor".
            QTest::addRow("%s, %s", c.name, way == Way::Whole ? "whole" : "editor")
                << int(way) << false << c.fault
                << QStringLiteral("Channel 7 of 16, item 5: ") + QLatin1String(c.why);
        }
    }
    // The item select before the data command: the whole Download meets it at channel 1.
    QTest::newRow("silent item select, whole") << int(Way::Whole) << false << "silence:cmd=I05"
                                               << "Channel 1 of 16, item 5: no answer to I05";
    // The editor writes only channel 7, so the first I05 it sends already belongs to channel 7.
    QTest::newRow("silent item select, editor") << int(Way::Editor) << false << "silence:cmd=I05"
                                                << "Channel 7 of 16, item 5: no answer to I05";
    QTest::newRow("wrong echo, whole, Japanese")
        << int(Way::Whole) << true << "wrong-echo:cmd=D0717,text=18"
        << QStringLiteral("チャンネル 7 / 16、項目 5: D0717 にモジュールが D18 と応答しました");
    // reply=invalid sets the refusal's reason, which then appears after the colon in the Japanese
    // line.
    QTest::newRow("refuse, editor, Japanese")
        << int(Way::Editor) << true << "refuse:cmd=D0717,reply=invalid"
        << QStringLiteral(
               "チャンネル 7 / 16、項目 5: モジュールが D0717 を拒否しました: invalid data");
}

void TestDownloadOutcome::failureSaysWhereAndWhy()
{
    QFETCH(int, way);
    QFETCH(bool, japanese);
    QFETCH(QString, fault);
    QFETCH(QString, line);
    if (japanese)
        SetUiLanguage(UiLanguage::Japanese);
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"));
    frmMain &main = Forms::get<frmMain>();
    // Timer1 waits for the module's reply and defaults to 2000 ms. Shortening it to 100 ms makes
    // the silence rows time out quickly.
    main.Timer1().setInterval(100);
    QVERIFY(module->addFault(fault));

    MsgRecorder boxes;
    QString lineUnderTheBox;
    // Runs when each message box appears and captures the notice as it stands while the box whose
    // prompt is resource 3003 is showing.
    boxes.onBox = [&](const MsgRecord &box) {
        if (box.prompt == LoadResString(3003))
            lineUnderTheBox = main.lblNotice->text();
    };
    downloadChannel7(Way(way));
    // Both the text and the tooltip must carry the full line, so the whole reason stays readable
    // even when the strip shortens it.
    QCOMPARE(main.lblNotice->text(), line);
    QCOMPARE(main.lblNotice->toolTip(), line);
    // Said before the summary box, so that the box is read with it; a lost line ends the command
    // quietly after its own box.
    if (!fault.startsWith(QLatin1String("drop")))
        QCOMPARE(lineUnderTheBox, line);
}

void TestDownloadOutcome::successSaysHowMany_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("what"); // whole, type, filter
    QTest::addColumn<QString>("line");
    // 49 = 16 channels × 3 settings + 1 filter constant. The L7 row gives 8 × 2 = 16, and E4 has
    // nothing to write.
    QTest::newRow("whole UT5: 16 x (type, switch, burnout) and the filter")
        << "VQ7_UT5"
        << "whole"
        << "Download complete: 49 settings written and confirmed.";
    QTest::newRow("whole L7: 8 x (output, preset)")
        << "VQ7_L7"
        << "whole"
        << "Download complete: 16 settings written and confirmed.";
    QTest::newRow("whole E4")
        << "VQ7_E4"
        << "whole"
        << "Download complete: a module of this kind has no settings to write.";
    QTest::newRow("type editor: type and switch")
        << "VQ7_UT5"
        << "type"
        << "Download complete: 2 settings written and confirmed.";
    // With a count of one, the line uses the singular "setting".
    QTest::newRow("filter editor") << "VQ7_UT5"
                                   << "filter"
                                   << "Download complete: 1 setting written and confirmed.";
}

void TestDownloadOutcome::successSaysHowMany()
{
    QFETCH(QString, model);
    QFETCH(QString, what);
    QFETCH(QString, line);
    auto module = ConnectMainTo(model);
    frmMain &main = Forms::get<frmMain>();
    // Records every message box shown, so that a successful download can be required to show none.
    MsgRecorder boxes;
    if (what == QLatin1String("whole")) {
        G.FilterConst = QStringLiteral("1.5");
        downloadChannel7(Way::Whole);
    } else if (what == QLatin1String("type")) {
        downloadChannel7(Way::Editor);
    } else {
        ModalAnswerer answers;
        // Gives the filter editor a new value of 2.5, downloads it, confirms, and closes the
        // editor. FilterSet below opens the editor, and these answers run while it is up.
        answers.expect<frmTimeCon>([](frmTimeCon &editor) {
            editor.txtFilter->setText(QStringLiteral("2.5"));
            editor.cmdDownload->click();
            editor.close();
        });
        confirm(answers);
        frmTimeCon::FilterSet();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    }
    // On success the outcome goes only to the status strip, and any box would be listed in the
    // failure message.
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QCOMPARE(main.lblNotice->text(), line);
}

// The line stays past the notices' usual few seconds, until the next command starts.
void TestDownloadOutcome::theNextCommandClearsIt()
{
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"));
    frmMain &main = Forms::get<frmMain>();
    // times=1 refuses only the first D0717, so the failure line is set up without blocking later
    // commands.
    QVERIFY(module->addFault(QStringLiteral("refuse:cmd=D0717,times=1")));
    MsgRecorder boxes;
    downloadChannel7(Way::Whole);
    QVERIFY2(main.lblNotice->text().startsWith(QLatin1String("Channel 7 of 16, item 5:")),
             qPrintable(main.lblNotice->text()));
    // Opening an editor is the next command.
    QString whileOpen = QStringLiteral("not opened");
    ModalAnswerer answers;
    // Reads the notice while the editor is still open, which proves the line is cleared when the
    // next command starts rather than when it ends.
    answers.expect<frmTimeCon>([&](frmTimeCon &editor) {
        whileOpen = main.lblNotice->text();
        editor.close();
    });
    frmTimeCon::FilterSet();
    // If the editor never opened, whileOpen keeps "not opened" and this comparison fails.
    QCOMPARE(whileOpen, QString());
}

void TestDownloadOutcome::toolbarLooksDisabledWhileDownloading_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("enabledAfter");
    // An empty fault lets the download finish, after which the three commands that talk to the
    // module must be enabled again.
    QTest::newRow("whole") << int(Way::Whole) << "" << true;
    QTest::newRow("editor") << int(Way::Editor) << "" << true;
    // Then the commands are those of a module that is gone.
    QTest::newRow("whole, line lost") << int(Way::Whole) << "drop:cmd=D070" << false;
    QTest::newRow("editor, line lost") << int(Way::Editor) << "drop:item=25" << false;
}

void TestDownloadOutcome::toolbarLooksDisabledWhileDownloading()
{
    QFETCH(int, way);
    QFETCH(QString, fault);
    QFETCH(bool, enabledAfter);
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"));
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));
    frmMain &main = Forms::get<frmMain>();
    // The three commands that would send something to the module. All three must be enabled once
    // the connection is up, before the download.
    const QStringList talking{"MonitorStart", "ConfigUpload", "ConfigDownload"};
    for (const QString &key : talking)
        QVERIFY2(main.button(key)->isEnabled(), qPrintable(key));
    // Disabled here, and checked again at the end, so the download must not enable it as a side
    // effect.
    main.button(QStringLiteral("MonitorStop"))->setEnabled(false);

    // Looked at by a timer that fires while the module's reply to a write is awaited.
    QStringList enabledMidway;
    bool looked = false;
    // Runs on every exchange with the simulated module, but looked lets only the first exchange
    // whose command starts with D07 schedule a check.
    QObject::connect(module.get(), &SimModule::exchanged, &main, [&] {
        if (looked || !module->transcript().last().command.startsWith("D07"))
            return;
        looked = true;
        // A zero-delay single shot runs from the event loop while the download is waiting for that
        // write's reply, not inside the exchanged signal.
        QTimer::singleShot(0, &main, [&] {
            for (const QString &key : talking) {
                if (main.button(key)->isEnabled())
                    enabledMidway << key;
            }
        });
    });
    MsgRecorder boxes;
    downloadChannel7(Way(way));
    // Without a D07 write, the check never ran and an empty enabledMidway would prove nothing.
    QVERIFY(looked);
    QCOMPARE(enabledMidway, QStringList());
    for (const QString &key : talking)
        QVERIFY2(main.button(key)->isEnabled() == enabledAfter, qPrintable(key));
    // After success or a lost line alike, MonitorStop is still disabled as it was set above.
    QVERIFY(!main.button(QStringLiteral("MonitorStop"))->isEnabled());
}

QTEST_MAIN(TestDownloadOutcome)
#include "tst_downloadoutcome.moc"
