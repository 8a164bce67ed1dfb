// Recording the monitored values: the CSV header and rows for each kind against the simulated
// module, what the file holds when monitoring stops in the middle of a sweep, an existing file,
// a full disk and a failing medium, a channel whose unit changes, and a file dialog left open
// while the loop waits for replies.

#include "base/Resources.h"
#include "panels/AnalogPanel.h"
#include "panels/DiscretePanel.h"
#include "panels/PanelOfKind.h"
#include "tests/trend/Rfc4180.h"
#include "tests/trend/TrendTestSupport.h"
#include "trend/RowWriter.h"
#include "trend/frmTrend.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <sys/mount.h>
#include <unistd.h>
#endif

using Setup = std::function<void(SimModule &)>;
// Registers the function type with Qt's meta-type system so that a data column can hold a module
// setup for each row and QFETCH can take it back out.
Q_DECLARE_METATYPE(Setup)

namespace {

// Each data row must begin with a date and a time to the millisecond, separated by one space; the
// pattern is anchored at both ends, so any extra text makes the match fail.
const QRegularExpression IsoTime(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)"));

// The header rows and data rows of a recording; fails the test when the text is no valid CSV.
struct Recording
{
    // The first four records, in file order. `rows` holds every record after them.
    QList<QStringList> header; // Model, Serial number, Type, Time
    QList<QStringList> rows;
    QString error;
};

// ReadAll gives empty bytes when the file cannot be opened, and the parser accepts empty text as
// zero records with no error, so callers check the sizes as well as `error`.
Recording readRecording(const QString &path)
{
    const CsvText csv = ParseRfc4180(ReadAll(path));
    Recording r;
    r.error = csv.error;
    // mid clamps to the list. With only two records, `header` holds two and `rows` is empty.
    r.header = csv.records.mid(0, 4);
    r.rows = csv.records.mid(4);
    return r;
}

// A file that takes `goodWrites` appends, then fails as a medium that has gone away. What it
// took is kept in `taken` (shared, as the recorder owns the file).
class FailingFile : public RowFile
{
public:
    FailingFile(int goodWrites, std::shared_ptr<QByteArray> taken)
        : m_left(goodWrites), m_taken(std::move(taken))
    {}
    // m_left counts down on every call. With goodWrites = 2, calls one and two succeed and call
    // three returns false. Every later call fails as well, because the counter only goes further
    // below zero. A refused append adds nothing to `taken`, so it holds exactly the bytes that
    // were accepted.
    bool append(const QByteArray &bytes) override
    {
        if (m_left-- <= 0)
            return false;
        *m_taken += bytes;
        return true;
    }
    // This fixed text is the reason the medium-removed case expects in the failure box.
    QString errorString() const override { return QStringLiteral("Input/output error"); }

private:
    int m_left;
    // Shared so the test can still read the accepted bytes after the recorder has destroyed this
    // file object.
    std::shared_ptr<QByteArray> m_taken;
};

// A small file system of its own, filled up by the recording; unmounted when done.
class SmallDisk
{
public:
    // Mounts a tmpfs of `bytes` bytes over `where`, so 4096 gives a four-kilobyte file system.
    // mount needs privileges, and when it fails m_mounted stays false so the caller can skip.
    explicit SmallDisk(const QString &where, int bytes) : m_where(where)
    {
#ifdef Q_OS_LINUX
        m_mounted = ::mount("tmpfs", where.toLocal8Bit().constData(), "tmpfs", 0,
                            QStringLiteral("size=%1").arg(bytes).toLatin1().constData()) == 0;
#else
        Q_UNUSED(bytes); // no small file system to be had without privileges elsewhere
#endif
    }
    ~SmallDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(m_where.toLocal8Bit().constData(), MNT_DETACH);
#endif
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_where;
    bool m_mounted = false;
};

// What the panel shows for a channel, as a recording writes it.
QString shownValue(int kind, int ch)
{
    // Analog kinds read the panel's real-value label and L7 reads its 32-bit label. Any other kind
    // is read from the E4 panel when it is E4, and from the F9 panel otherwise.
    if (AnalogPanel *panel = AnalogPanelOfKind(kind))
        return panel->lblReal(ch)->text();
    if (kind == KindL7)
        return Forms::get<frmL7>().lbl32bit(ch)->text();
    const QString state = kind == KindE4 ? Forms::get<frmE4>().Label1(ch)->text()
                                         : Forms::get<frmF9>().Label1(ch)->text();
    // A discrete point is written as 1 for ON and 0 for OFF. Any other label text gives an empty
    // field.
    return state == QLatin1String("ON")    ? QStringLiteral("1")
           : state == QLatin1String("OFF") ? QStringLiteral("0")
                                           : QString();
}

} // namespace

class TestRecording : public QObject
{
    Q_OBJECT

private slots:
    // ResetProgramState comes first, as its contract asks, before any test makes a recorder or
    // answerer. Clearing the factory makes recordings write real files, and the C locale is the
    // baseline that data rows may change.
    void init()
    {
        ResetProgramState();
        SetRowFileFactory({});
        QLocale::setDefault(QLocale::c());
    }
    // Undoes what a test may have set, the failing-file factory or a German locale, so the next
    // test starts plain even if this one failed halfway.
    void cleanup()
    {
        SetRowFileFactory({});
        QLocale::setDefault(QLocale::c());
    }

    void headerAndRowsForEachKind_data();
    void headerAndRowsForEachKind();
    void stopInTheMiddleOfASweepWritesNoRow();
    void recordPressedAgainStopsOnlyTheRecording();
    void existingFileIsNeverWritten();
    void boxAfterTheFileDialogStaysOnView();
    void writeFailureStopsRecordingNotMonitoring_data();
    void writeFailureStopsRecordingNotMonitoring();
    void unitChangeStopsRecording();
    void fileDialogOpenWhileTheLoopWaits();
    void recordingAndTrendReadNothingMore();

private:
    // One temporary directory for the whole test object. Each test picks its own file name in it,
    // or derives one from the data tag.
    QTemporaryDir m_dir;
};

void TestRecording::headerAndRowsForEachKind_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("names");  // the first columns of the Time row
    QTest::addColumn<QStringList>("types");  // the first fields of the Type row
    QTest::addColumn<QStringList>("values"); // the first values of every row
    QTest::addColumn<int>("channels");

    // Expected values are written with three decimals. 1.25 V shows as 1.250, and 0.0125 on the
    // millivolt range shows as 12.500.
    const Setup ut5 = [](SimModule &m) {
        m.setTypeCode(1, 1); // -5 to 5V
        m.setInput(1, 1.25);
        m.setTypeCode(2, 5); // -50 to 50mV
        m.setInput(2, 0.0125);
        m.setTypeCode(3, 17); // K thermocouple
        m.setInput(3, 250.0);
    };
    // Only the first three names and the first two values are checked. Channel 3's reading is
    // compared only in the last row, through shownValue.
    QTest::newRow("UT5") << "VQ7_UT5"
                         << "C" << ut5 << QStringList{"Time", "Ch1 (V)", "Ch2 (mV)", "Ch3 (degC)"}
                         << QStringList{"Type", "-5 to 5V", "-50 to 50mV", "K(CA)"}
                         << QStringList{"1.250", "12.500"} << 16;
    // A desktop that writes a decimal comma changes nothing in the file.
    QTest::newRow("UT5, German desktop")
        << "VQ7_UT5"
        << "de_DE" << ut5 << QStringList{"Time", "Ch1 (V)", "Ch2 (mV)"}
        << QStringList{"Type", "-5 to 5V", "-50 to 50mV"} << QStringList{"1.250", "12.500"} << 16;
    // Lead resistance is set to zero so the expected 42.000 follows from the input alone. Type 48
    // is expected to appear as JPt100 in the Type row.
    QTest::newRow("K6") << "VQ7_K6"
                        << "C" << Setup([](SimModule &m) {
                               m.setTypeCode(1, 64); // 0 to 100ohm, shown in %
                               m.setInput(1, 42.0);
                               m.setLeadResistance(1, 0.0);
                               m.setTypeCode(2, 48);
                           })
                        << QStringList{"Time", "Ch1 (%)", "Ch2 (degC)"}
                        << QStringList{"Type", "0 to 100ohm", "JPt100(JIS'89)"}
                        << QStringList{"42.000"} << 8;
    // -2.5 V on the plus-or-minus 10 V range is expected as -2.500. The module has 8 channels.
    QTest::newRow("UT8") << "VQ7S_UT8"
                         << "C" << Setup([](SimModule &m) {
                                m.setTypeCode(1, 0); // -10 to 10V
                                m.setInput(1, -2.5);
                            })
                         << QStringList{"Time", "Ch1 (V)"} << QStringList{"Type", "-10 to 10V"}
                         << QStringList{"-2.500"} << 8;
    // Outputs 1, 0 and 1 are expected as the fields "1", "0" and "1". E4 rows have 32 points.
    QTest::newRow("E4") << "VQ7_E4"
                        << "C" << Setup([](SimModule &m) {
                               m.setOutput(1, 1);
                               m.setOutput(2, 0);
                               m.setOutput(3, 1);
                           })
                        << QStringList{"Time", "Point1", "Point2"}
                        << QStringList{"Type", "Discrete output", "Discrete output"}
                        << QStringList{"1", "0", "1"} << 32;
    QTest::newRow("F9") << "VQ7_F9"
                        << "C" << Setup([](SimModule &m) {
                               // Inputs held still so that every row holds the same first two
                               // values.
                               m.setInputsChanging(false);
                               m.setDiscreteInput(1, 0);
                               m.setDiscreteInput(2, 1);
                           })
                        << QStringList{"Time", "Point1", "Point2"}
                        << QStringList{"Type", "Discrete input", "Discrete input"}
                        << QStringList{"0", "1"} << 32;
    QTest::newRow("L7") << "VQ7_L7"
                        << "C" << Setup([](SimModule &m) {
                               // A count rate of zero keeps each counter at its set value, so
                               // every row holds 123456 and 7.
                               m.setCountRate(1, 0);
                               m.setCount(1, 123456);
                               m.setCountRate(2, 0);
                               m.setCount(2, 7);
                           })
                        << QStringList{"Time", "Ch1 (counts)", "Ch2 (counts)"}
                        << QStringList{"Type", "32-bit count", "32-bit count"}
                        << QStringList{"123456", "7"} << 8;
}

void TestRecording::headerAndRowsForEachKind()
{
    QFETCH(QString, model);
    QFETCH(QString, locale);
    QFETCH(Setup, setup);
    QFETCH(QStringList, names);
    QFETCH(QStringList, types);
    QFETCH(QStringList, values);
    QFETCH(int, channels);
    // Set after init's C locale, so only the German row changes it.
    QLocale::setDefault(QLocale(locale));

    auto module = ConnectTo(model, setup);
    frmMain &main = Forms::get<frmMain>();
    TrendTools &tools = Tools();
    QVERIFY(!tools.tbRecord->isEnabled()); // only while monitoring

    // The data tag names the file, which keeps each row's recording apart in the shared directory.
    const QString path = m_dir.filePath(QStringLiteral("%1.csv").arg(QTest::currentDataTag()));
    bool enabledWhileMonitoring = false;
    QString captionWhileRecording;
    MonitorRun run;
    run.recordTo = path;
    // Samples the button's state while the run goes on and stops once three rows have been
    // recorded. MonitorRun counts the sweep before it calls this function, so the count already
    // includes the current sweep.
    run.stopWhen = [&](MonitorEvent event, int) {
        if (event == MonitorEvent::Started)
            enabledWhileMonitoring = tools.tbRecord->isEnabled();
        if (tools.recorder().recording())
            captionWhileRecording = tools.tbRecord->text();
        return run.recordedSweeps >= 3;
    };
    MsgRecorder boxes;
    run.run();
    QVERIFY(!run.guardFired);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QVERIFY(enabledWhileMonitoring);
    QCOMPARE(captionWhileRecording, LoadResString(4704)); // pressed again, it stops

    // Recording ended with monitoring, and the main window says where the file is.
    QVERIFY(!tools.recorder().recording());
    // Once monitoring has stopped, Record is disabled again and shows its idle caption.
    QVERIFY(!tools.tbRecord->isEnabled());
    QCOMPARE(tools.tbRecord->text(), LoadResString(4714));
    QVERIFY2(main.lblNotice->text().contains(QDir::toNativeSeparators(path)),
             qPrintable(main.lblNotice->text()));
    // One row per sweep completed while recording, so the recorder's count must equal the run's
    // count.
    QCOMPARE(tools.recorder().rows(), qint64(run.recordedSweeps));

    const Recording r = readRecording(path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.header.size(), 4);
    // The parser demands records of equal length. So the Model and Serial number rows are padded
    // with empty fields to channels + 1; UT5 gives 17 fields.
    QStringList modelRow{QStringLiteral("Model"), model};
    QStringList serialRow{QStringLiteral("Serial number"), main.lblData(4)->text()};
    while (modelRow.size() < channels + 1) {
        modelRow << QString();
        serialRow << QString();
    }
    QCOMPARE(r.header[0], modelRow);
    QCOMPARE(r.header[1], serialRow);
    // Makes sure the serial comparison above was not between two empty strings.
    QVERIFY(!main.lblData(4)->text().isEmpty());
    QCOMPARE(r.header[2].mid(0, types.size()), types);
    QCOMPARE(r.header[3].mid(0, names.size()), names);
    QCOMPARE(r.header[3].size(), channels + 1);

    QCOMPARE(r.rows.size(), run.recordedSweeps);
    QString previousTime;
    for (const QStringList &row : r.rows) {
        QVERIFY2(IsoTime.match(row[0]).hasMatch(), qPrintable(row[0]));
        // Fixed-width times compare as strings in time order. >= allows two rows in the same
        // millisecond, and every time string is >= the empty start value.
        QVERIFY(row[0] >= previousTime);
        previousTime = row[0];
        QCOMPARE(row.mid(1, values.size()), values);
    }
    // Every channel as the panel shows it: the last row holds what the panel shows now.
    QStringList shown;
    // G.curKind() picks the panel of the connected module, so the same check covers analog,
    // counter and discrete kinds.
    for (int ch = 1; ch <= channels; ++ch)
        shown << shownValue(G.curKind(), ch);
    QCOMPARE(r.rows.last().mid(1), shown);
}

void TestRecording::stopInTheMiddleOfASweepWritesNoRow()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    const QString path = m_dir.filePath(QStringLiteral("stopped.csv"));
    MonitorRun run;
    run.recordTo = path;
    // After two recorded rows, Stop is pressed during the next sweep's channel 5.
    int exchangesAtSecondRow = -1;
    run.stopWhen = [&](MonitorEvent event, int) {
        if (event == MonitorEvent::SweepDone && run.recordedSweeps == 2)
            exchangesAtSecondRow = int(module->transcript().size());
        return false;
    };
    // Shared and captured by value so the flag outlives any single call of the handler. Stop is
    // queued only once, at the first D05 after the second row.
    auto pressed = std::make_shared<bool>(false);
    QObject::connect(module.get(), &SimModule::exchanged, &Forms::get<frmMain>(),
                     [&, pressed](const SimExchange &e) {
                         if (*pressed || exchangesAtSecondRow < 0 || e.command != "D05")
                             return;
                         *pressed = true;
                         // Queued to the event loop, as a user's press would be, instead of
                         // stopping from inside the module's signal.
                         QTimer::singleShot(0, [] {
                             Forms::get<frmMain>().button(QStringLiteral("MonitorStop"))->trigger();
                         });
                     });
    MsgRecorder boxes;
    run.run();
    QVERIFY(*pressed);
    // The third sweep was cut short at channel 5, so no third row may exist.
    QCOMPARE(run.recordedSweeps, 2);
    const Recording r = readRecording(path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QCOMPARE(r.rows.size(), 2);
    // The partial sweep did reach the panel: channel 5 onwards were not read again.
    QVERIFY(int(module->transcript().size()) > exchangesAtSecondRow);
}

void TestRecording::recordPressedAgainStopsOnlyTheRecording()
{
    auto module = ConnectTo(QStringLiteral("VQ7_K6"));
    frmMain &main = Forms::get<frmMain>();
    TrendTools &tools = Tools();
    const QString path = m_dir.filePath(QStringLiteral("pressed-again.csv"));
    int sweepsAtPress = -1;
    QString notice;
    MonitorRun run;
    run.recordTo = path;
    run.stopWhen = [&](MonitorEvent event, int sweeps) {
        // Record is pressed again, once, from the event loop after the second recorded row. The
        // notice is read right after that press.
        if (event == MonitorEvent::SweepDone && sweepsAtPress < 0 && run.recordedSweeps == 2) {
            sweepsAtPress = sweeps;
            QTimer::singleShot(0, &main, [&] {
                tools.tbRecord->trigger();
                notice = main.lblNotice->text();
            });
        }
        // sweepsAtPress is -1 until the press, so this stays false until then. Afterwards it stops
        // monitoring two sweeps later.
        return sweepsAtPress > 0 && sweeps >= sweepsAtPress + 2;
    };
    MsgRecorder boxes;
    run.run();
    QVERIFY(boxes.boxes().isEmpty());
    // Still 2: the recording ended before any further sweep completed.
    QCOMPARE(run.recordedSweeps, 2);
    QCOMPARE(run.sweeps, sweepsAtPress + 2); // monitoring went on
    QCOMPARE(notice, LoadResString(4709).arg(2).arg(QDir::toNativeSeparators(path)));
    QCOMPARE(readRecording(path).rows.size(), 2);
}

void TestRecording::existingFileIsNeverWritten()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    const QString path = m_dir.filePath(QStringLiteral("existing.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Known content, checked byte for byte after each attempt.
        file.write("keep me\r\n");
    }
    MonitorRun run;
    run.recordTo = path;
    // Stops after two sweeps whether or not anything was recorded.
    run.stopWhen = [](MonitorEvent, int sweeps) { return sweeps >= 2; };
    MsgRecorder boxes;
    run.run();
    // Exactly one box: the refusal, formatted with the native path.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes()[0].prompt, LoadResString(4732).arg(QDir::toNativeSeparators(path)));
    QCOMPARE(ReadAll(path), QByteArray("keep me\r\n"));
    QCOMPARE(run.recordedSweeps, 0);
    QCOMPARE(run.sweeps, 2); // monitoring went on

    // A file made between the choice and the start of the recording is refused too.
    Recorder recorder;
    QString error;
    // Calls Recorder directly, without the dialog. start must return false with an error and leave
    // the file untouched.
    QVERIFY(!recorder.start(path, KindUt5, QStringLiteral("VQ7_UT5"), QString(), error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(ReadAll(path), QByteArray("keep me\r\n"));
}

// The box that refuses an existing file comes while the file dialog closes itself; it must not
// go with the dialog (here the boxes are real, not recorded).
void TestRecording::boxAfterTheFileDialogStaysOnView()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    const QString path = m_dir.filePath(QStringLiteral("existing.csv"));
    {
        QFile file(path);
        // Opened for writing and closed at once, so it exists but is empty; its existence alone
        // must bring the refusal box.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    frmMain &main = Forms::get<frmMain>();
    // The main window is shown and active so that window activation works as it would for a user.
    main.show();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    // Clearing the hook makes the boxes real, so the test can find one on screen.
    SetMsgBoxHook({});

    ModalAnswerer answers;
    answers.expect<QFileDialog>([path](QFileDialog &dialog) {
        // Chosen once the dialog is the active window, as when a user types the name.
        auto *poll = new QTimer(&dialog);
        QObject::connect(poll, &QTimer::timeout, &dialog, [&dialog, path] {
            if (QApplication::activeWindow() == &dialog)
                ChooseFile(dialog, path);
        });
        poll->start(10);
    });
    QPointer<QMessageBox> shown;
    int sweeps = 0;
    // Record is queued at the first sweep. Each sweep then scans the top-level widgets for a
    // visible box, and monitoring stops once one is found or after 40 sweeps.
    MonitorListener listener([&](MonitorEvent event) {
        if (event != MonitorEvent::SweepDone)
            return;
        if (++sweeps == 1)
            QTimer::singleShot(0, &main, [] { Tools().tbRecord->trigger(); });
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                shown = box;
        }
        if (shown || sweeps >= 40)
            QTimer::singleShot(0, &main, [&main] { main.mnuMonitorStop->trigger(); });
    });
    main.mnuMonitorStart->trigger();
    // Runs any pending deleteLater, so a box due to go with the dialog is destroyed now and the
    // QPointer turns null before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(shown, "no box on view after the dialog closed");
    QCOMPARE(shown->text(), LoadResString(4732).arg(QDir::toNativeSeparators(path)));
    // The box is real and still open. Deleting it keeps it from reaching later tests.
    delete shown;
    QVERIFY(answers.problems().isEmpty());
}

void TestRecording::writeFailureStopsRecordingNotMonitoring_data()
{
    // The tmpfs case needs root on Linux and is skipped otherwise.
    QTest::addColumn<bool>("fullDisk"); // a small tmpfs; else a medium that fails its third write
    QTest::newRow("disk full") << true;
    QTest::newRow("medium removed") << false;
}

void TestRecording::writeFailureStopsRecordingNotMonitoring()
{
    QFETCH(bool, fullDisk);
    auto taken = std::make_shared<QByteArray>();
    QTemporaryDir mountPoint;
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        disk = std::make_unique<SmallDisk>(mountPoint.path(), 4096);
        if (!disk->mounted())
            QSKIP("a small disk needs a tmpfs mounted as root (Linux)");
    } else {
        // The factory ignores the path and gives a file whose third append fails. Nothing is
        // written under the mount point in this case.
        SetRowFileFactory([taken](const QString &, QString &) {
            return std::make_unique<FailingFile>(2, taken);
        });
    }
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    const QString path = QDir(mountPoint.path()).filePath(QStringLiteral("full.csv"));
    frmMain &main = Forms::get<frmMain>();
    TrendTools &tools = Tools();

    MsgRecorder boxes;
    int sweepsAtFailure = -1;
    bool recordAgainPossible = false;
    MonitorRun run;
    run.recordTo = path;
    // The first sweep that finds a box marks the failure. At that moment Record must be enabled
    // again with its idle caption. The run stops two sweeps later.
    run.stopWhen = [&](MonitorEvent event, int sweeps) {
        if (event == MonitorEvent::SweepDone && sweepsAtFailure < 0 && boxes.count() > 0) {
            sweepsAtFailure = sweeps;
            recordAgainPossible =
                tools.tbRecord->isEnabled() && tools.tbRecord->text() == LoadResString(4714);
        }
        return sweepsAtFailure >= 0 && sweeps >= sweepsAtFailure + 2;
    };
    run.run();
    QVERIFY(!run.guardFired);
    QVERIFY2(sweepsAtFailure > 0, "the recording never failed");
    // Exactly two more sweeps shows that monitoring went on after the recording failed.
    QCOMPARE(run.sweeps, sweepsAtFailure + 2); // monitoring went on after the failure
    QVERIFY(recordAgainPossible);
    QCOMPARE(boxes.count(), 1);
    const MsgRecord box = boxes.boxes()[0];
    QCOMPARE(box.icon, MsgIcon::Critical);
    // For the full disk, the system's text for ENOSPC; otherwise FailingFile's fixed text.
    const QString reason =
        fullDisk ? qt_error_string(ENOSPC) : QStringLiteral("Input/output error");
    // The prompt is formatted with the recorder's row count, the native path and the reason.
    QCOMPARE(box.prompt, LoadResString(4735)
                             .arg(tools.recorder().rows())
                             .arg(QDir::toNativeSeparators(path), reason));
    QVERIFY(main.lblNotice->text().contains(QDir::toNativeSeparators(path)));

    // What reached the medium is whole rows, as many as the recorder counted and told.
    const CsvText csv = ParseRfc4180(fullDisk ? ReadAll(path) : *taken);
    QVERIFY2(csv.error.isEmpty(), qPrintable(csv.error));
    QCOMPARE(csv.records.size() - 4, tools.recorder().rows());
    QVERIFY(tools.recorder().rows() > 0);
}

void TestRecording::unitChangeStopsRecording()
{
    // Channel 2 starts as a K thermocouple, so the header gives it degrees.
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"), [](SimModule &m) { m.setTypeCode(2, 17); });
    const QString path = m_dir.filePath(QStringLiteral("unit.csv"));
    MsgRecorder boxes;
    int sweepsAtBox = -1;
    MonitorRun run;
    run.recordTo = path;
    run.stopWhen = [&](MonitorEvent event, int sweeps) {
        // Another master changes channel 2 to a voltage range after two rows.
        if (event == MonitorEvent::SweepDone && run.recordedSweeps == 2)
            module->setTypeCode(2, 1);
        // sweepsAtBox is the sweep count when the box is first seen. The run stops at the next
        // sweep after it.
        if (sweepsAtBox < 0 && boxes.count() > 0)
            sweepsAtBox = sweeps;
        return sweepsAtBox >= 0 && sweeps > sweepsAtBox;
    };
    run.run();
    QCOMPARE(boxes.count(), 1);
    // The prompt is formatted with 2, the channel name and the native path.
    QCOMPARE(boxes.prompts()[0],
             LoadResString(4737).arg(2).arg(QStringLiteral("Ch2"), QDir::toNativeSeparators(path)));
    const Recording r = readRecording(path);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // No row with the new unit may be written, and the header keeps the original one.
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.header[3][2], QStringLiteral("Ch2 (degC)"));
}

void TestRecording::fileDialogOpenWhileTheLoopWaits()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    module->setReplyDelay(2);
    frmMain &main = Forms::get<frmMain>();
    main.Timer1().setInterval(300); // a short reply time-out: the dialog stays open longer
    TrendTools &tools = Tools();
    const QString path = m_dir.filePath(QStringLiteral("later.csv"));

    ModalAnswerer answers;
    int sweepsWhileOpen = 0;
    // The answer chooses the file one second after the dialog's modal loop starts. The timer
    // belongs to the dialog.
    answers.expect<QFileDialog>([&](QFileDialog &dialog) {
        // The user takes longer than a reply may take before choosing the file.
        QTimer::singleShot(1000, &dialog, [&dialog, path] { ChooseFile(dialog, path); });
    });
    bool dialogOpened = false;
    int sweeps = 0;
    int rows = 0;
    MonitorListener listener([&](MonitorEvent event) {
        if (event != MonitorEvent::SweepDone)
            return;
        ++sweeps;
        // recordDialog() is non-null while the dialog is open, so this counts sweeps that complete
        // during that time.
        if (tools.recordDialog())
            ++sweepsWhileOpen;
        // Only rows recorded after the file was chosen count. Monitoring stops at the second one.
        if (tools.recorder().recording() && ++rows == 2)
            QTimer::singleShot(0, &main, [&main] { main.mnuMonitorStop->trigger(); });
    });
    // Record is pressed while the loop waits for a reply.
    auto pressed = std::make_shared<bool>(false);
    // Waits for 30 exchanges so that Record is pressed while the loop is in the middle of its
    // replies. The shared flag makes sure it is pressed once.
    QObject::connect(module.get(), &SimModule::exchanged, &main, [&, pressed] {
        if (*pressed || module->transcript().size() < 30)
            return;
        *pressed = true;
        QTimer::singleShot(0, &main, [&] {
            tools.tbRecord->trigger();
            // Read right after the press returns, so it is true only if the dialog is open at that
            // moment.
            dialogOpened = tools.recordDialog() != nullptr;
        });
    });
    MsgRecorder boxes;
    // There is no MonitorRun here, so the test keeps its own 30-second guard.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { G.MonitorOn = false; });
    guard.start(30000);
    main.mnuMonitorStart->trigger();
    // A guard that is still active did not fire, so the stop came from the listener.
    QVERIFY(guard.isActive());
    QVERIFY(dialogOpened);
    QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.prompts().join(" / ")));
    QVERIFY2(sweepsWhileOpen >= 1, "monitoring stood still while the dialog was open");
    QCOMPARE(rows, 2);
    QCOMPARE(readRecording(path).rows.size(), 2);
}

void TestRecording::recordingAndTrendReadNothingMore()
{
    // A plain run first: the commands of three sweeps.
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    MonitorRun plain;
    plain.stopWhen = [](MonitorEvent, int sweeps) { return sweeps >= 3; };
    plain.run();
    // The command list of a run with neither trend nor recording, kept for comparison.
    const QStringList without = CommandsOf(*module);

    // The same with the trend open on every channel and a recording running.
    module->clearTranscript();
    TrendTools &tools = Tools();
    tools.tbTrend->trigger();
    QVERIFY(tools.trend());
    MonitorRun traced;
    traced.recordTo = m_dir.filePath(QStringLiteral("traced.csv"));
    traced.stopWhen = [&](MonitorEvent event, int sweeps) {
        if (event == MonitorEvent::Started)
            QTimer::singleShot(0, tools.trend(), [&tools] { tools.trend()->cmdAll->click(); });
        return sweeps >= 3;
    };
    traced.run();
    // Record is pressed only after Started and its dialog must be answered first, so at least two
    // of the three sweeps are expected to be recorded.
    QVERIFY(traced.recordedSweeps >= 2);
    // One line per UT5 channel after All is clicked.
    QCOMPARE(tools.trend()->lines().size(), 16);
    // Identical commands mean that neither the trend nor the recording asks the module for
    // anything more.
    QCOMPARE(CommandsOf(*module), without);
}

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestRecording)
#include "tst_recording.moc"
