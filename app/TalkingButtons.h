#pragma once

// The buttons of a window that talk to the module (a Download, an Upload, a restart, an
// adjustment's write). While the link is lost (LinkStatus) they are disabled whatever the window
// itself sets, so that a window left open when the port went away cannot write to the module
// that came back on it without a Connect. Once a Connect reaches the module again each button
// gets back the state the window last gave it.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <initializer_list>

class TalkingButtons : public QObject
{
public:
    // The gate of a window (made the first time, a child of the window).
    static TalkingButtons &Of(QWidget &window);

    // Follows these buttons from now on; disabled at once while the link is lost.
    void Add(std::initializer_list<QWidget *> buttons);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TalkingButtons(QWidget *window);
    void linkLost();
    void linkUp();

    QList<QPointer<QWidget>> m_buttons;
};
