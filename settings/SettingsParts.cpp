/*
 * Gives the settings windows their shared helpers: placing a window relative to the main window,
 * reading digit-only counts, repairing positive-number entry boxes, reopening the link, and writes
 * whose echo is checked. SettingsWindow counts running commands through Talk guards. While any
 * Talk lives, the Exit button is disabled and reject() refuses to close. closeWindow() closes
 * regardless of that count. ShowAndUnload unloads the window afterwards only if it still exists.
 */
#include "settings/SettingsParts.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "base/Modal.h"
#include "base/Twips.h"
#include "link/Communication.h"
#include "link/TxtBus.h"
#include "model/Globals.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace {
// Dynamic property on each entry box that holds its last accepted text, which the box falls back
// to when a repair fails.
constexpr const char *AcceptedProperty = "tarvikAcceptedText";
} // namespace

void PlaceFromMain(QWidget &window, int rightTwips, int downTwips)
{
    const frmMain &main = Forms::get<frmMain>();
    window.move(main.pos() +
                QPoint(TwipsToPixels(rightTwips, &main), TwipsToPixels(downTwips, &main)));
}

std::optional<qint64> CountValue(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests value * 10 + digit <= max without overflowing, by rearranging to value <= (max -
        // digit) / 10. A 19-digit text past the qint64 maximum gives nullopt rather than a wrapped
        // number.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsPresetText(const QString &text)
{
    // The length test means ten zeros are refused even though their value is 0.
    return text.size() <= PresetDigits && CountValue(text).has_value();
}

bool CheckPositiveEntry(QLineEdit &box)
{
    const QString text = box.text();
    CheckPositive(text); // tells the user when it refuses
    if (IsPositiveEntry(text)) {
        box.setProperty(AcceptedProperty, text);
        return true;
    }
    // Example: the box held "12" and "x" is typed at the end, giving "12x" with the caret at 3.
    // Removing index 2 gives "12" with the caret at 2. If "ab" was pasted instead, "12ab" becomes
    // "12a", which is still refused, so the stored text "12" comes back with the caret clamped to
    // 2.
    const int caret = box.cursorPosition();
    QString repaired = text;
    int repairedCaret = caret - 1;
    if (caret > 0)
        repaired.remove(caret - 1, 1);
    // A caret at 0 has no character before it, so the box goes straight back to the stored text.
    if (caret <= 0 || !IsPositiveEntry(repaired)) {
        repaired = box.property(AcceptedProperty).toString();
        repairedCaret = std::clamp(caret - 1, 0, int(repaired.size()));
    }
    box.setText(repaired);
    box.setCursorPosition(repairedCaret);
    return false;
}

void AcceptEntry(QLineEdit &box)
{
    // A refused program text stores an empty text, so a later repair falls back to an empty box.
    box.setProperty(AcceptedProperty, IsPositiveEntry(box.text()) ? box.text() : QString());
}

bool LinkReady()
{
    // OpenLink runs only when the link is down, so an open link sends nothing here.
    return G.LinkUp || OpenLink();
}

bool WriteEchoed(int16_t item, const QString &value, const QString &echo)
{
    QString reply;
    return ParameterWrite(item, value, reply) && reply == echo;
}

bool WriteEchoed(int16_t item, int16_t channel, const QString &value, const QString &echo)
{
    QString reply;
    return ParameterWrite(item, channel, value, reply) && reply == echo;
}

// ---- SettingsWindow ----

SettingsWindow::SettingsWindow(const QString &objectName)
{
    setObjectName(objectName);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
}

SettingsWindow::Talk::Talk(SettingsWindow &window) : m_window(window)
{
    // The count, rather than a flag, lets Talks nest. Each Talk restores the enabled state it
    // found, so an inner Talk restores "disabled" and the outer one restores the original state,
    // provided they end in reverse order.
    ++m_window.m_talking;
    if (m_window.m_exit) {
        m_exitWasEnabled = m_window.m_exit->isEnabled();
        m_window.m_exit->setEnabled(false);
    }
}

SettingsWindow::Talk::~Talk()
{
    --m_window.m_talking;
    if (m_window.m_exit)
        m_window.m_exit->setEnabled(m_exitWasEnabled);
}

void SettingsWindow::reject()
{
    // Closing the window under a running command would leave the command talking for a window
    // that is gone; the command ends first.
    if (talking())
        return;
    Exit();
}

void SettingsWindow::Exit()
{
    closeWindow();
}

void SettingsWindow::closeWindow()
{
    // Calls QDialog::done directly, skipping reject() and its talking check.
    QDialog::done(QDialog::Rejected);
}

void ShowAndUnload(SettingsWindow &window, bool ready)
{
    // The QPointer becomes null if the window is deleted during the modal loop, so unload never
    // gets a dangling pointer.
    QPointer<SettingsWindow> guard(&window);
    if (ready)
        ShowModal(window);
    // Exit of the program unloads every window, this one included, while it is shown.
    if (guard)
        Forms::unload(guard.data());
}
