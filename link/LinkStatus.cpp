/*
 * Keeps one process-wide lost flag; each note emits its signal only when the flag flips.
 */
#include "link/LinkStatus.h"

LinkStatus &LinkStatus::Instance()
{
    static LinkStatus status;
    return status;
}

void LinkStatus::NoteLost()
{
    if (m_lost)
        return;
    m_lost = true;
    emit Lost();
}

void LinkStatus::NoteUpAgain()
{
    if (!m_lost)
        return;
    m_lost = false;
    emit UpAgain();
}
