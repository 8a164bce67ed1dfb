#pragma once

// Sleeping in the event loop until something a wait depends on has happened.
//
// processEvents(QEventLoop::WaitForMoreEvents) cannot carry a wait that checks its conditions
// between calls on every event dispatcher. On Windows one such call first sends the events posted
// since the last one (a precise timer's tick arrives that way, and so does a queued call) and then
// goes to sleep all the same; and a serial port's data arrives there in a completion routine that
// does not end the sleep at all. The wait then sleeps through its own deadline. A local event
// loop, ended by the very signals the wait is about, wakes on every dispatcher and uses no
// processor time while nothing happens.
//
// Usage:
//     const WaitDeadline deadline(2000);
//     EventWait wait;
//     wait.wakeOn(&port, &SerialPort::dataArrived);
//     deadline.wakes(wait);
//     while (!done() && !deadline.expired())
//         wait.sleep();

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QTimer>

class EventWait
{
public:
    EventWait();
    ~EventWait();
    EventWait(const EventWait &) = delete;
    EventWait &operator=(const EventWait &) = delete;

    // Ends the sleep (or the next one) when `sender` emits `signal`.
    template <typename Sender, typename Signal>
    void wakeOn(const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_loop, [this] { wake(); });
    }

    // Runs the events waiting and sleeps until woken; when woken since the last sleep, only runs
    // the events waiting.
    void sleep();

    // Wakes every wait asleep now: something happened that the conditions of waits depend on (a
    // command ended on purpose, a button pressed during the wait).
    static void WakeAll();

    // Waits asleep or between sleeps now (for tests).
    static int Active();

private:
    void wake();

    QEventLoop m_loop;
    bool m_woken = false;
};

// The time a wait may take: a precise timer started at once, which wakes the waits it is given to.
class WaitDeadline
{
public:
    explicit WaitDeadline(int ms);
    WaitDeadline(const WaitDeadline &) = delete;
    WaitDeadline &operator=(const WaitDeadline &) = delete;

    bool expired() const { return m_expired; }
    void wakes(EventWait &wait) const { wait.wakeOn(&m_timer, &QTimer::timeout); }

private:
    QTimer m_timer;
    bool m_expired = false;
};
