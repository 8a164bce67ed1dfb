#pragma once

// What the monitoring loop tells those who follow it without talking to the module (the recorder
// and the trend): it started polling, it completed a sweep, it ended. Listeners run on the loop's
// own thread, between two sweeps; they read what the sweep showed on the panel and must never
// talk to the module or wait for the user (a nested modal loop stalls the loop).

#include <functional>

enum class MonitorEvent
{
    Started,   // polling begins; the kind is known and its panel is on view
    SweepDone, // a sweep read every channel of the kind
    Ended,     // the loop has ended (Stop, a failed read, a lost link) or never ran
};

// A listener for as long as the object lives.
class MonitorListener
{
public:
    explicit MonitorListener(std::function<void(MonitorEvent)> onEvent);
    ~MonitorListener();
    MonitorListener(const MonitorListener &) = delete;
    MonitorListener &operator=(const MonitorListener &) = delete;

private:
    friend void NotifyMonitor(MonitorEvent event);
    std::function<void(MonitorEvent)> m_onEvent;
};

// Tells every listener; costs a test of an empty list when nobody listens.
void NotifyMonitor(MonitorEvent event);
