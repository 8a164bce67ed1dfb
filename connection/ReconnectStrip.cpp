/*
 * Shows a warning strip while LinkRecovery reports a lost port, with a reconnect button named
 * after the port once it is back. Refresh runs on LinkRecovery's changed signal, on a timer that
 * ticks only while a port is lost, and once from the constructor so the strip starts in the right
 * state.
 */
#include "connection/ReconnectStrip.h"

#include "base/Resources.h"
#include "link/Communication.h"
#include "link/LinkRecovery.h"
#include "link/PortNames.h"
#include "model/Globals.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ReconnectStrip::ReconnectStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReconnectStrip"));
    lblLinkLost = new QLabel(LoadResString(4640), this);
    lblLinkLost->setObjectName(QStringLiteral("lblLinkLost"));
    lblLinkLost->setWordWrap(true);
    QPalette warning = lblLinkLost->palette();
    warning.setColor(QPalette::WindowText, QColor(176, 0, 0));
    lblLinkLost->setPalette(warning);
    QFont bold = lblLinkLost->font();
    bold.setBold(true);
    lblLinkLost->setFont(bold);

    cmdReconnect = new QPushButton(this);
    cmdReconnect->setObjectName(QStringLiteral("cmdReconnect"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(lblLinkLost);
    layout->addWidget(cmdReconnect, 0, Qt::AlignLeft);

    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &ReconnectStrip::Refresh);
    connect(&LinkRecovery::Instance(), &LinkRecovery::changed, this, &ReconnectStrip::Refresh);
    Refresh();
}

void ReconnectStrip::Refresh()
{
    const auto lost = LinkRecovery::Instance().lostPort();
    // With no lost port the whole strip hides and polling stops; the timer restarts on the next
    // changed signal that reports a loss.
    setVisible(lost.has_value());
    if (!lost) {
        m_poll.stop();
        return;
    }
    if (!m_poll.isActive())
        m_poll.start();
    const auto back = LinkRecovery::Instance().portBack();
    // The button's texts are set only while a port is back; otherwise the button is hidden and
    // keeps its last texts.
    if (back) {
        const QString port = QStringLiteral("COM%1").arg(*back);
        cmdReconnect->setText(LoadResString(4641).arg(port));
        cmdReconnect->setToolTip(LoadResString(4642).arg(port, PortDeviceName(*back)));
        // The accessible name follows the visible text, for example the one built from COM3 when
        // the port number is 3.
        cmdReconnect->setAccessibleName(cmdReconnect->text());
    }
    cmdReconnect->setVisible(back.has_value());
}
