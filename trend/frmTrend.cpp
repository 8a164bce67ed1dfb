#include "trend/frmTrend.h"

#include "base/Modal.h"
#include "base/MsgBox.h"
#include "base/Resources.h"
#include "base/Widgets.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace {

// While live the picture is drawn again when new samples came, but not more often than the time
// one pixel of the plot stands for: a redraw lays out every point of every line anew, and more
// would only cost the monitoring loop time.
constexpr int MinRedrawMs = 1000;
constexpr int MaxRedrawMs = 10000;
constexpr const char *PointAxis = "";

// The chart view: a rectangle dragged with the mouse zooms in, the right button zooms out; both
// tell the window, which pauses so that the zoomed picture stays.
class TrendChartView : public QChartView
{
public:
    TrendChartView(QChart *chart, std::function<void()> zoomed)
        : QChartView(chart), m_zoomed(std::move(zoomed))
    {
        setRubberBand(QChartView::RectangleRubberBand);
        setRenderHint(QPainter::Antialiasing, false);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QChartView::mouseReleaseEvent(event);
        if (chart()->isZoomed())
            m_zoomed();
    }

private:
    std::function<void()> m_zoomed;
};

// One colour per channel, the same whichever other channels are shown: sixteen that tell apart
// on screen and on paper; points beyond the sixteenth take them again.
QColor channelColour(int ch)
{
    static const QRgb colours[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
                                   0xe377c2, 0x7f7f7f, 0xbcbd22, 0x17becf, 0x393b79, 0xad494a,
                                   0x637939, 0xe7ba52, 0x6b6ecf, 0x000000};
    return QColor(colours[ch % 16]);
}

QIcon swatch(const QColor &colour)
{
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.fillRect(QRect(1, 5, 12, 4), colour);
    return QIcon(picture);
}

QString channelCaption(const ShownChannel &c)
{
    QString caption = c.name;
    if (!c.type.isEmpty())
        caption += QStringLiteral("  ") + c.type;
    if (!c.unit.isEmpty())
        caption += QStringLiteral("  [%1]").arg(c.unit);
    return caption;
}

QString lineName(const ShownChannel &c)
{
    return c.unit.isEmpty() ? c.name : QStringLiteral("%1 (%2)").arg(c.name, c.unit);
}

} // namespace

frmTrend::frmTrend(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(LoadResString(4710));
    m_clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    buildControls();
    m_tick = new QTimer(this);
    m_tick->setInterval(MinRedrawMs);
    connect(m_tick, &QTimer::timeout, this, &frmTrend::refresh);
    applySpan();
    updateState();
    resize(960, 560);
}

frmTrend::~frmTrend() = default;

void frmTrend::buildControls()
{
    cboSpan = new QComboBox(this);
    cboSpan->setObjectName(QStringLiteral("cboSpan"));
    for (int minutes : SpanMinutes)
        cboSpan->addItem(LoadResString(minutes == 1 ? 4712 : 4713).arg(minutes), minutes);
    cboSpan->setCurrentIndex(1); // 10 minutes
    auto *spanLabel = new QLabel(LoadResString(4711), this);
    spanLabel->setBuddy(cboSpan);
    connect(cboSpan, &QComboBox::currentIndexChanged, this, &frmTrend::applySpan);

    cmdPause = PushButton(this, "cmdPause", LoadResString(4715));
    cmdZoomIn = PushButton(this, "cmdZoomIn", LoadResString(4717));
    cmdZoomOut = PushButton(this, "cmdZoomOut", LoadResString(4718));
    cmdZoomReset = PushButton(this, "cmdZoomReset", LoadResString(4719));
    cmdSavePng = PushButton(this, "cmdSavePng", LoadResString(4720));
    cmdAll = PushButton(this, "cmdAll", LoadResString(4722));
    cmdNone = PushButton(this, "cmdNone", LoadResString(4723));
    connect(cmdPause, &QPushButton::clicked, this, &frmTrend::cmdPause_Click);
    connect(cmdSavePng, &QPushButton::clicked, this, &frmTrend::cmdSavePng_Click);

    lblState = CaptionLabel(this, "lblState");

    lstChannels = new QListWidget(this);
    lstChannels->setObjectName(QStringLiteral("lstChannels"));
    lstChannels->setAccessibleName(LoadResString(4721));
    lstChannels->setMinimumWidth(200);
    connect(lstChannels, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        setChannelShown(lstChannels->row(item), item->checkState() == Qt::Checked);
    });
    connect(cmdAll, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstChannels->count(); ++i)
            lstChannels->item(i)->setCheckState(Qt::Checked);
    });
    connect(cmdNone, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < lstChannels->count(); ++i)
            lstChannels->item(i)->setCheckState(Qt::Unchecked);
    });

    m_chart = new QChart;
    // Beside the plot, one line per channel: sixteen names do not fit in a row below it.
    m_chart->legend()->setAlignment(Qt::AlignRight);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_timeAxis = new QDateTimeAxis(m_chart);
    m_timeAxis->setFormat(QStringLiteral("HH:mm:ss"));
    m_timeAxis->setTickCount(7);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);
    auto *view = new TrendChartView(m_chart, [this] { setPaused(true); });
    view->setParent(this);
    chtTrend = view;
    chtTrend->setObjectName(QStringLiteral("chtTrend"));
    chtTrend->setAccessibleName(LoadResString(4710));
    chtTrend->setToolTip(LoadResString(4724));
    connect(cmdZoomIn, &QPushButton::clicked, this, [this] {
        m_chart->zoomIn();
        setPaused(true);
    });
    connect(cmdZoomOut, &QPushButton::clicked, this, [this] {
        m_chart->zoomOut();
        setPaused(true);
    });
    connect(cmdZoomReset, &QPushButton::clicked, this, [this] {
        m_chart->zoomReset();
        m_drawn = ~quint64(0);
        refresh();
    });

    auto *bar = new QHBoxLayout;
    bar->addWidget(spanLabel);
    bar->addWidget(cboSpan);
    bar->addSpacing(12);
    bar->addWidget(cmdPause);
    bar->addSpacing(12);
    bar->addWidget(cmdZoomIn);
    bar->addWidget(cmdZoomOut);
    bar->addWidget(cmdZoomReset);
    bar->addSpacing(12);
    bar->addWidget(cmdSavePng);
    bar->addStretch(1);
    bar->addWidget(lblState);

    auto *channelColumn = new QVBoxLayout;
    auto *listLabel = new QLabel(LoadResString(4721), this);
    listLabel->setBuddy(lstChannels);
    channelColumn->addWidget(listLabel);
    channelColumn->addWidget(lstChannels, 1);
    auto *allNone = new QHBoxLayout;
    allNone->addWidget(cmdAll);
    allNone->addWidget(cmdNone);
    channelColumn->addLayout(allNone);

    auto *body = new QHBoxLayout;
    body->addLayout(channelColumn);
    body->addWidget(chtTrend, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(body, 1);
}

qint64 frmTrend::now() const
{
    return m_clock();
}

// ---- following the monitoring loop ----

void frmTrend::MonitorStarted(int kind)
{
    m_live = true;
    const QList<ShownChannel> channels = ShownChannels(kind);
    if (kind != m_kind || channels.size() != m_channels.size()) {
        m_kind = kind;
        m_channels = channels;
        m_buffer.reset(int(channels.size()));
        rebuildChannelList();
    }
    updateState();
    if (isVisible() && !m_paused)
        m_tick->start();
}

void frmTrend::SweepDone()
{
    if (m_kind == 0)
        return;
    // The types and units come with the first sweep and change only when the module's input type
    // is changed meanwhile: the samples before then would be drawn on the wrong axis.
    const QList<ShownChannel> channels = ShownChannels(m_kind);
    if (channels != m_channels) {
        const bool sameUnits = [&] {
            if (channels.size() != m_channels.size())
                return false;
            for (qsizetype i = 0; i < channels.size(); ++i) {
                if (channels[i].unit != m_channels[i].unit)
                    return false;
            }
            return true;
        }();
        m_channels = channels;
        if (!sameUnits)
            m_buffer.reset(int(channels.size()));
        rebuildChannelList();
    }
    ShownValueNumbers(m_kind, m_sample);
    m_buffer.append(now(), m_sample);
}

void frmTrend::MonitorEnded()
{
    m_live = false;
    m_tick->stop();
    updateState();
    m_drawn = ~quint64(0); // the time axis ends at the last sample now
    if (isVisible() && !m_paused)
        refresh();
}

// ---- channels and lines ----

void frmTrend::rebuildChannelList()
{
    QList<bool> shown;
    for (int i = 0; i < lstChannels->count(); ++i)
        shown << (lstChannels->item(i)->checkState() == Qt::Checked);
    const bool sameCount = shown.size() == m_channels.size();

    // The lines go first: their axes depend on the units, which may have changed.
    for (QLineSeries *line : std::as_const(m_lines)) {
        m_chart->removeSeries(line);
        delete line;
    }
    m_lines.clear();
    dropUnusedAxes();

    const QSignalBlocker blocker(lstChannels);
    lstChannels->clear();
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        // An empty swatch until the channel is plotted, so that the captions line up.
        auto *item = new QListWidgetItem(swatch(Qt::transparent), channelCaption(m_channels[i]),
                                         lstChannels);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // Channels chosen before stay chosen; a new module starts with its first channel.
        const bool on = sameCount ? shown[i] : i == 0;
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        if (lstChannels->item(int(i))->checkState() == Qt::Checked)
            setChannelShown(int(i), true);
    }
    m_drawn = ~quint64(0);
    refresh();
}

void frmTrend::setChannelShown(int ch, bool shown)
{
    if (ch < 0 || ch >= m_channels.size())
        return;
    if (QListWidgetItem *item = lstChannels->item(ch)) {
        const QSignalBlocker blocker(lstChannels);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        // The colour of its line beside a plotted channel.
        item->setIcon(shown ? swatch(channelColour(ch)) : swatch(Qt::transparent));
    }
    if (shown == m_lines.contains(ch))
        return;
    if (shown) {
        auto *line = new QLineSeries;
        line->setName(lineName(m_channels[ch]));
        line->setColor(channelColour(ch));
        m_chart->addSeries(line);
        line->attachAxis(m_timeAxis);
        line->attachAxis(
            axisFor(ShowsPoints(m_kind) ? QString::fromLatin1(PointAxis) : m_channels[ch].unit));
        m_lines.insert(ch, line);
    } else {
        QLineSeries *line = m_lines.take(ch);
        m_chart->removeSeries(line);
        delete line;
        dropUnusedAxes();
    }
    m_drawn = ~quint64(0);
    refresh();
}

QList<QLineSeries *> frmTrend::lines() const
{
    return m_lines.values();
}

QValueAxis *frmTrend::axisFor(const QString &unit)
{
    if (QValueAxis *axis = m_axes.value(unit))
        return axis;
    auto *axis = new QValueAxis(m_chart);
    if (ShowsPoints(m_kind)) {
        // A point is off or on: two ticks, 0 and 1.
        axis->setTitleText(LoadResString(4725));
        axis->setRange(-0.25, 1.25);
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(1);
        axis->setLabelFormat(QStringLiteral("%.0f"));
    } else {
        axis->setTitleText(unit);
        axis->setLabelFormat(QStringLiteral("%.6g"));
    }
    // The first unit's axis on the left, the next on the right, and so on.
    m_chart->addAxis(axis, m_axes.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
    m_axes.insert(unit, axis);
    return axis;
}

void frmTrend::dropUnusedAxes()
{
    for (auto it = m_axes.begin(); it != m_axes.end();) {
        bool used = false;
        for (QLineSeries *line : std::as_const(m_lines))
            used = used || line->attachedAxes().contains(it.value());
        if (used) {
            ++it;
            continue;
        }
        it.value()->hide(); // else the chart goes on painting its labels
        m_chart->removeAxis(it.value());
        delete it.value();
        it = m_axes.erase(it);
    }
}

QValueAxis *frmTrend::unitAxis(const QString &unit) const
{
    return m_axes.value(unit);
}

// ---- drawing ----

QList<QPointF> frmTrend::linePoints(int ch, double &low, double &high) const
{
    const bool steps = ShowsPoints(m_kind);
    QList<QPointF> points;
    points.reserve(m_buffer.size() * (steps ? 2 : 1));
    double previous = std::nan("");
    for (int i = 0; i < m_buffer.size(); ++i) {
        const double v = m_buffer.value(i, ch);
        if (std::isnan(v))
            continue; // nothing shown then: the line joins its neighbours
        const auto t = qreal(m_buffer.time(i));
        if (steps && !std::isnan(previous) && previous != v)
            points.append(QPointF(t, previous)); // a state changes at once
        points.append(QPointF(t, v));
        previous = v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    return points;
}

void frmTrend::updateLines()
{
    // Every change of a line or an axis makes the chart lay out all points of the lines
    // concerned again: the lines are emptied first, the axes set, and each line filled once.
    QMap<int, QList<QPointF>> points;
    QMap<QValueAxis *, std::pair<double, double>> ranges;
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it) {
        double low = INFINITY, high = -INFINITY;
        points.insert(it.key(), linePoints(it.key(), low, high));
        const auto axes = it.value()->attachedAxes();
        for (QAbstractAxis *a : axes) {
            auto *axis = qobject_cast<QValueAxis *>(a);
            if (!axis)
                continue;
            const auto found = ranges.find(axis);
            if (found == ranges.end())
                ranges.insert(axis, {low, high});
            else
                *found = {std::min(found->first, low), std::max(found->second, high)};
        }
    }
    for (QLineSeries *line : std::as_const(m_lines))
        line->clear();
    if (!ShowsPoints(m_kind)) { // the point axis keeps 0 and 1 in view
        for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
            auto [low, high] = it.value();
            if (!(low <= high))
                continue; // no value yet
            const double margin =
                high > low ? (high - low) * 0.05 : std::max(1.0, std::abs(high) * 0.05);
            it.key()->setRange(low - margin, high + margin);
            it.key()->applyNiceNumbers(); // ticks on round values
        }
    }
    updateAxes();
    for (auto it = m_lines.cbegin(); it != m_lines.cend(); ++it)
        it.value()->replace(points.value(it.key()));
}

void frmTrend::updateAxes()
{
    qint64 end = now();
    if (!m_live && m_buffer.size() > 0)
        end = m_buffer.time(m_buffer.size() - 1);
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(end - m_buffer.span()),
                         QDateTime::fromMSecsSinceEpoch(end));
}

void frmTrend::refresh()
{
    // Drawn again only when something new came: a sample, a span, a line. The picture moves on
    // with each sweep.
    if (m_paused || m_drawn == m_buffer.generation())
        return;
    updateLines();
    m_drawn = m_buffer.generation();
}

int frmTrend::redrawInterval() const
{
    return m_tick->interval();
}

void frmTrend::setRedrawInterval()
{
    const qreal pixels = std::max<qreal>(100, m_chart->plotArea().width());
    m_tick->setInterval(
        int(std::clamp<qreal>(qreal(m_buffer.span()) / pixels, MinRedrawMs, MaxRedrawMs)));
}

void frmTrend::applySpan()
{
    const int minutes = cboSpan->currentData().toInt();
    m_buffer.setSpan(qint64(minutes) * 60'000);
    setRedrawInterval();
    m_drawn = ~quint64(0);
    if (!m_paused)
        m_chart->zoomReset();
    refresh();
}

// ---- pause, zoom, picture ----

void frmTrend::setPaused(bool paused)
{
    if (m_paused == paused)
        return;
    m_paused = paused;
    cmdPause->setText(LoadResString(paused ? 4716 : 4715));
    if (paused) {
        m_tick->stop();
    } else {
        m_chart->zoomReset();
        m_drawn = ~quint64(0);
        refresh();
        if (m_live && isVisible())
            m_tick->start();
    }
    updateState();
}

void frmTrend::cmdPause_Click()
{
    setPaused(!m_paused);
}

void frmTrend::updateState()
{
    int text = 4726; // waiting for monitoring
    if (m_paused)
        text = 4727;
    else if (m_live)
        text = 4728;
    else if (m_buffer.size() > 0)
        text = 4729; // monitoring stopped
    lblState->setText(LoadResString(text));
}

void frmTrend::cmdSavePng_Click()
{
    // What is on view when the button is pressed, whatever moves on meanwhile.
    const QPixmap picture = chtTrend->grab();
    if (m_saveDialog)
        return;
    if (m_lastFolder.isEmpty()) {
        m_lastFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        if (!QFileInfo(m_lastFolder).isDir())
            m_lastFolder = QDir::homePath();
    }
    const QString name =
        QStringLiteral("trend-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    m_saveDialog = OpenNewFileDialog(this, QStringLiteral("dlgSavePng"), LoadResString(4730),
                                     QDir(m_lastFolder).filePath(name), LoadResString(4731),
                                     QStringLiteral("png"));
    connect(m_saveDialog, &QFileDialog::fileSelected, this,
            [this, picture](const QString &path) { savePicture(picture, path); });
}

void frmTrend::savePicture(const QPixmap &picture, const QString &path)
{
    m_lastFolder = QFileInfo(path).absolutePath();
    if (QFileInfo::exists(path)) {
        MsgBoxLater(LoadResString(4732).arg(QDir::toNativeSeparators(path)), MsgIcon::Exclamation,
                    LoadResString(4710));
        return;
    }
    if (!picture.save(path, "PNG"))
        MsgBoxLater(LoadResString(4733).arg(QDir::toNativeSeparators(path)), MsgIcon::Critical,
                    LoadResString(4710));
}

void frmTrend::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setRedrawInterval();
}

void frmTrend::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_drawn = ~quint64(0);
    refresh();
    if (m_live && !m_paused)
        m_tick->start();
}

void frmTrend::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_tick->stop(); // samples are still kept; nothing is drawn while nobody looks
}
