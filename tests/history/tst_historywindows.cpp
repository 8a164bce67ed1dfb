// Every window that writes to the module, driven as the engineer drives it against a simulated
// module with the history kept: the events each leaves, newest first, with the value the module
// held before (known from the reads the program made anyway) and how the module answered.

#include "adjust/frmSetComp.h"
#include "adjust/frmSetZeroSpan.h"
#include "adjust/frmZeroSpan.h"
#include "app/HistoryKeeping.h"
#include "editors/frmAlarm.h"
#include "editors/frmBurnout.h"
#include "editors/frmCJM.h"
#include "editors/frmLineNoise.h"
#include "editors/frmTimeCon.h"
#include "editors/frmType.h"
#include "history/SqliteHistoryStore.h"
#include "link/ItemMap.h"
#include "link/ModuleCommand.h"
#include "panels/DiscretePanel.h"
#include "settings/CounterSettings.h"
#include "settings/ModbusSettings.h"
#include "tests/adjust/AdjustTestSupport.h"
#include "tests/editors/EditorFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Selects the entry by exact text and then emits activated itself, because setCurrentIndex alone
// does not emit the activated signal that a user's choice sends. A missing entry fails the test
// through QVERIFY2, which returns only from this helper, so the caller carries on.
void Pick(QComboBox *list, const QString &text)
{
    const int index = list->findText(text, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
    emit list->activated(index);
}

// Order matters: "VQ7S_UT8" is checked for UT8 before K6. Any model with neither mark, "VQ7_L7"
// included, counts as KindUt5.
int KindOf(const QString &model)
{
    return model.contains(QLatin1String("UT8")) ? KindUt8
           : model.contains(QLatin1String("K6")) ? KindK6
                                                 : KindUt5;
}

// "write Burnout/3: 1 -> 2 confirmed"; a module-wide setting has no channel, an old value the
// program did not know reads "?".
QString Compact(const HistoryEvent &e)
{
    QString text = KindName(e.kind) + QLatin1Char(' ') + e.setting;
    if (e.channel)
        text += QLatin1Char('/') + QString::number(*e.channel);
    // Values appear as stored, so a "01" sent stays "01", as in the line noise row. A missing new
    // value prints "?" just as a missing old one does.
    return text + QStringLiteral(": %1 -> %2 %3")
                      .arg(e.oldValue.value_or(QStringLiteral("?")),
                           e.newValue.value_or(QStringLiteral("?")), OutcomeName(e.outcome));
}

// The module as a row needs it before the program connects.
void Prepare(SimModule &m, const QString &window)
{
    // Each branch seeds the values that the row's expected events list as old ones: Modbus node 17
    // becomes "17 -> 12", preset 250 becomes "250 -> 0" and line noise 2 becomes "2 -> 01". A
    // window name with no branch gets only the option code.
    m.setOptionCode(48);
    if (window == QLatin1String("burnout")) {
        // The old burnout in the expected events depends on this choice: 1 when kind() is 6,
        // otherwise 2.
        m.setBurnout(m.kind() == 6 ? 1 : 2);
    } else if (window == QLatin1String("filter")) {
        m.setFilterText(QStringLiteral("1.0"));
    } else if (window == QLatin1String("line noise")) {
        m.setLineNoise(2);
    } else if (window == QLatin1String("alarm")) {
        m.setOutput(1, 0);
    } else if (window == QLatin1String("cjm")) {
        m.setCjmTemperature(20.0);
        m.setCjmVoltage(0.6);
    } else if (window == QLatin1String("modbus") || window == QLatin1String("restart")) {
        m.setModbus(Item::ModbusNode, 17);
        for (int16_t item : {Item::ModbusBaud, Item::ModbusParity, Item::ModbusStopBits,
                             Item::ModbusFloat})
            m.setModbus(item, 1);
    } else if (window == QLatin1String("count")) {
        m.setOutput(3, 0);
        m.setPreset(3, 250);
    } else if (window.startsWith(QLatin1String("count set"))) {
        m.setPulseEdge(0);
        m.setCountZero(0);
        m.setRateMemory(1);
    } else if (window == QLatin1String("zero")) {
        // The zero and span rows run on channels 3 and 5, the same channels the window selects
        // later. A type code that is not accepted fails the test here.
        QVERIFY(m.setTypeCode(3, 0));
        m.setInput(3, 12.3);
    } else if (window == QLatin1String("span")) {
        QVERIFY(m.setTypeCode(5, 5));
        m.setZeroSpan(5, 1, 0.0, 1.0);
        m.setInput(5, 0.008);
    } else if (window == QLatin1String("reset")) {
        // These values are seeded but the reset never reads them, so its event still shows the old
        // value as "?".
        m.setZeroSpan(9, 2, 0.25, 1.5);
    } else if (window == QLatin1String("line resistance")) {
        QVERIFY(m.setTypeCode(1, 49));
        m.setInput(1, 24.0);
    }
}

// Channel 3 gives "D03" and channel 12 gives "D12". The zero and span hooks are keyed on this
// command.
QByteArray DataCommand(int channel)
{
    return "D" + QByteArray::number(channel).rightJustified(2, '0');
}

} // namespace

class TestHistoryWindows : public QObject
{
    Q_OBJECT
private slots:
    // Each row starts from a reset program state. Cleanup stops recording, requires that no module
    // command is still running and unloads every form, so a row that failed midway cannot carry
    // over into the next.
    void init() { ResetProgramState(); }
    void cleanup()
    {
        StopHistory();
        QVERIFY(!ModuleCommand::Running());
        Forms::unloadAll();
    }

    void windowWrites_data();
    void windowWrites();
};

void TestHistoryWindows::windowWrites_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("wire");       // every command after Connect
    QTest::addColumn<QStringList>("events"); // the newest, newest first
    QTest::addColumn<int>("count");          // every event after Connect

    // Builds "G01 I20 D011 I20 D021 ... I20 D161". Each write is the channel padded to two digits
    // followed by the value 1, one burnout write per channel 1 to 16.
    QString sixteen = QStringLiteral("G01");
    for (int ch = 1; ch <= 16; ++ch)
        sixteen += QStringLiteral(" I20 D%1%2").arg(ch, 2, 10, QLatin1Char('0')).arg(1);

    QTest::newRow("input type, UT5 channel 9")
        << "type" << "VQ7_UT5" << "" << "G01 I05 D0917 I25 D090"
        << QStringList{"write CJC switch/9: 1 -> 0 confirmed", "write Input type/9: 0 -> 17 confirmed"} << 2;
    QTest::newRow("input type, K6 channel 5")
        << "type" << "VQ7_K6" << "" << "G01 I05 D0548"
        << QStringList{"write Input type/5: 52 -> 48 confirmed"} << 1;
    // Only the two newest of the 16 events are compared by text; count checks that all 16 exist.
    QTest::newRow("burnout, UT5 every channel")
        << "burnout" << "VQ7_UT5" << "" << sixteen
        << QStringList{"write Burnout/16: 2 -> 1 confirmed", "write Burnout/15: 2 -> 1 confirmed"} << 16;
    QTest::newRow("burnout, UT8 module-wide")
        << "burnout" << "VQ7S_UT8" << "" << "G01 I20 D2"
        << QStringList{"write Burnout: 1 -> 2 confirmed"} << 1;
    QTest::newRow("filter, UT8")
        << "filter" << "VQ7S_UT8" << "" << "G01 I16 D2.5"
        << QStringList{"write Filter time constant: 1.0 -> 2.5 confirmed"} << 1;
    QTest::newRow("line noise, UT8")
        << "line noise" << "VQ7S_UT8" << "" << "G01 I15 D01"
        << QStringList{"write Line noise filter: 2 -> 01 confirmed"} << 1; // as sent
    QTest::newRow("alarm output, UT8")
        << "alarm" << "VQ7S_UT8" << "" << "G01 I07 D011"
        << QStringList{"write Discrete output/1: 0 -> 1 confirmed"} << 1;
    QTest::newRow("cold-junction sensor, UT5")
        << "cjm" << "VQ7_UT5" << "" << "I23 D I24 D G01 I23 D25.500 I24 D0.550"
        << QStringList{"write CJM voltage: 0.600 -> 0.550 confirmed",
                       "write CJM temperature: 20.000 -> 25.500 confirmed"} << 2;
    QTest::newRow("Modbus settings, UT5")
        << "modbus" << "VQ7_UT5" << "" << "G01 I80 D I81 D I83 D I84 D I86 D I81 D2 I83 D2 I84 D0 I86 D0"
        << QStringList{"write Modbus float order: 1 -> 0 confirmed", "write Modbus stop bits: 1 -> 0 confirmed",
                       "write Modbus parity: 1 -> 2 confirmed", "write Modbus baud rate: 1 -> 2 confirmed"} << 4;
    QTest::newRow("Modbus settings, UT8 with its node address")
        << "modbus" << "VQ7S_UT8" << "" << "G01 I80 D I81 D I83 D I84 D I86 D I80 D12 I81 D2 I83 D2 I84 D0 I86 D0"
        << QStringList{"write Modbus float order: 1 -> 0 confirmed", "write Modbus stop bits: 1 -> 0 confirmed",
                       "write Modbus parity: 1 -> 2 confirmed", "write Modbus baud rate: 1 -> 2 confirmed",
                       "write Modbus node: 17 -> 12 confirmed"} << 5;
    QTest::newRow("System Restart, UT5")
        << "restart" << "VQ7_UT5" << "" << "G01 I80 D I81 D I83 D I84 D I86 D G99 I90 DRESET G01"
        << QStringList{"restart Restart: ? -> RESET confirmed"} << 1;
    QTest::newRow("counter output and preset, L7 channel 3")
        << "count" << "VQ7_L7" << "" << "G01 I07 D031 I09 D030"
        << QStringList{"write Count preset/3: 250 -> 0 confirmed", "write Discrete output/3: 0 -> 1 confirmed"} << 2;
    QTest::newRow("counter settings, L7")
        << "count set" << "VQ7_L7" << "" << "G01 I10 D I11 D I14 D I10 D1 I11 D1 I14 D0"
        << QStringList{"write Rate memory: 1 -> 0 confirmed", "write Count zero: 0 -> 1 confirmed",
                       "write Pulse edge: 0 -> 1 confirmed"} << 3;
    // The second download records the values the first one left as its old values. Writes whose
    // old and new values are equal still make an event, so six are recorded in all.
    QTest::newRow("counter settings downloaded twice, L7")
        << "count set twice" << "VQ7_L7" << "" << "G01 I10 D I11 D I14 D I10 D1 I11 D1 I14 D0 I10 D1 I11 D1 I14 D0"
        << QStringList{"write Rate memory: 0 -> 0 confirmed", "write Count zero: 1 -> 1 confirmed",
                       "write Pulse edge: 1 -> 1 confirmed", "write Rate memory: 1 -> 0 confirmed"} << 6;
    QTest::newRow("zero adjustment, UT5 channel 3")
        << "zero" << "VQ7_UT5" << "" << "I18 D03 I03 D03 I03 D03 I18 D0312.500 I03 D03"
        << QStringList{"calibration Zero offset/3: 0.000000 -> 12.500 confirmed"} << 1;
    QTest::newRow("span adjustment, UT5 channel 5")
        << "span" << "VQ7_UT5" << "" << "G01 I17 D05 I19 D05 I03 D05 I03 D05 I19 D050.010 I03 D05"
        << QStringList{"calibration Span coefficient/5: 1.000000 -> 0.010 confirmed"} << 1;
    QTest::newRow("zero/span reset, UT5 channel 9")
        << "reset" << "VQ7_UT5" << "" << "G01 I17 D090"
        << QStringList{"calibration Zero/span state/9: ? -> 0 confirmed"} << 1;
    QTest::newRow("line resistance, K6 channel 1")
        << "line resistance" << "VQ7_K6" << "" << "I03 D01 I04 D01 I21 D011 I03 D01 I04 D01"
        << QStringList{"calibration Compensation/1: ? -> 1 confirmed"} << 1;
    // The refusal at channel 3 ends the run: the wire stops after D031, and only three events are
    // recorded, with the refused one newest.
    QTest::newRow("burnout refused at channel 3, UT5")
        << "burnout" << "VQ7_UT5" << "refuse:cmd=D031" << "G01 I20 D011 I20 D021 I20 D031"
        << QStringList{"write Burnout/3: 2 -> 1 refused", "write Burnout/2: 2 -> 1 confirmed",
                       "write Burnout/1: 2 -> 1 confirmed"} << 3;
    QTest::newRow("System Restart refused, UT5")
        << "restart" << "VQ7_UT5" << "refuse:cmd=DRESET" << "G01 I80 D I81 D I83 D I84 D I86 D G99 I90 DRESET G01"
        << QStringList{"restart Restart: ? -> RESET refused"} << 1;
    // With Timer1 shortened below, the silent module yields a "no answer" event instead of a
    // confirmation.
    QTest::newRow("filter unanswered, UT8")
        << "filter" << "VQ7S_UT8" << "silence:cmd=D2.5" << "G01 I16 D2.5"
        << QStringList{"write Filter time constant: 1.0 -> 2.5 no answer"} << 1;
}

void TestHistoryWindows::windowWrites()
{
    QFETCH(QString, window);
    QFETCH(QString, model);
    QFETCH(QString, fault);
    QFETCH(QString, wire);
    QFETCH(QStringList, events);
    QFETCH(int, count);
    // The database lives in a temporary folder that is removed when the row ends. It is opened for
    // reading only after StopHistory.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("history.sqlite"));
    StartHistory(path);
    // Prepare runs inside ConnectModule, so the seeded values are already in the module when the
    // program reads it during the connection.
    auto module = ConnectModule(model, [&](SimModule &m) { Prepare(m, window); });
    QVERIFY(G.LinkUp);
    Forms::get<frmMain>().Timer1().setInterval(300); // an unanswered write is given up sooner
    // The fault is added only once the link is up, after the connection's own exchange.
    if (!fault.isEmpty())
        QVERIFY(module->addFault(fault));
    frmMain &main = Forms::get<frmMain>();

    QString shownBefore, shownAfter; // what the calibration window shows of the setting
    // Answers queued here are used by the windows and confirmation boxes that open during the
    // trigger or click that follows. pending() must be zero at the end, so every queued answer was
    // consumed.
    ModalAnswerer answers;
    MsgRecorder boxes;
    // In the plain editor branches, the window's actions and the confirmation answer are queued
    // first, and only then does the menu item or panel button open the window.
    if (window == QLatin1String("type")) {
        const bool k6 = KindOf(model) == KindK6;
        WithWindow<frmType>(answers, [&](frmType &w) {
            Pick(w.cboType, k6 ? QStringLiteral("JPt100(JIS'89)") : QStringLiteral("K(CA)"));
            w.cmdDownload->click();
        });
        Confirm(answers, true);
        // Channel 5 on K6 and channel 9 on UT5 match the channels in those rows' expected events.
        PanelOf(KindOf(model)).cmdCh(k6 ? 5 : 9)->click();
    } else if (window == QLatin1String("burnout")) {
        WithWindow<frmBurnout>(answers, [&](frmBurnout &w) {
            Pick(w.cboBurnout, KindOf(model) == KindUt8 ? QStringLiteral("Down") : QStringLiteral("Up"));
            w.cmdDownload->click();
        });
        Confirm(answers, true);
        main.mnuConfigBurnout->trigger();
    } else if (window == QLatin1String("filter")) {
        WithWindow<frmTimeCon>(answers, [&](frmTimeCon &w) {
            w.txtFilter->setText(QStringLiteral("2.5"));
            w.cmdDownload->click();
        });
        Confirm(answers, true);
        main.mnuConfigFilter->trigger();
    } else if (window == QLatin1String("line noise")) {
        WithWindow<frmLineNoise>(answers, [&](frmLineNoise &w) {
            Pick(w.cboLineNoise, QStringLiteral("50Hz"));
            w.cmdDownload->click();
        });
        Confirm(answers, true);
        main.mnuConfigLineNoise->trigger();
    } else if (window == QLatin1String("alarm")) {
        WithWindow<frmAlarm>(answers, [&](frmAlarm &w) {
            w.optAlarm(1)->click();
            w.cmdDownload->click();
        });
        Confirm(answers, true);
        main.mnuAlarmOutput->trigger();
    } else if (window == QLatin1String("cjm")) {
        WithWindow<frmCJM>(answers, [&](frmCJM &w) {
            w.Text1->setText(QStringLiteral("25.5"));
            w.Text2->setText(QStringLiteral("0.55"));
            w.cmdDown->click();
        });
        Confirm(answers, true);
        main.mnuConfigCJM->trigger();
    } else if (window == QLatin1String("modbus") || window == QLatin1String("restart")) {
        // This window stays open after its download, so the handler presses Exit itself. The
        // confirmation is queued before the button that asks for it.
        answers.expect<ModbusWindow>([&](ModbusWindow &w) {
            QPointer<ModbusWindow> guard(&w); // a failed restart closes the window
            Confirm(answers, true);
            if (window == QLatin1String("restart")) {
                w.cmdVQ7Res->click();
            } else {
                if (auto *ut8 = qobject_cast<frmModSetUt8 *>(&w))
                    ut8->txtAddress->setText(QStringLiteral("12"));
                // One position is set per ModbusWindow list, without emitting activated. The wire
                // column shows which of these are actually written.
                const int positions[] = {2, 0, 2, 0, 0};
                for (int i = 0; i < ModbusWindow::Lists; ++i)
                    w.cboData(i)->setCurrentIndex(positions[i]);
                w.cmdDnload->click();
            }
            if (guard)
                w.cmdExit->click();
        });
        main.mnuConfigModBus->trigger();
    } else if (window == QLatin1String("count")) {
        answers.expect<frmCount>([&](frmCount &w) {
            w.optDO(1)->click();
            w.txtPreset->setText(QStringLiteral("0"));
            Confirm(answers, true);
            w.cmdDownload->click();
            w.cmdExit->click();
        });
        Forms::get<frmL7>().cmdCh(3)->click();
    } else if (window.startsWith(QLatin1String("count set"))) {
        answers.expect<frmCountSet>([&](frmCountSet &w) {
            w.optEdge(1)->setChecked(true);
            w.optCntZero(0)->setChecked(true); // Clear
            w.optCntRate(0)->setChecked(true);
            Confirm(answers, true);
            w.cmdDnload->click();
            if (window.endsWith(QLatin1String("twice"))) {
                Confirm(answers, true);
                w.cmdDnload->click();
            }
            w.cmdExit->click();
        });
        main.mnuConfigCount->trigger();
    } else if (window == QLatin1String("zero") || window == QLatin1String("span")) {
        const bool zero = window == QLatin1String("zero");
        const int channel = zero ? 3 : 5;
        const QByteArray d = DataCommand(channel);
        // Captured by value because the handler runs later, when the menu opens the window.
        // Clicking Zero or Span is followed by frmSetZeroSpan, which the next expectation answers.
        answers.expect<frmZeroSpan>([=](frmZeroSpan &w) {
            QPointer<frmZeroSpan> guard(&w);
            w.cboChannel->setCurrentIndex(channel - 1);
            (zero ? w.cmdZero : w.cmdSpan)->click();
            if (guard)
                w.cmdExit->click();
        });
        answers.expect<frmSetZeroSpan>([&, zero, d](frmSetZeroSpan &w) {
            // The value before is read as soon as the window opens, ahead of the hooks on the data
            // command.
            shownBefore = w.lblRetdata->text();
            QPointer<frmSetZeroSpan> shown(&w);
            const QString entry = zero ? QStringLiteral("12.5") : QStringLiteral("10");
            // The QPointer copies make each hook do nothing once the window is gone. The true
            // value typed in is 12.5 for zero and 10 for span.
            OnCommand(*module, d, 1, [shown, entry] {
                if (!shown)
                    return;
                shown->txtReal->setText(entry);
                shown->cmdOK->click();
            });
            // The second hook waits until the window is waiting again, records what it shows and
            // closes it. shownAfter is captured by reference and compared only after the trigger
            // returns.
            OnCommand(*module, d, 2, [&, shown] {
                if (!shown)
                    return;
                WhenWaiting(*shown, [&, shown] {
                    shownAfter = shown->lblRetdata->text();
                    shown->cmdExit->click();
                });
            });
        });
        main.mnuAdjZeroSpan->trigger();
    } else if (window == QLatin1String("reset")) {
        answers.expect<frmZeroSpan>([](frmZeroSpan &w) {
            QPointer<frmZeroSpan> guard(&w);
            w.cboChannel->setCurrentIndex(8);
            w.cmdReset->click();
            if (guard)
                w.cmdExit->click();
        });
        main.mnuAdjZeroSpan->trigger();
    } else if (window == QLatin1String("line resistance")) {
        answers.expect<frmSetComp>([&](frmSetComp &w) {
            w.cboChannel->setCurrentIndex(0);
            w.cboChannel_Click();
            QPointer<frmSetComp> shown(&w);
            // The same hook pattern serves the compensation window on channel 1: cmd0 is pressed
            // on one D01, and Exit once the window waits after a later D01.
            OnCommand(*module, "D01", 2, [shown] {
                if (shown)
                    shown->cmd0->click();
            });
            OnCommand(*module, "D01", 4, [shown] {
                if (shown)
                    WhenWaiting(*shown, [shown] { shown->cmdExit->click(); });
            });
        });
        main.mnuAdjComp->trigger();
    } else {
        QFAIL(qPrintable(window));
    }
    // Every queued answer must have met its window, with no problems reported.
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(answers.pending(), 0);
    // The exact command sequence after Connect is compared as one string.
    QCOMPARE(module->commandsText(), wire);
    // Recording ends before the store is opened again for reading.
    StopHistory();

    SqliteHistoryStore store(path);
    QList<HistoryEvent> found =
        store.timeline(model, module->identityText(Item::SerialNumber));
    // The timeline is newest first, so the Connect that opened the session is its last entry. It
    // is removed so that count and the compared list cover only the window's events.
    QVERIFY(!found.isEmpty());
    QCOMPARE(found.last().kind, HistoryKind::Connect);
    found.removeLast();
    QStringList seen;
    for (const HistoryEvent &e : found) {
        seen << Compact(e);
        // An old value says when and how the program came to know it.
        QCOMPARE(!e.oldKnown.isEmpty(), e.oldValue.has_value());
        QCOMPARE(e.model, model);
    }
    QCOMPARE(seen.mid(0, events.size()), events);
    QCOMPARE(int(found.size()), count);
    // Both shown values exist exactly in the zero and span rows, and in no other row.
    QCOMPARE(!shownBefore.isEmpty() && !shownAfter.isEmpty(),
             window == QLatin1String("zero") || window == QLatin1String("span"));
    if (!shownBefore.isEmpty()) {
        // The calibration as the window shows it: the offset or coefficient before, and the one
        // the module worked out from the true value sent (its answer).
        QVERIFY(found.first().oldValue);
        // Compared at three decimals: the stored old value "0.000000" of the zero row formats to
        // "0.000", and "1.000000" of the span row to "1.000". Each must equal the label text the
        // window showed.
        QCOMPARE(QString::number(found.first().oldValue->toDouble(), 'f', 3), shownBefore);
        QCOMPARE(QString::number(found.first().detail.toDouble(), 'f', 3), shownAfter);
    }
}

QTEST_MAIN(TestHistoryWindows)
#include "tst_historywindows.moc"
