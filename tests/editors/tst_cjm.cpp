// The cold-junction sensor settings: the reads at opening and on Upload, the limit checks before
// anything is sent, and Download with its echo checks, against a simulated UT5 module.

#include "editors/frmCJM.h"
#include "tests/editors/EditorFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Each test starts from init, which connects the main window to a simulated UT5 module whose
// transcript is then cleared, so the transcript holds only the editor's commands. The editor is
// opened from the menu or by frmCJM::CJM(); when its modal window appears, WithWindow runs the
// test's steps inside it, and Confirm answers the confirmation that the Download click opens. Each
// message box is compared as one "title | icon | prompt" line, using the constants below, which
// the data rows combine in the order the boxes appeared.
const QString UploadIncomplete =
    QStringLiteral("CJM Reference Temperature | critical | Upload Incomplete");
const QString DownloadIncomplete =
    QStringLiteral("CJM Reference Temperature | critical | Download Incomplete");
const QString TempCheck = QStringLiteral(
    "CJM Temp Check | exclamation | Output set point must be 0.000degC to 100.000degC.");
const QString VoltCheck =
    QStringLiteral("CJM Voltage Check | exclamation | Output set point must be 0.400V to 0.700V.");
// One of these appears for every unanswered exchange: in the no-link download row the three tries
// of G01 give three of them.
const QString Timeout = QStringLiteral("Send/Receive | critical | Timeout");

} // namespace

class TestCjm : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and before every data row, so each row starts with a new
    // link and the same 7.000 and 0.500. The checks and the failed downloads rely on those values
    // to show that nothing was stored.
    void init()
    {
        ResetProgramState();
        module = ConnectTo(QStringLiteral("VQ7_UT5"));
        QVERIFY(G.LinkUp);
        Forms::get<frmMain>().Timer1().setInterval(150);
        G.CjmTemp = QStringLiteral("7.000");
        G.CjmVolt = QStringLiteral("0.500");
    }

    void opening();
    void openingReadFails_data();
    void openingReadFails();
    void checks_data();
    void checks();
    void download_data();
    void download();
    void upload_data();
    void upload();

private:
    // Shared with ConnectTo; faults and readings set on it apply to the exchanges that follow.
    std::shared_ptr<SimModule> module;
};

void TestCjm::opening()
{
    module->setCjmTemperature(25.5);
    module->setCjmVoltage(0.6);
    QStringList shown;
    ModalAnswerer answers;
    MsgRecorder boxes;
    WithWindow<frmCJM>(answers, [&](frmCJM &w) {
        shown << w.lblTempMin->text() << w.Text1->text() << w.lblUnit1->text() << w.lblTempMax->text()
              << w.lblVolMin->text() << w.Text2->text() << w.lblUnit2->text() << w.lblVolMax->text();
    });
    Forms::get<frmMain>().mnuConfigCJM->trigger();

    QCOMPARE(answers.shown(), QStringList{"frmCJM"});
    // The readings 25.5 and 0.6 appear with three decimals as 25.500 and 0.600, between the fixed
    // limit labels.
    QCOMPARE(shown, (QStringList{"0.000", "25.500", "degC", "100.000", "0.400", "0.600", "V", "0.700"}));
    // The present link, no group select: the command is enabled only while the link is up.
    QCOMPARE(Commands(*module), (QStringList{"I23", "D", "I24", "D"}));
    // The window was closed by WithWindow after the steps, so none is left loaded.
    QVERIFY(boxes.boxes().isEmpty());
    QVERIFY(!Forms::ifLoaded<frmCJM>());
}

void TestCjm::openingReadFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");
    // Silence on item 23 stops the read after I23, so I24 is never sent; a garbled voltage is read
    // in full but its answer is rejected, with no Timeout.
    QTest::newRow("temperature unanswered") << "silence:item=23" << QStringList{"I23", "D"}
                                            << QStringList{Timeout, UploadIncomplete};
    QTest::newRow("voltage garbled") << "garble:item=24" << QStringList{"I23", "D", "I24", "D"}
                                     << QStringList{UploadIncomplete};
}

// A failed read tells the user once and the window is not shown.
void TestCjm::openingReadFails()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    QVERIFY(module->addFault(fault));
    ModalAnswerer answers;
    MsgRecorder recorder;
    // Opens the editor directly; because the read fails first, no window is shown and the answerer
    // records nothing.
    frmCJM::CJM();
    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
    QVERIFY(answers.shown().isEmpty());
    QVERIFY(!Forms::ifLoaded<frmCJM>());
}

void TestCjm::checks_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("volt");
    QTest::addColumn<QString>("refusal"); // "" the checks pass and the confirmation is asked

    // The limits are exclusive: 0 and 100 are refused, while 0.001 and 99.999 pass.
    QTest::newRow("temperature 0") << "0" << "0.55" << TempCheck;
    QTest::newRow("temperature 100") << "100" << "0.55" << TempCheck;
    QTest::newRow("temperature 0.001") << "0.001" << "0.55" << "";
    QTest::newRow("temperature 99.999") << "99.999" << "0.55" << "";
    QTest::newRow("temperature with a decimal comma") << "25,5" << "0.55" << "";
    QTest::newRow("temperature not a number counts as 0") << "abc" << "0.55" << TempCheck;
    QTest::newRow("temperature below zero") << "-5" << "0.55" << TempCheck;
    // Values written as 0.000 and 100.000: the limits themselves.
    QTest::newRow("temperature 0.0001 rounds onto the limit") << "0.0001" << "0.55" << TempCheck;
    QTest::newRow("temperature 99.9996 rounds onto the limit") << "99.9996" << "0.55" << TempCheck;
    QTest::newRow("voltage 0.4") << "25" << "0.4" << VoltCheck;
    QTest::newRow("voltage 0.7") << "25" << "0.7" << VoltCheck;
    QTest::newRow("voltage 0.55") << "25" << "0.55" << "";
    QTest::newRow("voltage 0.7 written as 0.700 from 0.6999") << "25" << "0.6999" << VoltCheck;
    // The temperature is checked first, and its refusal is the only box, although 0.9 V is also
    // out of range.
    QTest::newRow("a bad temperature hides a bad voltage") << "0" << "0.9" << TempCheck;
    // The value written is the number of the text, reformatted: there is nothing to refuse.
    QTest::newRow("temperature with a unit sign") << QString::fromUtf8("25.5\u00b0") << "0.55" << "";
    // The literal is split so that the 5 is not read as part of the \x01 hex escape.
    QTest::newRow("temperature with a control character") << "25\x01" "5" << "0.55" << "";
    QTest::newRow("voltage with a double quote") << "25" << "0.5\"" << "";
}

// The checks run before the confirmation and before any communication; a value that passes is
// asked to be confirmed, and Cancel leaves CjmTemp and CjmVolt as they were.
void TestCjm::checks()
{
    QFETCH(QString, temp);
    QFETCH(QString, volt);
    QFETCH(QString, refusal);
    bool open = false;
    ModalAnswerer answers;
    WithWindow<frmCJM>(answers, [&](frmCJM &w) {
        module->clearTranscript();
        w.Text1->setText(temp);
        w.Text2->setText(volt);
        w.cmdDown->click();
    }, &open);
    // The confirmation is expected only for a value that passes; it is answered with Cancel, so
    // nothing is sent.
    if (refusal.isEmpty())
        Confirm(answers, false);
    MsgRecorder boxes;
    frmCJM::CJM();

    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(Boxes(boxes), refusal.isEmpty() ? QStringList{} : QStringList{refusal});
    QCOMPARE(answers.shown().contains(QStringLiteral("frmDialog")), refusal.isEmpty());
    // The transcript was cleared inside the steps, so an empty one shows that neither a refusal
    // nor a Cancel sent anything, not even the group select.
    QVERIFY(module->transcript().isEmpty());
    // Neither a refusal nor a Cancel closes the editor.
    QVERIFY(open);
    QCOMPARE(G.CjmTemp, QStringLiteral("7.000"));
    QCOMPARE(G.CjmVolt, QStringLiteral("0.500"));
}

void TestCjm::download_data()
{
    QTest::addColumn<QString>("temp");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("echo"); // the module's echo of the temperature, when it differs
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("cjmTemp");
    QTest::addColumn<QString>("cjmVolt");
    QTest::addColumn<bool>("open");
    // A full download: the group select, then item 23 written with the temperature and item 24
    // with the voltage, each given three decimals (0.55 becomes 0.550).
    const QStringList both{"G01", "I23", "D25.500", "I24", "D0.550"};

    QTest::newRow("25,5 written as 25.500") << "25,5" << "" << QByteArray() << both << QStringList{} << "25.500" << "0.550" << true;
    QTest::newRow("25.5 with a degree sign written as 25.500") << QString::fromUtf8("25.5\u00b0") << ""
        << QByteArray() << both << QStringList{} << "25.500" << "0.550" << true;
    QTest::newRow("echo 25.5 for 25.500 agrees") << "25.5" << "" << QByteArray("25.5") << both
        << QStringList{} << "25.500" << "0.550" << true;
    // The echo is compared as a number, with a decimal comma accepted, so 25,500 agrees with
    // 25.500.
    QTest::newRow("echo 25,500 with a decimal comma agrees") << "25.5" << "" << QByteArray("25,500") << both
        << QStringList{} << "25.500" << "0.550" << true;
    // A wrong temperature echo stops the download before I24: CjmTemp already reads 25.500,
    // CjmVolt stays 0.500, and the window closes.
    QTest::newRow("echo 25.4 fails and closes") << "25.5" << "" << QByteArray("25.4")
        << QStringList{"G01", "I23", "D25.500"} << QStringList{DownloadIncomplete} << "25.500" << "0.500" << false;
    QTest::newRow("voltage refused: temperature stays written") << "25.5" << "refuse:item=24" << QByteArray() << both
        << QStringList{"Parameter Write | critical | invalid data D0.550\r\r\nat item 24", DownloadIncomplete}
        << "25.500" << "0.550" << false;
    // G01 is tried three times, each try ending in a Timeout, followed by the group error and the
    // failure reported by CommOpen; nothing is written, so both stored values keep their values
    // from init.
    QTest::newRow("no link: closes, CommOpen tells why") << "25.5" << "silence:cmd=G01" << QByteArray()
        << QStringList{"G01", "G01", "G01"}
        << QStringList{Timeout, Timeout, Timeout, "Group Command Error | exclamation | Out=G01\r\r\nIn =",
                       "Communication | exclamation | Communication failed"}
        << "7.000" << "0.500" << false;
}

void TestCjm::download()
{
    QFETCH(QString, temp);
    QFETCH(QString, fault);
    QFETCH(QByteArray, echo);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    QFETCH(QString, cjmTemp);
    QFETCH(QString, cjmVolt);
    QFETCH(bool, open);
    QString confirmation;
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmCJM>(answers, [&](frmCJM &w) {
        module->clearTranscript();
        // Rows without a fault have an empty string, which this check accepts even if addFault
        // rejects it.
        QVERIFY(module->addFault(fault) || fault.isEmpty());
        if (!echo.isEmpty())
            module->addFault(SimFault::wrongEcho(echo).onItem(23));
        w.Text1->setText(temp);
        w.Text2->setText(QStringLiteral("0.55"));
        w.cmdDown->click();
    }, &stillOpen);
    // The confirmation opens from the cmdDown click inside the steps; it is answered with OK and
    // its text is kept for the comparison below.
    Confirm(answers, true, &confirmation);
    frmCJM::CJM();

    QCOMPARE(confirmation, QStringLiteral("Starting download for CJM Setting."));
    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
    QCOMPARE(G.CjmTemp, cjmTemp);
    QCOMPARE(G.CjmVolt, cjmVolt);
    QCOMPARE(stillOpen, open);
}

void TestCjm::upload_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("text1");
    QTest::addColumn<bool>("open");
    // The upload sends the group select, then reads both items again; the module's 31.25 is shown
    // as 31.250.
    QTest::newRow("new values shown") << "" << QStringList{"G01", "I23", "D", "I24", "D"}
                                      << QStringList{} << "31.250" << true;
    // The temperature is already shown when the voltage read fails and the window closes.
    QTest::newRow("voltage unanswered closes") << "silence:item=24"
        << QStringList{"G01", "I23", "D", "I24", "D"} << QStringList{Timeout, UploadIncomplete}
        << "31.250" << false;
}

void TestCjm::upload()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, boxes);
    QFETCH(QString, text1);
    QFETCH(bool, open);
    QString shown;
    bool stillOpen = false;
    ModalAnswerer answers;
    MsgRecorder recorder;
    WithWindow<frmCJM>(answers, [&](frmCJM &w) {
        module->clearTranscript();
        module->setCjmTemperature(31.25);
        QVERIFY(module->addFault(fault) || fault.isEmpty());
        w.cmdUp->click();
        // Read inside the steps, because the window may be closed once they return.
        shown = w.Text1->text();
    }, &stillOpen);
    frmCJM::CJM();

    QCOMPARE(Commands(*module), commands);
    QCOMPARE(Boxes(recorder), boxes);
    QCOMPARE(shown, text1);
    QCOMPARE(stillOpen, open);
}

QTEST_MAIN(TestCjm)
#include "tst_cjm.moc"
