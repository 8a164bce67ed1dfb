/*
 * Keeps the window slots in one function-local static; each call wrapper checks its slot first, so
 * an unset slot is skipped.
 */
#include "link/LinkWindows.h"

namespace {
LinkWindows &installed()
{
    static LinkWindows windows;
    return windows;
}
} // namespace

void SetLinkWindows(LinkWindows windows)
{
    installed() = std::move(windows);
}

const LinkWindows &CurrentLinkWindows()
{
    return installed();
}

void TellNotice(const QString &text)
{
    if (installed().notice)
        installed().notice(text);
}

bool ChoosePort()
{
    // Short-circuits to false when no choosePort slot is set.
    return installed().choosePort && installed().choosePort();
}

void CommandsIdle()
{
    if (installed().commandsIdle)
        installed().commandsIdle();
}

void LinkLostToWindows()
{
    if (installed().linkLost)
        installed().linkLost();
}
