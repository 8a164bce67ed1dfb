#include "connection/MonitorEvents.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<MonitorListener *> &listeners()
{
    static std::vector<MonitorListener *> list;
    return list;
}
} // namespace

MonitorListener::MonitorListener(std::function<void(MonitorEvent)> onEvent)
    : m_onEvent(std::move(onEvent))
{
    listeners().push_back(this);
}

MonitorListener::~MonitorListener()
{
    auto &list = listeners();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void NotifyMonitor(MonitorEvent event)
{
    auto &list = listeners();
    if (list.empty())
        return;
    // A listener may come or go while it is told (a window closed by its handler).
    const std::vector<MonitorListener *> snapshot = list;
    for (MonitorListener *listener : snapshot) {
        if (std::find(list.begin(), list.end(), listener) != list.end())
            listener->m_onEvent(event);
    }
}
