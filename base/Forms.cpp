/*
 * Keeps the loaded windows as (type, guarded pointer) entries in load order; get() asks find() for
 * its type and, on a miss, creates the window and records it through add(). A window destroyed
 * elsewhere leaves a null entry, which lookups skip and add() and unload() sweep out.
 */
#include "base/Forms.h"

#include <algorithm>

namespace {
// Set on each window add() records, so isForm() can tell such windows from ordinary widgets.
constexpr const char *FormProperty = "tarvikForm";
}

std::vector<Forms::Entry> &Forms::entries()
{
    static std::vector<Entry> list;
    return list;
}

QWidget *Forms::find(std::type_index type)
{
    for (const Entry &entry : entries()) {
        if (entry.type == type && entry.window)
            return entry.window;
    }
    return nullptr;
}

void Forms::add(std::type_index type, QWidget *window)
{
    auto &list = entries();
    // Dead entries are purged before appending, so the list does not keep growing with windows
    // that are gone.
    std::erase_if(list, [](const Entry &e) { return e.window.isNull(); });
    window->setProperty(FormProperty, true);
    list.push_back({type, window});
}

void Forms::unload(QWidget *window)
{
    if (!window)
        return;
    auto &list = entries();
    std::erase_if(list, [window](const Entry &e) { return e.window == window || e.window.isNull(); });
    window->hide();
    delete window;
}

std::vector<QWidget *> Forms::loaded()
{
    std::vector<QWidget *> result;
    for (const Entry &entry : entries()) {
        if (entry.window)
            result.push_back(entry.window);
    }
    return result;
}

void Forms::unloadAll()
{
    // The list is re-read each round because deleting one window may unload or load others; the
    // last one loaded is unloaded first.
    for (;;) {
        const auto windows = loaded();
        if (windows.empty())
            return;
        unload(windows.back());
    }
}

bool Forms::isForm(const QWidget *widget)
{
    return widget && widget->property(FormProperty).toBool();
}
