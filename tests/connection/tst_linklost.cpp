// The line drops while a window talks to the module: every button of that window that talks to the
// module is disabled at once and nothing more reaches the module, not even when the device is back
// at once (as the in-process module is), until Connect or Reconnect has reached it again. A window
// opened meanwhile shows them disabled too; after Reconnect they work again.

#include "adjust/frmZeroSpan.h"
#include "app/TalkingButtons.h"
#include "app/frmDialog.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/ReconnectStrip.h"
#include "editors/frmAlarm.h"
#include "editors/frmBurnout.h"
#include "editors/frmCJM.h"
#include "editors/frmLineNoise.h"
#include "editors/frmTimeCon.h"
#include "editors/frmType.h"
#include "link/Communication.h"
#include "link/LinkStatus.h"
#include "link/TxtBus.h"
#include "model/Globals.h"
#include "settings/CountPresets.h"
#include "settings/CounterSettings.h"
#include "settings/ModbusSettings.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <map>

namespace {

// The opener of each window, as its menu entry or panel button calls it.
const std::map<QString, std::function<void()>> &openers()
{
    static const std::map<QString, std::function<void()>> table = {
        {"frmType", [] { G.SelChannel = 1; frmType::TypeSet(); }},
        {"frmBurnout", [] { frmBurnout::BurnoutSet(); }},
        {"frmTimeCon", [] { frmTimeCon::FilterSet(); }},
        {"frmLineNoise", [] { frmLineNoise::LineNoiseSet(); }},
        {"frmAlarm", [] { frmAlarm::AlarmSet(); }},
        {"frmCJM", [] { frmCJM::CJM(); }},
        {"frmModSet", [] { Forms::get<frmModSet>().ModSet(); }},
        {"frmCountSet", [] { Forms::get<frmCountSet>().CountSet(); }},
        {"frmCount", [] { G.SelChannel = 1; Forms::get<frmCount>().CountSet(); }},
        {"frmCntPreset", [] { Forms::get<frmCntPreset>().CntPreset(); }},
        {"frmZeroSpan", [] { Forms::get<frmZeroSpan>().ZeroSpan(); Forms::unload<frmZeroSpan>(); }},
    };
    return table;
}

void answerConfirmation(ModalAnswerer &answers)
{
    answers.expect<frmDialog>([](frmDialog &dialog) { dialog.OKButton->click(); });
}

QPushButton *buttonOf(QDialog &window, const QString &name)
{
    return window.findChild<QPushButton *>(name);
}

// The talking buttons of the window that are enabled now.
QStringList enabledOf(QDialog &window, const QStringList &talking)
{
    QStringList enabled;
    for (const QString &name : talking) {
        QPushButton *button = buttonOf(window, name);
        if (!button)
            enabled << name + QStringLiteral(" missing");
        else if (button->isEnabled())
            enabled << name;
    }
    return enabled;
}

} // namespace

class TestLinkLost : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }

    void windowsStopTalkingUntilReconnect_data();
    void windowsStopTalkingUntilReconnect();
    void linkRefusesToSendWhileLost();
    void gateFollowsTheWindowWhileLost();
};

void TestLinkLost::windowsStopTalkingUntilReconnect_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("talking"); // the buttons that talk to the module
    QTest::addColumn<QString>("press");       // the one whose command the line drops under
    QTest::addColumn<bool>("confirm");        // it asks first

    const auto row = [](const char *name, const char *model, const char *window,
                        const QStringList &talking, const char *press, bool confirm) {
        QTest::newRow(name) << QString::fromLatin1(model) << QString::fromLatin1(window)
                            << talking << QString::fromLatin1(press) << confirm;
    };
    row("type editor, Download", "VQ7_UT5", "frmType", {"cmdDownload"}, "cmdDownload", true);
    row("burnout, Download", "VQ7_UT5", "frmBurnout", {"cmdDownload"}, "cmdDownload", true);
    row("filter, Download", "VQ7_K6", "frmTimeCon", {"cmdDownload"}, "cmdDownload", true);
    row("line noise, Download", "VQ7S_UT8", "frmLineNoise", {"cmdDownload"}, "cmdDownload", true);
    row("alarm output, Download", "VQ7S_UT8", "frmAlarm", {"cmdDownload"}, "cmdDownload", true);
    row("cold junction, Upload", "VQ7_UT5", "frmCJM", {"cmdUp", "cmdDown"}, "cmdUp", false);
    row("Modbus, Upload", "VQ7_UT5", "frmModSet", {"cmdUpload", "cmdDnload", "cmdVQ7Res"},
        "cmdUpload", false);
    row("count settings, Upload", "VQ7_L7", "frmCountSet", {"cmdUpload", "cmdDnload"},
        "cmdUpload", false);
    row("counter channel, Download", "VQ7_L7", "frmCount", {"cmdDownload"}, "cmdDownload", true);
    row("count presets, Upload", "VQ7_F9W2", "frmCntPreset", {"cmdUpload", "cmdDownload"},
        "cmdUpload", false);
    row("zero/span channel, Reset", "VQ7_UT5", "frmZeroSpan", {"cmdZero", "cmdSpan", "cmdReset"},
        "cmdReset", false);
}

void TestLinkLost::windowsStopTalkingUntilReconnect()
{
    QFETCH(QString, model);
    QFETCH(QString, window);
    QFETCH(QStringList, talking);
    QFETCH(QString, press);
    QFETCH(bool, confirm);
    const std::function<void()> open = openers().at(window);

    auto module = ConnectMainTo(model, [](SimModule &m) { m.setOptionCode(48); });
    QVERIFY(G.LinkUp);
    frmMain &main = Forms::get<frmMain>();

    // 1. The line drops at the first exchange of the command; then every talking button is tried.
    QStringList enabledAfterLoss, toldAfterLoss;
    QString wireAfterLoss = QStringLiteral("(window not shown)");
    {
        ModalAnswerer answers;
        MsgRecorder boxes;
        answers.expect<QDialog>([&](QDialog &w) {
            QCOMPARE(w.objectName(), window);
            QVERIFY2(enabledOf(w, talking) == talking, qPrintable(enabledOf(w, talking).join(' ')));
            module->addFault(SimFault::drop().limit(1));
            if (confirm)
                answerConfirmation(answers);
            QPointer<QDialog> alive(&w);
            buttonOf(w, press)->click();
            toldAfterLoss = boxes.prompts();
            module->clearTranscript();
            if (alive) {
                enabledAfterLoss = enabledOf(w, talking);
                for (const QString &name : talking)
                    buttonOf(w, name)->click();
            }
            wireAfterLoss = module->commandsText();
            if (alive && w.isVisible())
                w.close();
        });
        open();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    }
    QVERIFY(!toldAfterLoss.isEmpty());
    QVERIFY2(toldAfterLoss.first().startsWith(QStringLiteral("The connection to the module was lost")),
             qPrintable(toldAfterLoss.join(" / ")));
    QCOMPARE(enabledAfterLoss, QStringList());
    QCOMPARE(wireAfterLoss, QString());
    QVERIFY(LinkStatus::Instance().IsLost());

    // 2. Opened again while the module is lost (its device is back already): either refused before
    // it shows, or shown with its talking buttons disabled; no port dialog, nothing on the wire.
    QStringList enabledWhileLost;
    {
        ModalAnswerer answers;
        MsgRecorder boxes;
        answers.expect<QDialog>([&](QDialog &w) {
            enabledWhileLost = enabledOf(w, talking);
            w.close();
        });
        open();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
        QVERIFY2(boxes.count() <= 2, qPrintable(boxes.prompts().join(" / ")));
    }
    QCOMPARE(enabledWhileLost, QStringList());
    QCOMPARE(module->commandsText(), QString());

    // 3. Reconnect: the window works again.
    main.reconnectStrip->Refresh();
    QVERIFY(!main.reconnectStrip->cmdReconnect->isHidden());
    {
        MsgRecorder boxes;
        main.reconnectStrip->cmdReconnect->click();
        QVERIFY2(boxes.prompts().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    }
    QVERIFY(G.LinkUp);
    QVERIFY(!LinkStatus::Instance().IsLost());
    module->clearTranscript();
    QStringList enabledAgain;
    {
        ModalAnswerer answers;
        MsgRecorder boxes;
        answers.expect<QDialog>([&](QDialog &w) {
            enabledAgain = enabledOf(w, talking);
            if (confirm)
                answerConfirmation(answers);
            QPointer<QDialog> alive(&w);
            buttonOf(w, press)->click();
            if (alive && w.isVisible())
                w.close();
        });
        open();
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    }
    QCOMPARE(enabledAgain, talking);
    QVERIFY(!module->commandsText().isEmpty()); // it talks to the module again
}

// The safety net under the windows: while the link is lost and no Connect runs, neither CommOpen
// nor an exchange puts a byte on the wire, though the device is back; a Connect may.
void TestLinkLost::linkRefusesToSendWhileLost()
{
    auto module = ConnectMainTo(QStringLiteral("VQ7_UT5"));
    QVERIFY(G.LinkUp);
    frmMain &main = Forms::get<frmMain>();
    {
        MsgRecorder boxes;
        module->dropConnection();
        QTRY_VERIFY(!G.LinkUp);
    }
    QVERIFY(main.MSComm1().devicePresent(1));
    module->clearTranscript();

    MsgRecorder boxes;
    ModalAnswerer answers; // no port dialog
    G.CommForm = &main;
    CommOpen();
    QVERIFY(!G.LinkUp);
    QString reply;
    QVERIFY(!ParameterWrite(5, QStringLiteral("0118"), reply));
    QVERIFY(!DataRead(90, 0, reply));
    QVERIFY(answers.shown().isEmpty());
    QCOMPARE(module->commandsText(), QString());
    // CommOpen says so, and so does each transaction that tries nonetheless.
    const QString lost = QStringLiteral("The connection to the module was lost. Connect again (or "
                                        "Reconnect) before anything is sent to it.");
    QCOMPARE(boxes.prompts(), (QStringList{lost, lost, lost}));

    {
        ConnectAttempt attempt;
        CommOpen();
        QVERIFY(G.LinkUp);
    }
    QCOMPARE(module->commandsText(), QStringLiteral("G01"));
    QVERIFY(!LinkStatus::Instance().IsLost());
}

// A window's own enabling while the link is lost is kept for later, not carried out; the link up
// again gives each button the state the window last asked for.
void TestLinkLost::gateFollowsTheWindowWhileLost()
{
    QWidget window;
    auto *asked = new QPushButton(&window);
    auto *refused = new QPushButton(&window);
    auto *other = new QPushButton(&window);
    refused->setEnabled(false);
    TalkingButtons::Of(window).Add({asked, refused});
    QCOMPARE(&TalkingButtons::Of(window), &TalkingButtons::Of(window));

    LinkStatus::Instance().NoteLost();
    QVERIFY(!asked->isEnabled());
    QVERIFY(!refused->isEnabled());
    QVERIFY(other->isEnabled()); // not a talking button
    asked->setEnabled(true);  // as a command's end gives its button back
    refused->setEnabled(true);
    refused->setEnabled(false);
    QVERIFY(!asked->isEnabled());

    auto *late = new QPushButton(&window);
    TalkingButtons::Of(window).Add({late});
    QVERIFY(!late->isEnabled()); // a window made while lost

    LinkStatus::Instance().NoteUpAgain();
    QVERIFY(asked->isEnabled());
    QVERIFY(!refused->isEnabled());
    QVERIFY(late->isEnabled());
}

QTEST_MAIN(TestLinkLost)
#include "tst_linklost.moc"
