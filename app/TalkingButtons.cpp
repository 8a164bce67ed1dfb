#include "app/TalkingButtons.h"

#include "link/LinkStatus.h"

#include <QEvent>

namespace {

const QString GateName = QStringLiteral("TalkingButtons");

// The window's own wish for a button is its explicit enabled state (Qt::WA_ForceDisabled clear),
// whatever its parent's. While the link is lost the gate disables the button but leaves that
// attribute as the window last set it, so that a wish made meanwhile (enabled, then disabled
// again) is still there when the link is up again.
bool wish(const QWidget &button)
{
    return !button.testAttribute(Qt::WA_ForceDisabled);
}

void holdDisabled(QWidget &button)
{
    const bool wanted = wish(button);
    button.setEnabled(false);
    button.setAttribute(Qt::WA_ForceDisabled, !wanted);
}

} // namespace

TalkingButtons &TalkingButtons::Of(QWidget &window)
{
    if (QObject *gate = window.findChild<QObject *>(GateName, Qt::FindDirectChildrenOnly))
        return *static_cast<TalkingButtons *>(gate);
    return *new TalkingButtons(&window);
}

TalkingButtons::TalkingButtons(QWidget *window) : QObject(window)
{
    setObjectName(GateName);
    LinkStatus &status = LinkStatus::Instance();
    connect(&status, &LinkStatus::Lost, this, &TalkingButtons::linkLost);
    connect(&status, &LinkStatus::UpAgain, this, &TalkingButtons::linkUp);
}

void TalkingButtons::Add(std::initializer_list<QWidget *> buttons)
{
    const bool lost = LinkStatus::Instance().IsLost();
    for (QWidget *button : buttons) {
        if (!button || m_buttons.contains(button))
            continue;
        m_buttons.append(button);
        button->installEventFilter(this);
        if (lost)
            holdDisabled(*button);
    }
}

bool TalkingButtons::eventFilter(QObject *watched, QEvent *event)
{
    // The window enabled a button while the link is lost: it stays disabled, the wish is kept.
    if (event->type() == QEvent::EnabledChange && LinkStatus::Instance().IsLost()) {
        auto *button = static_cast<QWidget *>(watched);
        if (button->isEnabled())
            holdDisabled(*button);
    }
    return false;
}

void TalkingButtons::linkLost()
{
    for (QWidget *button : std::as_const(m_buttons)) {
        if (button)
            holdDisabled(*button);
    }
}

void TalkingButtons::linkUp()
{
    for (QWidget *button : std::as_const(m_buttons)) {
        if (button)
            button->setEnabled(wish(*button));
    }
}
