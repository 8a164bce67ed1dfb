// Sleeping in a wait until what it waits for happens, on whatever event dispatcher runs: the
// ways a wait's cause arrives (a precise timer, a coarse one, a queued signal, a command ended on
// purpose), a wake that came before the sleep, and no spinning while nothing happens.

#include "link/EventWait.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Something that signals, for the wait to wake on.
class Source : public QObject
{
    Q_OBJECT
signals:
    void happened();
};

} // namespace

class tst_EventWait : public QObject
{
    Q_OBJECT
private slots:
    void wakesOnItsCause_data();
    void wakesOnItsCause();
    void wokenBeforeSleepingReturnsAtOnce();
    void sleepsWithoutSpinning();
    void endedWaitIsNoLongerWoken();
};

void tst_EventWait::wakesOnItsCause_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("precise timer") << "precise";
    QTest::newRow("coarse timer") << "coarse";
    QTest::newRow("queued signal") << "queued";
    QTest::newRow("command ended") << "wakeAll";
}

void tst_EventWait::wakesOnItsCause()
{
    QFETCH(QString, cause);
    bool done = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(cause == "coarse" ? Qt::CoarseTimer : Qt::PreciseTimer);
    Source source;
    EventWait wait;
    wait.wakeOn(&timer, &QTimer::timeout);
    wait.wakeOn(&source, &Source::happened);

    if (cause == "precise" || cause == "coarse") {
        QObject::connect(&timer, &QTimer::timeout, [&] { done = true; });
        timer.start(50);
    } else if (cause == "queued") {
        QObject::connect(&source, &Source::happened, [&] { done = true; });
        QMetaObject::invokeMethod(&source, &Source::happened, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            &source,
            [&] {
                done = true;
                EventWait::WakeAll();
            },
            Qt::QueuedConnection);
    }
    // The guard ends a wait that was never woken, so that a fault fails instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    bool guardFired = false;
    QObject::connect(&guard, &QTimer::timeout, [&] { guardFired = true; });
    wait.wakeOn(&guard, &QTimer::timeout);
    guard.start(3000);

    QElapsedTimer clock;
    clock.start();
    while (!done && !guardFired)
        wait.sleep();
    QVERIFY2(done, "the wait slept through its cause");
    QVERIFY(clock.elapsed() < 1000);
}

void tst_EventWait::wokenBeforeSleepingReturnsAtOnce()
{
    // The cause came while the wait was busy between two sleeps (a reply arriving while the
    // window handled a click): the next sleep must not wait for another one.
    Source source;
    EventWait wait;
    wait.wakeOn(&source, &Source::happened);
    emit source.happened();
    QTimer guard;
    guard.setSingleShot(true);
    wait.wakeOn(&guard, &QTimer::timeout);
    guard.start(3000);
    QElapsedTimer clock;
    clock.start();
    wait.sleep();
    QVERIFY(clock.elapsed() < 1000);
}

void tst_EventWait::sleepsWithoutSpinning()
{
    // Nothing happens for 300 ms but the deadline: the wait passes once or twice, not thousands
    // of times.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    bool expired = false;
    QObject::connect(&deadline, &QTimer::timeout, [&] { expired = true; });
    EventWait wait;
    wait.wakeOn(&deadline, &QTimer::timeout);
    deadline.start(300);
    QElapsedTimer clock;
    clock.start();
    int passes = 0;
    while (!expired) {
        wait.sleep();
        ++passes;
    }
    QVERIFY(clock.elapsed() >= 290);
    QVERIFY2(passes <= 3, qPrintable(QStringLiteral("%1 passes").arg(passes)));
}

void tst_EventWait::endedWaitIsNoLongerWoken()
{
    int before = EventWait::Active();
    {
        EventWait wait;
        QCOMPARE(EventWait::Active(), before + 1);
    }
    QCOMPARE(EventWait::Active(), before);
    EventWait::WakeAll(); // must not touch the ended wait
}

QTEST_GUILESS_MAIN(tst_EventWait)
#include "tst_eventwait.moc"
