// The trend: its bounded buffer, and the window following a monitored module (lines per chosen
// channel on axes of their units, points as steps, pause and zoom, the picture saved as PNG, a new
// module starting afresh).

#include "base/Resources.h"
#include "panels/AnalogPanel.h"
#include "tests/trend/TrendTestSupport.h"
#include "trend/TrendBuffer.h"
#include "trend/frmTrend.h"

#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <cmath>

class TestTrend : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetProgramState(); }

    void bufferKeepsTheSpanInFixedMemory_data();
    void bufferKeepsTheSpanInFixedMemory();
    void bufferShrinksWithTheSpan();
    void bufferStartsAgainWhenTheClockGoesBack();

    void linesFollowThePanelOnAxesOfTheirUnits();
    void pointsAreDrawnAsSteps();
    void pauseAndZoomFreezeThePicture();
    void pictureSavedAsPng();
    void unitChangeStartsAfresh();

private:
    // Opens the trend with a clock that moves one second per completed sweep.
    frmTrend &openTrend();
    qint64 m_now = 1'700'000'000'000;
    std::unique_ptr<MonitorListener> m_tick;
    QTemporaryDir m_dir;
};

frmTrend &TestTrend::openTrend()
{
    TrendTools &tools = Tools();
    tools.tbTrend->trigger();
    frmTrend &trend = *tools.trend();
    trend.setClock([this] { return m_now; });
    // Told after the trend (which listens from the main window's load on), so each sweep's sample
    // gets its own second.
    m_tick = std::make_unique<MonitorListener>([this](MonitorEvent event) {
        if (event == MonitorEvent::SweepDone)
            m_now += 1000;
    });
    return trend;
}

// ---- the buffer ----

void TestTrend::bufferKeepsTheSpanInFixedMemory_data()
{
    QTest::addColumn<qint64>("spanMs");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<qint64>("everyMs"); // a sweep every ...
    QTest::addColumn<qint64>("forMs");   // ... for so long
    QTest::addColumn<int>("expectedSize");
    // A UT5 on its line: one sweep every 2 s; the span holds what fits in it.
    QTest::newRow("1 min of 2 s sweeps") << 60'000LL << 3600 << 2000LL << 600'000LL << 31;
    QTest::newRow("60 min of 2 s sweeps") << 3'600'000LL << 3600 << 2000LL << 7'200'000LL << 1801;
    // Sweeps closer than span / capacity: only every so many is kept, never more than capacity.
    QTest::newRow("fast sweeps, 1 min") << 60'000LL << 100 << 1LL << 300'000LL << 100;
    QTest::newRow("fast sweeps, 60 min") << 3'600'000LL << 3600 << 5LL << 7'200'000LL << 3600;
}

void TestTrend::bufferKeepsTheSpanInFixedMemory()
{
    QFETCH(qint64, spanMs);
    QFETCH(int, capacity);
    QFETCH(qint64, everyMs);
    QFETCH(qint64, forMs);
    QFETCH(int, expectedSize);
    TrendBuffer buffer(2, spanMs, capacity);
    std::vector<double> values(2);
    const qint64 start = 1'000'000;
    for (qint64 t = start; t <= start + forMs; t += everyMs) {
        values = {double(t), -double(t)};
        buffer.append(t, values);
    }
    QCOMPARE(buffer.size(), expectedSize);
    const qint64 newest = buffer.time(buffer.size() - 1);
    QVERIFY(newest > start + forMs - spanMs / capacity - everyMs);
    QVERIFY(buffer.time(0) >= newest - spanMs);
    for (int i = 0; i < buffer.size(); ++i) {
        // Oldest first, each sample with its own values, kept samples at least span / capacity
        // apart.
        QCOMPARE(buffer.value(i, 0), double(buffer.time(i)));
        QCOMPARE(buffer.value(i, 1), -double(buffer.time(i)));
        if (i > 0)
            QVERIFY(buffer.time(i) - buffer.time(i - 1) >= spanMs / capacity);
    }
}

void TestTrend::bufferShrinksWithTheSpan()
{
    TrendBuffer buffer(1, 600'000);
    for (qint64 t = 0; t <= 600'000; t += 1000)
        buffer.append(t, {double(t)});
    QCOMPARE(buffer.size(), 601);
    buffer.setSpan(60'000);
    QCOMPARE(buffer.size(), 61);
    QCOMPARE(buffer.time(0), 540'000);
    QCOMPARE(buffer.value(60, 0), 600'000.0);
    // A sample with the wrong number of values is not kept.
    QVERIFY(!buffer.append(601'000, {1.0, 2.0}));
    QCOMPARE(buffer.size(), 61);
}

void TestTrend::bufferStartsAgainWhenTheClockGoesBack()
{
    TrendBuffer buffer(1, 60'000);
    for (qint64 t = 100'000; t <= 110'000; t += 1000)
        buffer.append(t, {1.0});
    QVERIFY(buffer.append(50'000, {2.0}));
    QCOMPARE(buffer.size(), 1);
    QCOMPARE(buffer.time(0), 50'000);
}

// ---- the window ----

void TestTrend::linesFollowThePanelOnAxesOfTheirUnits()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"), [](SimModule &m) {
        m.setTypeCode(1, 17); // degC
        m.setInput(1, 120.0);
        m.setTypeCode(2, 1); // V
        m.setInput(2, 2.5);
        m.setTypeCode(3, 1);
        m.setInput(3, -1.0);
    });
    frmTrend &trend = openTrend();
    QCOMPARE(trend.lblState->text(), LoadResString(4726));
    MonitorRun run;
    int listedAtStart = -1;
    run.stopWhen = [&](MonitorEvent event, int sweeps) {
        if (event == MonitorEvent::Started) {
            listedAtStart = trend.lstChannels->count();
            trend.setChannelShown(1, true);
            trend.setChannelShown(2, true);
        }
        if (event == MonitorEvent::SweepDone && sweeps == 2)
            module->setInput(2, 3.5);
        return sweeps >= 4;
    };
    run.run();
    QCOMPARE(listedAtStart, 16);
    QCOMPARE(trend.lblState->text(), LoadResString(4729));
    trend.refresh();

    const QList<QLineSeries *> lines = trend.lines();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0]->name(), QStringLiteral("Ch1 (degC)"));
    QCOMPARE(lines[1]->name(), QStringLiteral("Ch2 (V)"));
    // One point a sweep, at the time of the sweep, with the value the panel showed then.
    frmUt5 &panel = Forms::get<frmUt5>();
    for (QLineSeries *line : lines)
        QCOMPARE(line->count(), 4);
    QCOMPARE(lines[0]->at(3).y(), panel.lblReal(1)->text().toDouble());
    QCOMPARE(lines[1]->at(0).y(), 2.5);
    QCOMPARE(lines[1]->at(3).y(), 3.5);
    QCOMPARE(qint64(lines[1]->at(3).x() - lines[1]->at(0).x()), 3000);
    // An axis per unit; both voltage lines share theirs, and each axis spans its lines' values.
    QValueAxis *degC = trend.unitAxis(QStringLiteral("degC"));
    QValueAxis *volt = trend.unitAxis(QStringLiteral("V"));
    QVERIFY(degC && volt && degC != volt);
    QVERIFY(lines[0]->attachedAxes().contains(degC));
    QVERIFY(lines[1]->attachedAxes().contains(volt));
    QVERIFY(lines[2]->attachedAxes().contains(volt));
    QVERIFY(volt->min() < -1.0 && volt->max() > 3.5);
    QVERIFY(degC->min() < 119.0 && degC->max() > 121.0);
    // The time axis shows the chosen span (10 minutes) up to the last sample.
    QCOMPARE(trend.timeAxis()->max().toMSecsSinceEpoch(), qint64(lines[0]->at(3).x()));
    QCOMPARE(trend.timeAxis()->max().toMSecsSinceEpoch() -
                 trend.timeAxis()->min().toMSecsSinceEpoch(),
             600'000);
    // A line taken away takes its axis along when no other line uses it.
    trend.setChannelShown(0, false);
    QVERIFY(!trend.unitAxis(QStringLiteral("degC")));
    QCOMPARE(trend.lines().size(), 2);
}

void TestTrend::pointsAreDrawnAsSteps()
{
    auto module = ConnectTo(QStringLiteral("VQ7_E4"), [](SimModule &m) { m.setOutput(1, 0); });
    frmTrend &trend = openTrend();
    MonitorRun run;
    run.stopWhen = [&](MonitorEvent event, int sweeps) {
        if (event == MonitorEvent::SweepDone && sweeps == 2)
            module->setOutput(1, 1);
        return sweeps >= 3;
    };
    run.run();
    trend.refresh();
    QCOMPARE(trend.lstChannels->count(), 32);
    QCOMPARE(trend.lines().size(), 1); // a new module starts with its first channel chosen
    const QLineSeries *line = trend.lines()[0];
    // 0 at the first two sweeps, then 1 (an E4 pass always ends, so Stop comes after one more):
    // the change is drawn at once, as an upright step.
    QCOMPARE(trend.buffer().size(), 4);
    const QList<QPointF> expected{{line->at(0).x(), 0.0},
                                  {line->at(1).x(), 0.0},
                                  {line->at(3).x(), 0.0},
                                  {line->at(3).x(), 1.0},
                                  {line->at(4).x(), 1.0}};
    QCOMPARE(line->points(), expected);
    QCOMPARE(line->at(3).x() - line->at(1).x(), 1000.0);
    QVERIFY(trend.unitAxis(QString()));
}

void TestTrend::pauseAndZoomFreezeThePicture()
{
    auto module = ConnectTo(QStringLiteral("VQ7_K6"));
    frmTrend &trend = openTrend();
    MonitorRun run;
    int pointsWhenPaused = -1, pointsAfterResume = -1, samplesWhenPaused = -1;
    int pointsBeforeResume = -1, samplesBeforeResume = -1;
    QString captionWhilePaused;
    bool zoomPaused = false;
    run.stopWhen = [&](MonitorEvent event, int sweeps) {
        if (event != MonitorEvent::SweepDone)
            return false;
        trend.refresh();
        if (sweeps == 2) {
            trend.cmdPause->click();
            pointsWhenPaused = trend.lines()[0]->count();
            samplesWhenPaused = trend.buffer().size();
        }
        if (sweeps == 5) {
            pointsBeforeResume = trend.lines()[0]->count();
            samplesBeforeResume = trend.buffer().size();
            captionWhilePaused = trend.cmdPause->text();
            trend.cmdPause->click();
            pointsAfterResume = trend.lines()[0]->count();
            trend.cmdZoomIn->click();
            zoomPaused = trend.paused();
        }
        return sweeps >= 6;
    };
    run.run();
    QCOMPARE(pointsWhenPaused, 2);
    QCOMPARE(pointsBeforeResume, pointsWhenPaused);       // frozen
    QCOMPARE(samplesBeforeResume, samplesWhenPaused + 3); // still kept
    QCOMPARE(captionWhilePaused, LoadResString(4716));
    QCOMPARE(pointsAfterResume, 5);
    QVERIFY(zoomPaused);
    QCOMPARE(trend.lblState->text(), LoadResString(4727));
}

void TestTrend::pictureSavedAsPng()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"));
    frmTrend &trend = openTrend();
    MonitorRun run;
    run.stopWhen = [](MonitorEvent, int sweeps) { return sweeps >= 2; };
    run.run();
    trend.resize(800, 500);
    trend.show();

    const QString path = m_dir.filePath(QStringLiteral("trend.png"));
    {
        ModalAnswerer answers;
        answers.expect<QFileDialog>([path](QFileDialog &dialog) { ChooseFile(dialog, path); });
        MsgRecorder boxes;
        trend.cmdSavePng_Click();
        QTRY_VERIFY(QFileInfo::exists(path));
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(answers.problems().isEmpty());
    }
    const QImage picture(path);
    QCOMPARE(picture.size(), trend.chtTrend->size() * trend.chtTrend->devicePixelRatio());

    // The same name again: refused, the picture stays as it was.
    const QByteArray before = ReadAll(path);
    ModalAnswerer answers;
    answers.expect<QFileDialog>([path](QFileDialog &dialog) { ChooseFile(dialog, path); });
    MsgRecorder boxes;
    trend.cmdSavePng_Click();
    QTRY_COMPARE(boxes.count(), 1);
    QCOMPARE(boxes.prompts()[0], LoadResString(4732).arg(QDir::toNativeSeparators(path)));
    QCOMPARE(ReadAll(path), before);
}

void TestTrend::unitChangeStartsAfresh()
{
    auto module = ConnectTo(QStringLiteral("VQ7_UT5"), [](SimModule &m) { m.setTypeCode(1, 17); });
    frmTrend &trend = openTrend();
    MonitorRun first;
    first.stopWhen = [](MonitorEvent, int sweeps) { return sweeps >= 3; };
    first.run();
    QCOMPARE(trend.buffer().size(), 3);
    QCOMPARE(trend.lines()[0]->name(), QStringLiteral("Ch1 (degC)"));

    // Another run of the same module keeps what was drawn.
    MonitorRun second;
    second.stopWhen = [&](MonitorEvent, int sweeps) {
        // Channel 1 becomes a voltage input after two more sweeps.
        if (sweeps == 2)
            module->setTypeCode(1, 1);
        return sweeps >= 4;
    };
    second.run();
    trend.refresh();
    // Three samples in degC are gone; the two after the change remain, on a volt axis.
    QCOMPARE(trend.buffer().size(), 2);
    QCOMPARE(trend.lines()[0]->name(), QStringLiteral("Ch1 (V)"));
    QCOMPARE(trend.lines()[0]->count(), 2);
    QVERIFY(trend.unitAxis(QStringLiteral("V")));
    QVERIFY(!trend.unitAxis(QStringLiteral("degC")));
    QVERIFY(trend.lstChannels->item(0)->text().contains(QStringLiteral("[V]")));
    QCOMPARE(trend.lstChannels->item(0)->checkState(), Qt::Checked);
}

QTEST_MAIN(TestTrend)
#include "tst_trend.moc"
