// The communication log: what a connect with trouble leaves in it (lines in wire order, marks,
// counters), the window's filter, pause, clear and saving, opening it while monitoring runs, and
// the bound of its ring.

#include "app/frmCommLog.h"
#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Platform.h"
#include "base/Resources.h"
#include "link/CommLog.h"
#include "model/Globals.h"
#include "sim/SimModule.h"
#include "sim/SimSerialPort.h"
#include "tests/support/SimFixture.h"
#include "tests/support/TestSupport.h"
#include "trend/frmTrend.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// The lines of the log as (command | reply | notes), visible forms.
QStringList logLines(qint64 from = CommLog::Instance().firstSeq())
{
    const CommLog &log = CommLog::Instance();
    QStringList lines;
    for (qint64 seq = from; seq < log.endSeq(); ++seq) {
        const CommLog::Line line = log.line(seq);
        lines << CommLog::visible(line.command) + " | " + CommLog::visible(line.reply) + " | " +
                     CommLog::notesText(line);
    }
    return lines;
}

// The commands of the exchanges in the log, as the module's transcript holds them.
QStringList loggedCommands()
{
    const CommLog &log = CommLog::Instance();
    QStringList commands;
    for (qint64 seq = log.firstSeq(); seq < log.endSeq(); ++seq) {
        if (log.kindOf(seq) == CommLog::Kind::Exchange)
            commands << QString::fromLatin1(log.line(seq).command.chopped(1));
    }
    return commands;
}

QList<qint64> countersOf(const CommLog::Counters &c)
{
    return {c.exchanges,  c.timeouts,   c.refusals, c.retries,
            c.staleBytes, c.portErrors, c.invalid,  c.notSent};
}

// Answers a file dialog as a user types the name and presses Save.
void typeFileName(QFileDialog &dialog, const QString &path)
{
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog.selectFile(path);
    static_cast<QDialog &>(dialog).accept();
}

void answerPortDialog(ModalAnswerer &answers)
{
    answers.expect<frmCommPort>([](frmCommPort &dialog) { dialog.cmdOK->click(); });
}

} // namespace

Q_DECLARE_METATYPE(Platform)

class TestCommLog : public QObject
{
    Q_OBJECT
private slots:
    void init() { ResetProgramState(); }

    void connectWithTrouble_data();
    void connectWithTrouble();
    void windowFiltersPausesClearsAndSaves();
    void savedLogHasThePlatformsLineEnds_data();
    void savedLogHasThePlatformsLineEnds();
    void openingWhileMonitoringHoldsNothing();
    void ringIsBounded();
    void linesBelongToTheItemSelected();
    void firstOpensClearOfTheMenus();
    void ctrlLFromEveryWindow();
};

void TestCommLog::connectWithTrouble_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QString>("opened"); // the port as the log names it
    // A Linux build opens the standard /dev/ttyS0 of its own file system.
    if (BuiltPlatform == Platform::Linux)
        QTest::newRow("Linux") << Platform::Linux << "COM1 (/dev/ttyS0)";
    QTest::newRow("Windows: the standard COM1 is its own device") << Platform::Windows << "COM1";
}

// A connect on which the first group select times out (its late reply arriving while the connect
// waits for it before the next try), and the module refuses one read: every exchange is a line,
// in wire order, with the time-out, the retry, the discarded bytes and the refusal marked and
// counted.
void TestCommLog::connectWithTrouble()
{
    QFETCH(Platform, platform);
    QFETCH(QString, opened);
    SetCurrentPlatform(platform);
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    module->addFault(SimFault::delay(300).onCommand("G01").limit(1));
    module->addFault(SimFault::refuse().onItem(93).limit(1));
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(200);
    QVERIFY(CommLog::Instance().recording());

    MsgRecorder boxes;
    ModalAnswerer answers;
    answerPortDialog(answers);
    main.mnuConnConn->trigger();
    QVERIFY(G.LinkUp);
    QCOMPARE(boxes.prompts(), QStringList{}); // the connect tells only when it gives up

    QCOMPARE(loggedCommands(), CommandsOf(*module));
    const QStringList lines = logLines();
    QCOMPARE(lines.mid(0, 5),
             (QStringList{" |  | " + opened + " opened", "G01<CR> |  | time-out",
                          "G01<CR> | Denter item<CR> | retry; 12 stale bytes discarded: "
                          "Denter item<CR>",
                          "I90<CR> | D90<CR> | ", "D<CR> | DVQ7_UT5<CR> | "}));
    const qsizetype refused = lines.indexOf("D<CR> | Dillegal OPE<CR> | refused");
    QVERIFY2(refused > 0, qPrintable(lines.join('\n')));
    QCOMPARE(lines.at(refused - 1), QStringLiteral("I93<CR> | D93<CR> | "));
    QCOMPARE(lines.count("D<CR> | Dillegal OPE<CR> | refused"), 1);

    // exchanges, time-outs, refusals, retries, stale bytes, port errors, invalid, not sent
    const qint64 exchanges = module->transcript().size();
    QCOMPARE(countersOf(CommLog::Instance().counters()),
             (QList<qint64>{exchanges, 1, 1, 1, 12, 0, 0, 0}));

    // Each line has its time and, once answered in time, its round trip.
    const CommLog::Line retry = CommLog::Instance().line(CommLog::Instance().firstSeq() + 2);
    QVERIFY(retry.roundTripUs >= 0 && retry.roundTripUs < 200000);
    QVERIFY(qAbs(retry.atMs - QDateTime::currentMSecsSinceEpoch()) < 60000);
    QCOMPARE(CommLog::Instance().line(CommLog::Instance().firstSeq() + 1).roundTripUs, -1);
}

void TestCommLog::windowFiltersPausesClearsAndSaves()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    module->addFault(SimFault::refuse().onItem(93).limit(1));
    frmMain &main = Forms::get<frmMain>();
    {
        ModalAnswerer answers;
        answerPortDialog(answers);
        MsgRecorder boxes;
        main.mnuConnConn->trigger();
        QVERIFY(G.LinkUp);
    }
    frmCommLog &window = frmCommLog::Open(main);
    QVERIFY(!window.isHidden());
    QCOMPARE(&frmCommLog::Open(main), &window); // one window, brought up again
    const CommLog &log = CommLog::Instance();
    QCOMPARE(window.model().rowCount(), int(log.endSeq() - log.firstSeq()));
    QCOMPARE(window.lblCount(0)->text(),
             QStringLiteral("Exchanges: %1").arg(module->transcript().size()));
    QCOMPARE(window.lblCount(2)->text(), QStringLiteral("Refusals: 1"));

    // The filter: the item's select and its data command, nothing else.
    const int index = window.cboItem->findData(93);
    QVERIFY(index > 0);
    QCOMPARE(window.cboItem->itemText(index), QStringLiteral("Item 93"));
    window.cboItem->setCurrentIndex(index);
    emit window.cboItem->activated(index);
    QStringList shown;
    for (int row = 0; row < window.model().rowCount(); ++row) {
        QStringList cells;
        for (int column = CommLogModel::CommandColumn; column <= CommLogModel::ReplyColumn;
             ++column)
            cells << window.model().index(row, column).data().toString();
        cells << window.model().index(row, CommLogModel::NotesColumn).data().toString();
        shown << cells.join(" | ");
    }
    QCOMPARE(shown, (QStringList{"I93<CR> | D93<CR> | ", "D<CR> | Dillegal OPE<CR> | refused"}));

    // Saved as text: a head, then the lines shown.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    {
        ModalAnswerer answers;
        answers.expect<QFileDialog>([&path](QFileDialog &dialog) {
            dialog.selectFile(path);
            static_cast<QDialog &>(dialog).accept(); // as its Save button does
        });
        MsgRecorder boxes;
        window.cmdSave->click();
        QTRY_VERIFY(QFileInfo::exists(path));
        QVERIFY2(answers.problems().isEmpty(), qPrintable(answers.problems().join(" / ")));
        QVERIFY(boxes.boxes().isEmpty());
    }
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList text = QString::fromUtf8(saved.readAll()).split('\n');
    QVERIFY(text.at(0).startsWith("Tarvik communication log, saved "));
    QVERIFY2(text.at(1).startsWith(QStringLiteral("Exchanges: %1, Time-outs: 0, Refusals: 1, ")
                                       .arg(module->transcript().size())),
             qPrintable(text.at(1)));
    QCOMPARE(text.at(2), QStringLiteral("Lines shown: 2 (Item 93)"));
    QCOMPARE(text.size(), 7); // head, empty line, two lines, and the end of the last
    QVERIFY2(text.at(4).contains(QRegularExpression(
                 R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  I93<CR>\s+D93<CR>\s+\d+\.\d ms$)")),
             qPrintable(text.at(4)));
    QVERIFY2(text.at(5).contains(
                 QRegularExpression(R"(  D<CR>\s+Dillegal OPE<CR>\s+\d+\.\d ms\s+refused$)")),
             qPrintable(text.at(5)));
    saved.close();

    // The same name again: refused with a word, the file stays as it was. The box is a real one
    // here: it stays when the file dialog it answers is gone.
    {
        ModalAnswerer answers;
        answers.expect<QFileDialog>([&path](QFileDialog &dialog) {
            dialog.activateWindow(); // as the window a user answers is
            [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&dialog);
            typeFileName(dialog, path);
        });
        SetMsgBoxHook({});
        const auto quiet = qScopeGuard([] { InstallTestFallbacks(); });
        window.cmdSave->click();
        const auto shownBoxes = [] {
            QList<QMessageBox *> boxes;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
                    boxes << box;
            }
            return boxes;
        };
        QTRY_VERIFY(!window.saveDialog());
        QTest::qWait(50); // the dialog's deferred deletion
        QCOMPARE(shownBoxes().size(), 1);
        QMessageBox *box = shownBoxes().first();
        QCOMPARE(box->text(), LoadResString(4732).arg(QDir::toNativeSeparators(path)));
        box->close();
        QVERIFY(answers.problems().isEmpty());
    }
    QVERIFY(saved.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(QString::fromUtf8(saved.readAll()).split('\n'), text);
    saved.close();

    // Pause: what goes over the line meanwhile is not kept; the log says where it paused.
    window.cboItem->setCurrentIndex(0);
    emit window.cboItem->activated(0);
    window.cmdPause->click();
    QCOMPARE(window.cmdPause->text(), QStringLiteral("Resume"));
    const qint64 exchangesBefore = log.counters().exchanges;
    const qint64 end = log.endSeq();
    {
        MsgRecorder boxes;
        main.mnuConnDisConn->trigger();
        ModalAnswerer answers;
        answerPortDialog(answers);
        main.mnuConnConn->trigger();
        QVERIFY(G.LinkUp);
    }
    window.cmdPause->click();
    QCOMPARE(window.cmdPause->text(), QStringLiteral("Pause"));
    QCOMPARE(log.counters().exchanges, exchangesBefore);
    QCOMPARE(logLines(end - 1), (QStringList{" |  | log paused", " |  | log resumed"}));

    window.cmdClear->click();
    QCOMPARE(window.model().rowCount(), 0);
    QCOMPARE(countersOf(log.counters()), (QList<qint64>{0, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(window.lblCount(0)->text(), QStringLiteral("Exchanges: 0"));

    // It goes with the main window.
    Forms::unload<frmMain>();
    QVERIFY(!frmCommLog::IfOpen());
}

// The log opens while monitoring runs, from a button no monitoring state takes away, and the loop
// goes on polling while it is open, also while its Save dialog waits for a name for longer than a
// reply may take.
// A saved log is a text file for the platform's own editors: every line ends in CR LF on Windows,
// in LF alone on Linux, the empty line after the head and the last line's end included.
void TestCommLog::savedLogHasThePlatformsLineEnds_data()
{
    QTest::addColumn<Platform>("platform");
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("Linux") << Platform::Linux << QByteArray("\n");
    QTest::newRow("Windows") << Platform::Windows << QByteArray("\r\n");
}

void TestCommLog::savedLogHasThePlatformsLineEnds()
{
    QFETCH(Platform, platform);
    QFETCH(QByteArray, lineEnd);
    SetCurrentPlatform(platform);
    CommLog &log = CommLog::Instance();
    log.setRecording(true);
    for (const QByteArray command : {"I05\r", "D\r"}) {
        LinkRecord record;
        record.command = command;
        record.reply = "D05\r";
        log.linkRecord(record);
    }
    frmCommLog window;
    window.Refresh();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    QString error;
    QVERIFY2(window.SaveTo(path, &error), qPrintable(error));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Three lines of head, an empty line, the two exchanges.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), 7);
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(bytes.count(lineEnd), 6);
    QCOMPARE(bytes.count('\r'), lineEnd.count('\r') * 6); // no other CR than the line ends'
    QVERIFY2(lines.at(4).contains("I05<CR>"), lines.at(4).constData());
}

void TestCommLog::openingWhileMonitoringHoldsNothing()
{
    auto module = InstallSimModule(QStringLiteral("VQ7_UT5"));
    module->setDeterministic(true);
    frmMain &main = Forms::get<frmMain>();
    {
        ModalAnswerer answers;
        answerPortDialog(answers);
        MsgRecorder boxes;
        main.mnuConnConn->trigger();
        QVERIFY(G.LinkUp);
    }
    main.Timer1().setInterval(300); // a short reply time-out: the save dialog stays open longer
    QCOMPARE(main.tbCommLog->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("during.txt"));
    ModalAnswerer answers;
    answers.expect<QFileDialog>([&path](QFileDialog &dialog) {
        QTimer::singleShot(1000, &dialog, [&dialog, &path] { typeFileName(dialog, path); });
    });
    int openedAt = -1;
    int savedAt = -1;
    int whileSaving = 0;
    bool savePressed = false;
    bool enabledThen = false;
    bool heldThen = true;
    QMetaObject::Connection watch =
        QObject::connect(module.get(), &SimModule::exchanged, &main, [&](const SimExchange &) {
            const int n = module->exchangeCount();
            frmCommLog *window = frmCommLog::IfOpen();
            if (openedAt < 0 && G.MonitorOn && n > 0) {
                openedAt = n;
                enabledThen = main.tbCommLog->isEnabled();
                QTimer::singleShot(0, &main, [&] {
                    main.tbCommLog->trigger();
                    heldThen = G.MonitorHold;
                });
            } else if (!savePressed && window && n >= openedAt + 20) {
                savePressed = true;
                QTimer::singleShot(0, window, [window] { window->cmdSave->click(); });
            } else if (window && window->saveDialog()) {
                ++whileSaving;
            } else if (savedAt < 0 && QFileInfo::exists(path)) {
                savedAt = n;
            } else if (savedAt >= 0 && n >= savedAt + 20) {
                G.MonitorOn = false; // Stop
            }
        });
    QTimer guard;
    guard.setSingleShot(true);
    // As Stop does, also for a loop that is held.
    QObject::connect(&guard, &QTimer::timeout, [] {
        G.MonitorOn = false;
        G.MonitorHold = false;
    });
    guard.start(15000);
    MsgRecorder boxes;
    main.mnuMonitorStart->trigger();
    QObject::disconnect(watch);

    QVERIFY(guard.isActive());
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QVERIFY(answers.problems().isEmpty());
    QVERIFY(enabledThen);
    QVERIFY(!heldThen);
    auto *window = frmCommLog::IfOpen();
    QVERIFY(window && !window->isHidden());
    QVERIFY2(whileSaving >= 20, qPrintable(QString::number(whileSaving)));
    QVERIFY(savedAt > openedAt);
    QCOMPARE(CommLog::Instance().counters().timeouts, 0);
    window->Refresh();
    QCOMPARE(window->model().rowCount(),
             int(CommLog::Instance().endSeq() - CommLog::Instance().firstSeq()));
}

// Past its capacity the log keeps the newest lines; its counters go on counting; lines with long
// texts kept on the side leave with their lines; the window follows.
void TestCommLog::ringIsBounded()
{
    CommLog &log = CommLog::Instance();
    log.setRecording(true);
    log.clear();
    const qint64 first = log.endSeq();
    const int extra = 1234;
    const int total = CommLog::Capacity + extra;
    for (int i = 0; i < total; ++i) {
        LinkRecord record;
        record.atMs = 1000 + i;
        record.command = "D" + QByteArray::number(i) + "\r";
        // Every hundredth reply is too long for the line's own room.
        record.reply =
            i % 100 == 0 ? "D" + QByteArray(60, 'x') + "\r" : "D" + QByteArray::number(i) + "\r";
        log.linkRecord(record);
    }
    QCOMPARE(log.endSeq() - log.firstSeq(), qint64(CommLog::Capacity));
    QCOMPARE(log.firstSeq(), first + extra);
    QCOMPARE(log.counters().exchanges, qint64(total));
    QCOMPARE(log.line(log.firstSeq()).command, "D" + QByteArray::number(extra) + "\r");
    QCOMPARE(log.line(log.endSeq() - 1).command, "D" + QByteArray::number(total - 1) + "\r");
    QCOMPARE(log.line(log.firstSeq() - 1).seq, qint64(-1));    // gone
    const qint64 longOne = first + ((extra + 99) / 100) * 100; // the first long reply still kept
    QCOMPARE(log.line(longOne).reply, "D" + QByteArray(60, 'x') + "\r");
    QCOMPARE(log.sideEntries(), qsizetype(CommLog::Capacity / 100));

    frmCommLog window;
    QCOMPARE(window.model().rowCount(), CommLog::Capacity);
    QCOMPARE(window.model().seqAt(0), log.firstSeq());
    for (int i = 0; i < 10; ++i) {
        LinkRecord record;
        record.command = "I05\r";
        record.reply = "D05\r";
        log.linkRecord(record);
    }
    window.Refresh();
    QCOMPARE(window.model().rowCount(), CommLog::Capacity);
    QCOMPARE(window.model().seqAt(0), log.firstSeq());
    QCOMPARE(window.model().seqAt(CommLog::Capacity - 1), log.endSeq() - 1);
}

// A data command belongs to the item the last select that went out chose; a select refused before
// it reached the line chose nothing, and a group select leaves no item selected.
void TestCommLog::linesBelongToTheItemSelected()
{
    CommLog &log = CommLog::Instance();
    log.setRecording(true);
    const qint64 first = log.endSeq();
    const auto add = [&log](const QByteArray &command, quint16 flags = 0) {
        LinkRecord record;
        record.command = command;
        record.reply = flags ? QByteArray() : QByteArray("D0\r");
        record.flags = flags;
        log.linkRecord(record);
    };
    add("I05\r");
    add("D03\r");
    add("I07\r", LinkRecord::NotSent);
    add("D\r");
    add("G01\r");
    add("D\r");
    QList<qint16> items;
    for (qint64 seq = first; seq < log.endSeq(); ++seq)
        items << log.itemOf(seq);
    QCOMPARE(items,
             (QList<qint16>{5, 5, CommLog::NoItem, 5, CommLog::GroupSelect, CommLog::NoItem}));
    QCOMPARE(log.items(), QList<qint16>{5});
}

// Not over the main window's menus and toolbar, whole on the screen.
void TestCommLog::firstOpensClearOfTheMenus()
{
    frmMain &main = Forms::get<frmMain>();
    main.move(0, 0);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    frmCommLog &window = frmCommLog::Open(main);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect menus(main.menuBar()->mapToGlobal(QPoint(0, 0)),
                      main.tbToolbar->mapToGlobal(
                          QPoint(main.tbToolbar->width() - 1, main.tbToolbar->height() - 1)));
    QVERIFY2(!window.frameGeometry().intersects(menus),
             qPrintable(QStringLiteral("log at %1,%2; menus down to %3")
                            .arg(window.x())
                            .arg(window.y())
                            .arg(menus.bottom())));
    const QRect screen = main.screen()->availableGeometry();
    // Whole on the screen; only a screen narrower than the window's least width (the test's)
    // leaves its right edge out, and then it starts at the screen's left edge.
    const QRect frame = window.frameGeometry();
    QVERIFY(screen.contains(frame.topLeft()));
    QVERIFY(frame.bottom() <= screen.bottom());
    if (window.minimumSizeHint().width() <= screen.width())
        QVERIFY(frame.right() <= screen.right());
    else
        QCOMPARE(frame.left(), screen.left());
    // Moved by the user, it stays where they put it.
    window.move(window.pos() + QPoint(5, 5));
    const QPoint moved = window.pos();
    window.close();
    QCOMPARE(frmCommLog::Open(main).pos(), moved);
}

// Ctrl+L works from the trend window too (and from the log itself), not only the main window.
void TestCommLog::ctrlLFromEveryWindow()
{
    frmMain &main = Forms::get<frmMain>();
    main.show();
    frmTrend trend(&main);
    trend.show();
    trend.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&trend));
    QVERIFY(!frmCommLog::IfOpen());
    QTest::keyClick(&trend, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(frmCommLog::IfOpen());
    QTRY_VERIFY(frmCommLog::IfOpen()->isVisible());
}

QTEST_MAIN(TestCommLog)
#include "tst_commlog.moc"
