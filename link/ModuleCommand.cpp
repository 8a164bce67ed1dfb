#include "link/ModuleCommand.h"

#include "link/EventWait.h"
#include "link/LinkWindows.h"

#include "base/MsgBox.h"
#include "base/Resources.h"
#include "model/Globals.h"

#include <QList>

namespace {

struct CommandState
{
    int depth = 0; // commands started and not yet ended; only the outermost counts
    bool cancelled = false;
    QList<std::function<void()>> afterwards;
    std::function<void()> started;
};

CommandState &state()
{
    static CommandState s;
    return s;
}

void runAfterwards()
{
    CommandState &s = state();
    s.cancelled = false;
    SetMsgBoxQuiet(false);
    while (!s.afterwards.isEmpty())
        s.afterwards.takeFirst()();
}

} // namespace

ModuleCommand::ModuleCommand()
{
    CommandState &s = state();
    if (s.depth > 0) {
        TellNotice(BusyText());
        return;
    }
    ++s.depth;
    m_started = true;
    if (s.started)
        s.started();
}

ModuleCommand::~ModuleCommand()
{
    if (!m_started)
        return;
    if (--state().depth == 0)
        runAfterwards();
}

bool ModuleCommand::Running()
{
    return state().depth > 0;
}

void ModuleCommand::Cancel(std::function<void()> then)
{
    CommandState &s = state();
    if (s.depth == 0) {
        if (then)
            then();
        return;
    }
    s.cancelled = true;
    // What the command would still tell is no news to a user who ended it.
    SetMsgBoxQuiet(true);
    // A monitoring loop ends at its next step, a held one at once.
    G.MonitorOn = false;
    G.MonitorHold = false;
    if (then)
        s.afterwards.append(std::move(then));
    EventWait::WakeAll();
}

bool ModuleCommand::Cancelled()
{
    return state().cancelled;
}

void ModuleCommand::SetStartListener(std::function<void()> listener)
{
    state().started = std::move(listener);
}

QString ModuleCommand::BusyText()
{
    return LoadResString(4500);
}
