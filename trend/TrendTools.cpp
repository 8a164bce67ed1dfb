/*
 * Adds Record and Trend to the main window's toolbar and Monitor menu as a TrendTools object that
 * is a direct child of that window, and keeps both commands in step with the monitoring loop
 * through a MonitorListener. The Started notice stores the kind, each SweepDone feeds the recorder
 * and the trend window, and Ended closes a pending file dialog and stops the recording. Record
 * opens a new-file dialog, and its fileSelected signal leads to startRecording, which checks the
 * state again before the recorder starts. A recorder that stops on its own ends in
 * recordingStopped, which shows the rows and the reason. updateActions follows each change.
 */
#include "trend/TrendTools.h"

#include "app/frmMain.h"
#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "model/Globals.h"
#include "trend/frmTrend.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QToolBar>

namespace {

// A round red mark, as recorders show it; while recording, a red ring around the square of Stop.
QIcon recordIcon(bool recording)
{
    // The background is transparent so that only the drawn marks show on the toolbar.
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    if (recording) {
        p.setPen(QPen(QColor(215, 30, 30), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2.5, 2.5, 15, 15));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 40));
        p.drawRect(QRectF(7, 7, 6, 6));
    } else {
        p.setPen(QPen(QColor(120, 0, 0), 1));
        p.setBrush(QColor(215, 30, 30));
        p.drawEllipse(QRectF(3.5, 3.5, 13, 13));
    }
    return QIcon(picture);
}

// A small line over time.
QIcon trendIcon()
{
    QPixmap picture(20, 20);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawLine(QPointF(3, 2), QPointF(3, 17));
    p.drawLine(QPointF(3, 17), QPointF(18, 17));
    QPainterPath line;
    line.moveTo(4, 13);
    line.lineTo(8, 8);
    line.lineTo(11, 11);
    line.lineTo(17, 4);
    p.setPen(QPen(QColor(30, 90, 200), 2));
    p.drawPath(line);
    return QIcon(picture);
}

QString shownPath(const QString &path)
{
    // The absolute path with the platform's separators, the form every message and tooltip here
    // shows.
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

TrendTools &InstallTrendTools(frmMain &main)
{
    // A second call returns the object already found under main, so the actions are only added
    // once.
    if (TrendTools *tools = TrendToolsOf(main))
        return *tools;
    // QObject(&main) makes main its parent, so main's destruction deletes it.
    return *new TrendTools(main);
}

TrendTools *TrendToolsOf(const frmMain &main)
{
    // Searched only among main's direct children, which is where the constructor puts it.
    return main.findChild<TrendTools *>(QString(), Qt::FindDirectChildrenOnly);
}

// m_listener is declared last, so it is built after every other member and destroyed before them;
// no notice reaches onMonitor while members are missing.
TrendTools::TrendTools(frmMain &main)
    : QObject(&main), m_main(main), m_listener([this](MonitorEvent e) { onMonitor(e); })
{
    setObjectName(QStringLiteral("TrendTools"));
    // Beyond the main window's eleven buttons, which the monitoring states switch as a block.
    main.tbToolbar->addSeparator()->setObjectName(QStringLiteral("tbSeparator_Trend"));
    // Not a toggle: a press is a command (start, or stop), also for a screen reader's "press".
    tbRecord = main.tbToolbar->addAction(recordIcon(false), LoadResString(4714));
    tbRecord->setObjectName(QStringLiteral("tbRecord"));
    tbTrend = main.tbToolbar->addAction(trendIcon(), LoadResString(4710));
    tbTrend->setObjectName(QStringLiteral("tbTrend"));
    tbTrend->setToolTip(LoadResString(4702));
    // Keys that work while monitoring, when the menus are away or would hold the loop.
    tbRecord->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    tbTrend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));

    QMenu *menu = main.monitorMenu();
    menu->addSeparator()->setObjectName(QStringLiteral("mnuMonitorBar1"));
    mnuMonitorRecord = menu->addAction(LoadResString(4703));
    mnuMonitorRecord->setObjectName(QStringLiteral("mnuMonitorRecord"));
    mnuMonitorTrend = menu->addAction(LoadResString(4705));
    mnuMonitorTrend->setObjectName(QStringLiteral("mnuMonitorTrend"));

    connect(tbRecord, &QAction::triggered, this, &TrendTools::Record_Click);
    connect(tbTrend, &QAction::triggered, this, &TrendTools::Trend_Click);
    // Opening the menu held the loop; a choice here lets it run on, as Start and Stop do.
    connect(mnuMonitorRecord, &QAction::triggered, this, [this] {
        G.MonitorHold = false;
        Record_Click();
    });
    connect(mnuMonitorTrend, &QAction::triggered, this, [this] {
        G.MonitorHold = false;
        Trend_Click();
    });
    // Nothing is monitored yet, so Record starts disabled until the Started notice comes.
    updateActions();
}

TrendTools::~TrendTools()
{
    // Ends a recording that is still running when the tools go.
    m_recorder.stop();
}

frmTrend *TrendTools::trend() const
{
    return m_trend;
}

QFileDialog *TrendTools::recordDialog() const
{
    return m_dialog;
}

void TrendTools::updateActions()
{
    const bool recording = m_recorder.recording();
    // The icon and text change only when the recording state flips, because recordIcon paints a
    // new pixmap on each call; the tooltip and enabled state are set every time.
    if (recording != m_shownRecording) {
        m_shownRecording = recording;
        tbRecord->setIcon(recordIcon(recording));
        tbRecord->setText(LoadResString(recording ? 4704 : 4714));
    }
    // A running recording keeps Record enabled, so it can always be stopped.
    tbRecord->setEnabled(m_monitoring || recording);
    tbRecord->setToolTip(recording ? LoadResString(4701).arg(shownPath(m_recorder.path()))
                                   : LoadResString(4700));
    mnuMonitorRecord->setEnabled(m_monitoring || recording);
    mnuMonitorRecord->setText(LoadResString(recording ? 4704 : 4703));
}

// ---- the monitoring loop's notices ----

void TrendTools::onMonitor(MonitorEvent event)
{
    switch (event) {
    case MonitorEvent::Started:
        m_monitoring = true;
        // Kept for a trend window opened later and for the recording that Record starts.
        m_kind = G.curKind();
        if (m_trend)
            m_trend->MonitorStarted(m_kind);
        break;
    case MonitorEvent::SweepDone:
        // sweep returns false when the recorder stopped on its own; recordingStopped then reports
        // why.
        if (m_recorder.recording() && !m_recorder.sweep(QDateTime::currentDateTime()))
            recordingStopped();
        if (m_trend)
            m_trend->SweepDone();
        return; // the commands stay as they are
    case MonitorEvent::Ended:
        m_monitoring = false;
        if (m_dialog)
            m_dialog->reject(); // a file chosen now would record nothing
        // stopRecording reports the row count, or turns into the failure report if the last rows
        // could not be written.
        if (m_recorder.recording())
            stopRecording();
        if (m_trend)
            m_trend->MonitorEnded();
        break;
    }
    updateActions();
}

// ---- Record ----

QString TrendTools::suggestedName() const
{
    // Model, serial number and the time: a new name for every recording, fit for any file system.
    static const QRegularExpression unfit(QStringLiteral("[^A-Za-z0-9_.-]"));
    QStringList parts;
    // The same two main-window captions that startRecording passes to the recorder; for example
    // "AB 12/3" becomes "AB_12_3", and empty parts are left out, so the name may hold only the
    // time.
    for (int row : {1, 4}) {
        QString part = m_main.lblData(row)->text().trimmed();
        part.replace(unfit, QStringLiteral("_"));
        if (!part.isEmpty())
            parts << part;
    }
    parts << QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stem = parts.join(QLatin1Char('-'));
    QString name = stem + QStringLiteral(".csv");
    // Checked in m_lastFolder, the folder the dialog opens in: if "stem.csv" exists, "stem-2.csv"
    // is tried next, then "stem-3.csv".
    for (int n = 2; QFileInfo::exists(QDir(m_lastFolder).filePath(name)); ++n)
        name = QStringLiteral("%1-%2.csv").arg(stem).arg(n);
    return name;
}

void TrendTools::Record_Click()
{
    // Pressed while recording, Record only stops.
    if (m_recorder.recording()) {
        stopRecording();
        updateActions();
        return;
    }
    // m_dialog is a QPointer, so it stays set for as long as the dialog object exists, and a
    // second press opens no second dialog.
    if (!m_monitoring || m_dialog) {
        updateActions();
        return;
    }
    if (m_lastFolder.isEmpty()) {
        // The documents folder where the desktop has one; never the program's own folder.
        m_lastFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // The home folder is used when the desktop has no documents folder that exists as a
        // directory.
        if (!QFileInfo(m_lastFolder).isDir())
            m_lastFolder = QDir::homePath();
    }
    // An existing file is refused after the choice: a recording never goes into one.
    m_dialog = OpenNewFileDialog(&m_main, QStringLiteral("dlgRecord"), LoadResString(4706),
                                 QDir(m_lastFolder).filePath(suggestedName()), LoadResString(4707),
                                 QStringLiteral("csv"));
    // Cancelling does nothing here; the recording only starts when a file is chosen.
    connect(m_dialog, &QFileDialog::fileSelected, this, &TrendTools::startRecording);
}

void TrendTools::startRecording(const QString &path)
{
    // Remembered even when the choice is refused, so the next dialog opens in the same folder.
    m_lastFolder = QFileInfo(path).absolutePath();
    // A choice that arrives after monitoring ended starts nothing.
    if (!m_monitoring)
        return;
    if (QFileInfo::exists(path)) {
        MsgBoxLater(LoadResString(4732).arg(shownPath(path)), MsgIcon::Exclamation,
                    LoadResString(4714));
        updateActions();
        return;
    }
    QString error;
    if (!m_recorder.start(path, m_kind, m_main.lblData(1)->text(), m_main.lblData(4)->text(),
                          error)) {
        MsgBoxLater(LoadResString(4734).arg(shownPath(path), error), MsgIcon::Critical,
                    LoadResString(4714));
        updateActions();
        return;
    }
    m_main.ShowNotice(LoadResString(4708).arg(shownPath(path)), 0);
    updateActions();
}

void TrendTools::stopRecording()
{
    m_recorder.stop();
    // Writing the last rows can fail during stop, and then the failure path reports it instead of
    // the plain notice.
    if (m_recorder.stopReason() != Recorder::Stop::None) {
        recordingStopped(); // the last rows could not be written
        return;
    }
    m_main.ShowNotice(LoadResString(4709).arg(m_recorder.rows()).arg(shownPath(m_recorder.path())),
                      0);
}

void TrendTools::recordingStopped()
{
    // Stopped before the path, row count and reason are read, so that they describe the finished
    // recording.
    m_recorder.stop();
    const QString path = shownPath(m_recorder.path());
    const qint64 rows = m_recorder.rows();
    QString text;
    switch (m_recorder.stopReason()) {
    case Recorder::Stop::WriteFailed:
        text = LoadResString(4735).arg(rows).arg(path, m_recorder.failure());
        break;
    case Recorder::Stop::FellBehind:
        text = LoadResString(4736).arg(rows).arg(path);
        break;
    case Recorder::Stop::LayoutChanged:
        text = LoadResString(4737).arg(rows).arg(m_recorder.changedChannel(), path);
        break;
    // Nothing to report; the commands are not updated on this path.
    case Recorder::Stop::None:
        return;
    }
    // The plain notice comes first, then a message box with the reason, which MsgBoxLater shows
    // without waiting.
    m_main.ShowNotice(LoadResString(4709).arg(rows).arg(path), 0);
    MsgBoxLater(text, MsgIcon::Critical, LoadResString(4714));
    updateActions();
}

// ---- Trend ----

void TrendTools::Trend_Click()
{
    // m_trend is a QPointer, so if the window is deleted, the next press makes a new one.
    if (!m_trend) {
        m_trend = new frmTrend(&m_main);
        // A window made while monitoring runs gets the Started notice it missed.
        if (m_monitoring)
            m_trend->MonitorStarted(m_kind);
        // Beside the main window when the screen has room; else over its panel, leaving its
        // menus and toolbar (Stop among them) in view.
        const QRect main = m_main.frameGeometry();
        QPoint at = main.topRight() + QPoint(8, 0);
        if (const QScreen *screen = m_main.screen()) {
            const QRect room = screen->availableGeometry();
            // For example, with main's right edge at 1200, a window 980 wide and room up to 1919,
            // the window would reach 2188, so it goes 48 px in from main's left edge and 24 px
            // below the toolbar.
            if (at.x() + m_trend->frameGeometry().width() > room.right()) {
                const QPoint below =
                    m_main.tbToolbar->mapToGlobal(QPoint(0, m_main.tbToolbar->height()));
                at = QPoint(main.left() + 48, below.y() + 24);
            }
            // Keeps the window on the screen; std::max keeps the upper bound from falling below
            // the lower one when the window is larger than the room.
            at.setX(std::clamp(at.x(), room.left(),
                               std::max(room.left(), room.right() - m_trend->width())));
            at.setY(std::clamp(at.y(), room.top(),
                               std::max(room.top(), room.bottom() - m_trend->height())));
        }
        m_trend->move(at);
    }
    // Each press brings the window back even when it is hidden or covered.
    m_trend->show();
    m_trend->raise();
    m_trend->activateWindow();
}
