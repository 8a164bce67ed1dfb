#pragma once

// The trend: the monitored channels the user chooses, plotted against time over a chosen span
// (1, 10 or 60 minutes), one line per channel on an axis of its unit. It follows what the panel
// shows after each sweep, so it never reads the module itself. Pause freezes the picture while
// the values go on being kept; zooming pauses too; the picture can be saved as PNG.

#include "trend/ShownValues.h"
#include "trend/TrendBuffer.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMap>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;
class QValueAxis;

class frmTrend : public QWidget
{
    Q_OBJECT
public:
    explicit frmTrend(QWidget *owner = nullptr);
    ~frmTrend() override;

    // ---- following the monitoring loop (no communication) ----
    // Polling begins for the kind: a kind or channels other than those on view start afresh.
    void MonitorStarted(int kind);
    // A sweep completed: one sample of what the panel shows.
    void SweepDone();
    void MonitorEnded();

    // ---- controls ----
    QComboBox *cboSpan;    // 1, 10, 60 minutes
    QPushButton *cmdPause; // Pause / Resume
    QPushButton *cmdZoomIn, *cmdZoomOut, *cmdZoomReset;
    QPushButton *cmdSavePng;
    QListWidget *lstChannels; // the channels, checked: plotted
    QPushButton *cmdAll, *cmdNone;
    QLabel *lblState; // waiting, live, paused, stopped
    QChartView *chtTrend;

    // Spans offered, in minutes.
    static constexpr int SpanMinutes[] = {1, 10, 60};

    void cmdPause_Click();
    void cmdSavePng_Click();
    // Plots channel ch (0 = the first) or not.
    void setChannelShown(int ch, bool shown);

    // What the trend holds and shows (for tests and the benchmark).
    const TrendBuffer &buffer() const { return m_buffer; }
    bool paused() const { return m_paused; }
    // The plotted lines, one per checked channel, in channel order.
    QList<QLineSeries *> lines() const;
    // The value axis of a unit; nullptr when no plotted line has that unit.
    QValueAxis *unitAxis(const QString &unit) const;
    QDateTimeAxis *timeAxis() const { return m_timeAxis; }
    // Redraws now instead of at the next tick.
    void refresh();
    // How often the picture is drawn again while live, in milliseconds.
    int redrawInterval() const;

    // Where the trend's "now" comes from; the benchmark feeds a simulated day through it.
    void setClock(std::function<qint64()> msSinceEpoch) { m_clock = std::move(msSinceEpoch); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void applySpan();
    void setRedrawInterval();
    void rebuildChannelList();
    void updateLines();
    void updateAxes();
    QList<QPointF> linePoints(int ch, double &low, double &high) const;
    void setPaused(bool paused);
    void updateState();
    void savePicture(const QPixmap &picture, const QString &path);
    QValueAxis *axisFor(const QString &unit);
    void dropUnusedAxes();
    qint64 now() const;

    QChart *m_chart = nullptr;
    QDateTimeAxis *m_timeAxis = nullptr;
    QMap<QString, QValueAxis *> m_axes; // by unit
    QMap<int, QLineSeries *> m_lines;   // by channel index
    QTimer *m_tick = nullptr;
    TrendBuffer m_buffer;
    int m_kind = 0;
    QList<ShownChannel> m_channels;
    std::vector<double> m_sample;  // reused for every sweep
    quint64 m_drawn = ~quint64(0); // the buffer's generation last drawn
    bool m_live = false;           // monitoring runs
    bool m_paused = false;
    QString m_lastFolder;
    QPointer<QFileDialog> m_saveDialog;
    std::function<qint64()> m_clock;
};
