#pragma once

// Recording and the trend, as the main window offers them: two toolbar buttons after the eleven
// of the main window and two entries at the foot of the Monitor menu. While monitoring, every menu
// but Monitor is disabled and opening Monitor holds the loop, so the buttons are the way in that
// leaves the loop running: "Record" (enabled while monitoring; pressed again it stops the
// recording) and "Trend" (always enabled). Choosing an entry from the Monitor menu releases the
// hold, as Start and Stop do.
//
// Nothing here talks to the module: the recorder and the trend follow the monitoring loop's
// notices and read what the panel shows. Nothing here waits for the user either: the file dialog
// and the messages are shown without a modal loop of their own, which would stall the monitoring
// loop's wait for a reply.

#include "connection/MonitorEvents.h"
#include "trend/Recorder.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>

class QAction;
class frmMain;
class frmTrend;

class TrendTools : public QObject
{
    Q_OBJECT
public:
    explicit TrendTools(frmMain &main);
    ~TrendTools() override;

    QAction *tbRecord, *tbTrend;                 // toolbar, after the main window's eleven
    QAction *mnuMonitorRecord, *mnuMonitorTrend; // Monitor menu

    // Record: asks for a new CSV file while monitoring; stops a running recording.
    void Record_Click();
    // Trend: shows the trend window (made the first time).
    void Trend_Click();

    const Recorder &recorder() const { return m_recorder; }
    // The trend window; nullptr until first shown.
    frmTrend *trend() const;
    // The file dialog of Record while it is open.
    QFileDialog *recordDialog() const;

private:
    void onMonitor(MonitorEvent event);
    void startRecording(const QString &path);
    void stopRecording();
    void recordingStopped();
    void updateActions();
    QString suggestedName() const;

    frmMain &m_main;
    Recorder m_recorder;
    QPointer<frmTrend> m_trend;
    QPointer<QFileDialog> m_dialog;
    QString m_lastFolder;
    int m_kind = 0;
    bool m_monitoring = false;
    bool m_shownRecording = false;
    MonitorListener m_listener;
};

// Adds the recording and trend commands to the main window (once, at its load).
TrendTools &InstallTrendTools(frmMain &main);
// The main window's recording and trend commands; nullptr before InstallTrendTools.
TrendTools *TrendToolsOf(const frmMain &main);
