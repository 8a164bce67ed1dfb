#include "link/EventWait.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<EventWait *> &waits()
{
    static std::vector<EventWait *> all;
    return all;
}

} // namespace

EventWait::EventWait()
{
    waits().push_back(this);
}

EventWait::~EventWait()
{
    auto &all = waits();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void EventWait::wake()
{
    m_woken = true;
    m_loop.quit();
}

void EventWait::sleep()
{
    if (std::exchange(m_woken, false)) {
        QCoreApplication::processEvents();
        return;
    }
    // exec() refuses to start once the application is quitting; the wait then sleeps until its
    // next event as before, so that it never spins.
    if (m_loop.exec() < 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    m_woken = false;
}

void EventWait::WakeAll()
{
    for (EventWait *wait : waits())
        wait->wake();
}

int EventWait::Active()
{
    return int(waits().size());
}

WaitDeadline::WaitDeadline(int ms)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_expired = true; });
    m_timer.start(qMax(0, ms));
}
