// The History window against a simulated module: what it lists after a connect and an editor
// write, its filters, the location tag, a configuration saved and put back into the module, the
// timeline as CSV, and what it says when no history is kept.

#include "app/HistoryKeeping.h"
#include "app/frmDialog.h"
#include "base/Resources.h"
#include "editors/frmType.h"
#include "files/ConfigFile.h"
#include "files/frmHistory.h"
#include "history/HistoryRecorder.h"
#include "history/SqliteHistoryStore.h"
#include "link/ItemMap.h"
#include "link/TxtBus.h"
#include "model/ModuleImage.h"
#include "connection/DisplayRules.h"
#include "panels/AnalogPanel.h"
#include "panels/PanelOfKind.h"
#include "tests/support/SimFixture.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

const QString Ut5 = QStringLiteral("VQ7_UT5");

// Channel 3 changed with the type editor, as a user does it: from the type the module held
// (17) to J(IC).
void editChannel3()
{
    ModalAnswerer answers;
    answers.expect<frmType>([](frmType &w) {
        w.cboChannel->setCurrentIndex(2);
        emit w.cboChannel->activated(2);
        w.cboType->setCurrentIndex(w.cboType->findText(QStringLiteral("J(IC)")));
        emit w.cboType->activated(w.cboType->currentIndex());
        w.cmdDownload->click();
        w.cmdExit->click();
    });
    answers.expect<frmDialog>([](frmDialog &dialog) { dialog.OKButton->click(); });
    AnalogPanelOfKind(KindUt5)->cmdCh(1)->click();
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
}

// The events on view as "kind/channel", in the order shown.
QStringList shownEvents(const frmHistory &window)
{
    QStringList rows;
    for (const HistoryEvent &e : window.Shown())
        rows << QStringLiteral("%1/%2").arg(KindName(e.kind)).arg(e.channel.value_or(0));
    return rows;
}

// The timeline as the user reads it: one line per row, cells apart by " | ", a row of a whole
// write indented under it.
QStringList timelineText(const QTreeWidget &tree, const QList<int> &columns)
{
    QStringList lines;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(&tree)); *it; ++it) {
        QStringList cells;
        for (int c : columns)
            cells << (*it)->text(c);
        lines << ((*it)->parent() ? QStringLiteral("  ") : QString()) + cells.join(" | ");
    }
    return lines;
}

bool selectKind(frmHistory &window, HistoryKind kind)
{
    for (const HistoryEvent &e : window.Shown()) {
        if (e.kind == kind)
            return window.SelectEvent(e.id);
    }
    return false;
}

// Answers the next file dialog with a name.
void answerFile(ModalAnswerer &answers, const QString &name)
{
    answers.expect<QFileDialog>([=](QFileDialog &dialog) {
        dialog.selectFile(name);
        if (auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            edit->setText(QFileInfo(name).fileName());
        static_cast<QDialog &>(dialog).done(QDialog::Accepted);
    });
}

// RFC 4180 read back: records of fields, quotes undone.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record << std::exchange(field, QString());
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            record << std::exchange(field, QString());
            records << std::exchange(record, QStringList());
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

} // namespace

class TestHistoryWindow : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        ResetProgramState();
        m_folder = std::make_unique<QTemporaryDir>();
        m_path = m_folder->filePath(QStringLiteral("history.sqlite"));
    }
    void cleanup()
    {
        StopHistory();
        Forms::unloadAll();
        SetUiLanguage(UiLanguage::English);
    }

    void listsTheModuleAndItsTimeline();
    void filters_data();
    void filters();
    void locationTagIsKeptAndShownAfterReopening();
    void saveAsWritesExactlyTheSnapshot();
    void restorePutsTheFirstConfigurationBack();
    void restoreIsRefused_data();
    void restoreIsRefused();
    void csvExportReadsBack();
    void saysWhyNoHistoryIsShown_data();
    void saysWhyNoHistoryIsShown();
    void moduleCommandsAreAwayWhileMonitoring();
    void settingsAreNamedInTheUserLanguage_data();
    void settingsAreNamedInTheUserLanguage();

private:
    // History kept in the test's file; the main window connected to a UT5 whose channel 3 held
    // type 17, then changed with the editor.
    std::shared_ptr<SimModule> connectAndEdit()
    {
        StartHistory(m_path, [](const QString &) {});
        auto module = ConnectMainTo(Ut5, [](SimModule &m) { QVERIFY(m.setTypeCode(3, 17)); });
        editChannel3();
        return module;
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

// File, History... lists the module met (the one on the line chosen) with its changes, and its
// timeline newest first: the editor's write with the value before and after, then the connect.
void TestHistoryWindow::listsTheModuleAndItsTimeline()
{
    auto module = connectAndEdit();
    QVERIFY(G.LinkUp);
    QCOMPARE_NE(module->typeCode(3), 17);
    const QString serial = module->identityText(Item::SerialNumber);
    frmMain &main = Forms::get<frmMain>();
    QVERIFY(main.tbToolbar->actions().contains(main.mnuFileHistory));
    main.mnuFileHistory->trigger();

    frmHistory *window = frmHistory::IfOpen();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->lblNoHistory->isHidden());
    QCOMPARE(window->grdModules->rowCount(), 1);
    QCOMPARE(window->grdModules->item(0, frmHistory::ModModel)->text(), Ut5);
    QCOMPARE(window->grdModules->item(0, frmHistory::ModSerial)->text(), serial);
    QCOMPARE(window->grdModules->item(0, frmHistory::ModChanges)->text(), QStringLiteral("2"));
    QVERIFY(window->grdModules->item(0, 0)->isSelected());
    const QString written = QString::number(module->typeCode(3));
    QCOMPARE(timelineText(*window->tvwTimeline,
                          {frmHistory::ColKind, frmHistory::ColChannel, frmHistory::ColSetting,
                           frmHistory::ColChange, frmHistory::ColOutcome}),
             (QStringList{
                 QStringLiteral("Write | 3 | CJC switch | 1 \u2192 0 | confirmed"),
                 QStringLiteral("Write | 3 | Input type | 17 \u2192 %1 | confirmed").arg(written),
                 QStringLiteral("Connect |  |  |  | confirmed"),
             }));
    // Local time, to the second.
    QVERIFY(QDateTime::fromString(window->tvwTimeline->topLevelItem(0)->text(frmHistory::ColTime),
                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                .isValid());
}

void TestHistoryWindow::filters_data()
{
    QTest::addColumn<int>("channel"); // 0: all
    QTest::addColumn<int>("kind");    // -1: all
    QTest::addColumn<QStringList>("shown");
    const int all = -1;
    QTest::newRow("everything") << 0 << all
                                << QStringList{"write/3", "write/1", "connect/0", "location/0"};
    QTest::newRow("channel 3") << 3 << all << QStringList{"write/3"};
    QTest::newRow("channel 1") << 1 << all << QStringList{"write/1"};
    QTest::newRow("channel 16, nothing") << 16 << all << QStringList{};
    QTest::newRow("writes") << 0 << int(HistoryKind::Write) << QStringList{"write/3", "write/1"};
    QTest::newRow("connects") << 0 << int(HistoryKind::Connect) << QStringList{"connect/0"};
    QTest::newRow("locations") << 0 << int(HistoryKind::Location) << QStringList{"location/0"};
    QTest::newRow("writes on channel 1") << 1 << int(HistoryKind::Write)
                                         << QStringList{"write/1"};
    QTest::newRow("connects on channel 3") << 3 << int(HistoryKind::Connect) << QStringList{};
    QTest::newRow("restores") << 0 << int(HistoryKind::Restore) << QStringList{};
}

// The channel and kind chosen narrow the timeline to the events of both.
void TestHistoryWindow::filters()
{
    QFETCH(int, channel);
    QFETCH(int, kind);
    QFETCH(QStringList, shown);
    StartHistory(m_path, [](const QString &) {});
    auto module = ConnectMainTo(Ut5);
    HistoryStore &store = HistoryRecorder::Current()->Store();
    const QString serial = module->identityText(Item::SerialNumber);
    // Older than the connect: the tag set before.
    HistoryEvent tag = NewHistoryEvent(HistoryKind::Location, Ut5, serial);
    tag.time = tag.time.addSecs(-60);
    tag.newValue = QStringLiteral("Cabinet 3");
    tag.outcome = HistoryOutcome::Confirmed;
    QVERIFY(!store.append(tag).isNull());
    QString reply;
    QVERIFY(ParameterWrite(Item::InputType, 1, QStringLiteral("18"), reply));
    QVERIFY(ParameterWrite(Item::InputType, 3, QStringLiteral("18"), reply));

    frmHistory &window = frmHistory::Open();
    window.cboChannel->setCurrentIndex(channel);
    if (kind >= 0)
        window.cboKind->setCurrentIndex(window.cboKind->findData(kind));
    QCOMPARE(shownEvents(window), shown);
    QCOMPARE(window.tvwTimeline->topLevelItemCount(), shown.size());
}

// The location typed in the modules list is stored (the tag before kept as an event) and shown
// when the window is made again.
void TestHistoryWindow::locationTagIsKeptAndShownAfterReopening()
{
    StartHistory(m_path, [](const QString &) {});
    auto module = ConnectMainTo(Ut5);
    const QString serial = module->identityText(Item::SerialNumber);
    const QStringList tags{QStringLiteral("Cabinet 3 / TT-101"), QStringLiteral("盤 4 / TT-102")};
    for (const QString &tag : tags) {
        frmHistory &window = frmHistory::Open();
        window.grdModules->item(0, frmHistory::ModLocation)->setText(tag);
        QTest::qWait(0);
        window.close();
        delete &window;
        QVERIFY(!frmHistory::IfOpen());
    }

    frmHistory &window = frmHistory::Open();
    QCOMPARE(window.grdModules->item(0, frmHistory::ModLocation)->text(), tags.last());
    window.cboKind->setCurrentIndex(window.cboKind->findData(int(HistoryKind::Location)));
    QCOMPARE(timelineText(*window.tvwTimeline, {frmHistory::ColChange}),
             (QStringList{tags.first() + QStringLiteral(" \u2192 ") + tags.last(),
                          QStringLiteral(" \u2192 ") + tags.first()}));
    StopHistory();
    SqliteHistoryStore store(m_path);
    QCOMPARE(store.modules().value(0).location, tags.last());
    QCOMPARE(store.modules().value(0).serial, serial);
}

// Save As writes the configuration as the history keeps it, byte for byte.
void TestHistoryWindow::saveAsWritesExactlyTheSnapshot()
{
    connectAndEdit();
    frmHistory &window = frmHistory::Open();
    QVERIFY(selectKind(window, HistoryKind::Connect));
    const QString key = window.Shown().constLast().snapshotAfter;
    QVERIFY(!key.isEmpty());
    const QString path = m_folder->filePath(QStringLiteral("found.vq7"));
    ModalAnswerer answers;
    answerFile(answers, path);
    MsgRecorder boxes;
    window.cmdSaveAs->click();
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(boxes.count(), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QCOMPARE(saved, HistoryRecorder::Current()->Store().snapshot(key)->toUtf8());
    QVERIFY(ParseConfigFile(saved));
}

// Restore of the configuration found at the connect, after the editor changed channel 3: the
// confirmation shows what it changes against what the module holds, the module gets the type it
// had back, and the history has the restore with the row of the setting it changed.
void TestHistoryWindow::restorePutsTheFirstConfigurationBack()
{
    auto module = connectAndEdit();
    const int16_t edited = module->typeCode(3);
    QCOMPARE_NE(edited, 17);
    frmHistory &window = frmHistory::Open();
    QVERIFY(selectKind(window, HistoryKind::Connect));
    const QString found = window.Shown().constLast().snapshotAfter;
    QStringList differences;
    ModalAnswerer answers;
    answers.expect<QDialog>([&](QDialog &dialog) {
        QCOMPARE(dialog.objectName(), QStringLiteral("dlgRestore"));
        auto *grid = dialog.findChild<QTableWidget *>(QStringLiteral("grdDiff"));
        QVERIFY(grid);
        for (int r = 0; r < grid->rowCount(); ++r) {
            differences << QStringLiteral("%1 %2: %3 -> %4")
                               .arg(grid->item(r, 0)->text(), grid->item(r, 1)->text(),
                                    grid->item(r, 2)->text(), grid->item(r, 3)->text());
        }
        dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    });
    MsgRecorder boxes;
    module->clearTranscript();
    window.cmdRestore->click();
    QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
    QCOMPARE(boxes.prompts(), QStringList{});
    // What the module holds now (channel 3 as the editor left it) against what is put back.
    QCOMPARE(differences, (QStringList{QStringLiteral("3 Input Type: J(IC) -> K(CA)"),
                                       QStringLiteral("3 CJC SW: OFF -> ON")}));
    QCOMPARE(module->typeCode(3), int16_t(17));
    QCOMPARE(module->cjcSwitch(3), 1);

    // The restore, newest, with its one row under it; found before the write.
    window.cboKind->setCurrentIndex(0);
    QCOMPARE(timelineText(*window.tvwTimeline,
                          {frmHistory::ColKind, frmHistory::ColChannel, frmHistory::ColChange,
                           frmHistory::ColOutcome}),
             (QStringList{
                 QStringLiteral("Restore |  |  | confirmed"),
                 QStringLiteral("  Write | 3 | %1 \u2192 17 | confirmed").arg(edited),
                 QStringLiteral("  Write | 3 | 0 \u2192 1 | confirmed"),
                 QStringLiteral("Write | 3 | 1 \u2192 0 | confirmed"),
                 QStringLiteral("Write | 3 | 17 \u2192 %1 | confirmed").arg(edited),
                 QStringLiteral("Connect |  |  | confirmed"),
             }));
    // What was written is the configuration found, the very same text.
    QCOMPARE(window.Shown().constFirst().snapshotAfter, found);
    QCOMPARE(window.Shown().at(1).parent, window.Shown().constFirst().id);
    StopHistory();
    SqliteHistoryStore store(m_path);
    const QList<HistoryEvent> events =
        store.timeline(Ut5, module->identityText(Item::SerialNumber),
                       {std::nullopt, HistoryKind::Restore, -1});
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].outcome, HistoryOutcome::Confirmed);
}

void TestHistoryWindow::restoreIsRefused_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("not connected") << "disconnected" << "no module is connected";
    QTest::newRow("another module") << "other serial" << "the module connected is";
}

// A configuration goes back only into the module it came from, while connected: otherwise one
// box says why, nothing goes over the line and nothing is recorded.
void TestHistoryWindow::restoreIsRefused()
{
    QFETCH(QString, situation);
    QFETCH(QString, refusal);
    auto module = connectAndEdit();
    frmHistory &window = frmHistory::Open();
    QVERIFY(selectKind(window, HistoryKind::Connect));
    if (situation == QLatin1String("disconnected")) {
        Forms::get<frmMain>().mnuConnDisConn->trigger();
        QVERIFY(!G.LinkUp);
    } else {
        // Another module of the same model on the same cable.
        Forms::get<frmMain>().mnuConnDisConn->trigger();
        module->setIdentityText(Item::SerialNumber, QStringLiteral("99999"));
        ModalAnswerer answers;
        answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
        Forms::get<frmMain>().mnuConnConn->trigger();
        QVERIFY(G.LinkUp);
        QCOMPARE(ModuleImage::Instance().Serial(), QStringLiteral("99999"));
    }
    module->clearTranscript();
    ModalAnswerer answers;
    MsgRecorder boxes;
    window.cmdRestore->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.prompts().first().contains(refusal), qPrintable(boxes.prompts().first()));
    QCOMPARE(answers.shown(), QStringList{});
    QCOMPARE(CommandsOf(*module), QStringList{});
    QVERIFY(!selectKind(window, HistoryKind::Restore));
    window.Reload();
    QVERIFY(!selectKind(window, HistoryKind::Restore));
}

// The timeline exported reads back field for field: commas, quotes and Japanese in a tag, ISO
// times with their offset, old and new values apart.
void TestHistoryWindow::csvExportReadsBack()
{
    auto module = connectAndEdit();
    const QString tag = QStringLiteral("盤 3, \"TT-101\"\nrear");
    QVERIFY(HistoryRecorder::Current()->Store().setLocation(
        Ut5, module->identityText(Item::SerialNumber), tag));
    frmHistory &window = frmHistory::Open();
    const QString path = m_folder->filePath(QStringLiteral("timeline.csv"));
    ModalAnswerer answers;
    answerFile(answers, path);
    MsgRecorder boxes;
    window.cmdExport->click();
    QCOMPARE(boxes.count(), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
    QCOMPARE(records.size(), 1 + window.Shown().size());
    QCOMPARE(records[0].mid(0, 6), (QStringList{"Model", "Serial number", "Time", "Event",
                                                "Channel", "Setting"}));
    const QRegularExpression iso(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d)$)"));
    for (qsizetype r = 1; r < records.size(); ++r) {
        QCOMPARE(records[r].size(), records[0].size());
        QVERIFY2(iso.match(records[r][2]).hasMatch(), qPrintable(records[r][2]));
    }
    // Newest first: the tag, the editor's two writes, the connect.
    QCOMPARE(records[1].mid(3), (QStringList{"Location", "", "", "", tag, "confirmed",
                                             window.Shown()[0].operatorName.isEmpty()
                                                 ? window.Shown()[0].operatorLogin
                                                 : window.Shown()[0].operatorName,
                                             window.Shown()[0].host, "", ""}));
    QCOMPARE(records[2].mid(3, 5), (QStringList{"Write", "3", "CJC switch", "1", "0"}));
    QCOMPARE(records[3].mid(3, 5),
             (QStringList{"Write", "3", "Input type", "17", QString::number(module->typeCode(3))}));
    QCOMPARE(records[4][3], QStringLiteral("Connect"));
    QCOMPARE(records[1][0], Ut5);
}

void TestHistoryWindow::saysWhyNoHistoryIsShown_data()
{
    QTest::addColumn<bool>("keeping");    // a history started at all
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("says");
    QTest::newRow("no history") << false << false << "--no-history";
    QTest::newRow("no history, Japanese") << false << true << "--no-history";
    QTest::newRow("store cannot open") << true << false << "History is not being kept";
}

// With no history to show the window says so, and why, in place of empty lists.
void TestHistoryWindow::saysWhyNoHistoryIsShown()
{
    QFETCH(bool, keeping);
    QFETCH(bool, japanese);
    QFETCH(QString, says);
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    if (keeping)
        StartHistory(m_folder->path(), [](const QString &) {}); // a folder: no file to open
    ConnectMainTo(Ut5);
    frmHistory &window = frmHistory::Open();
    QVERIFY(window.lblNoHistory->isVisible());
    QVERIFY2(window.lblNoHistory->text().contains(says), qPrintable(window.lblNoHistory->text()));
    if (keeping)
        QVERIFY(window.lblNoHistory->text().contains(
            HistoryRecorder::Current()->Store().status().why));
    QCOMPARE(window.lblNoHistory->text().contains(QStringLiteral("履歴")), japanese);
    // The reason instead of lists that could only stay empty.
    QCOMPARE(window.grdModules->rowCount(), 0);
    QVERIFY(window.grdModules->isHidden());
    QVERIFY(window.tvwTimeline->isHidden());
    QVERIFY(window.cmdRestore->isHidden());
    QVERIFY(window.cmdClose->isVisible());
}

// While monitoring runs, what would talk to the module or wait in a file dialog is away; Show is
// not, and all are back once it ends.
void TestHistoryWindow::moduleCommandsAreAwayWhileMonitoring()
{
    connectAndEdit();
    frmHistory &window = frmHistory::Open();
    QVERIFY(selectKind(window, HistoryKind::Connect));
    const QList<QPushButton *> away{window.cmdCompareModule, window.cmdCompareFile,
                                    window.cmdSaveAs, window.cmdRestore, window.cmdExport};
    auto enabled = [&] {
        QStringList states;
        for (QPushButton *b : away)
            states << b->objectName() + (b->isEnabled() ? " on" : " off");
        return states.join(", ");
    };
    const QString allOn = enabled();
    QVERIFY2(!allOn.contains(QLatin1String("off")), qPrintable(allOn));
    NotifyMonitor(MonitorEvent::Started);
    NotifyMonitor(MonitorEvent::SweepDone);
    QVERIFY2(!enabled().contains(QLatin1String(" on")), qPrintable(enabled()));
    QVERIFY(window.cmdShow->isEnabled());
    NotifyMonitor(MonitorEvent::Ended);
    QCOMPARE(enabled(), allOn);
}

void TestHistoryWindow::settingsAreNamedInTheUserLanguage_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("shown"); // event, setting, newest first
    QTest::newRow("English") << false
                             << QStringList{"Write Item 42", "Write CJC switch", "Write Input type",
                                            "Connect "};
    QTest::newRow("Japanese") << true
                              << QStringList{"書き込み Item 42", "書き込み CJC SW",
                                             "書き込み 入力タイプ", "接続 "};
}

// The history keeps its own names of the settings; the window gives them in the user's language,
// and a name it does not know (a later version's) as kept.
void TestHistoryWindow::settingsAreNamedInTheUserLanguage()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, shown);
    SetUiLanguage(japanese ? UiLanguage::Japanese : UiLanguage::English);
    auto module = connectAndEdit();
    HistoryEvent later =
        NewHistoryEvent(HistoryKind::Write, Ut5, module->identityText(Item::SerialNumber));
    later.setting = QStringLiteral("Item 42");
    later.outcome = HistoryOutcome::Confirmed;
    QVERIFY(!HistoryRecorder::Current()->Store().append(later).isNull());
    frmHistory &window = frmHistory::Open();
    QCOMPARE(timelineText(*window.tvwTimeline, {frmHistory::ColKind, frmHistory::ColSetting})
                 .replaceInStrings(QStringLiteral(" | "), QStringLiteral(" ")),
             shown);
}

QTEST_MAIN(TestHistoryWindow)
#include "tst_frmhistory.moc"
