#include "base/MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include <memory>

namespace {
bool &quiet()
{
    static bool q = false;
    return q;
}

MsgBoxHook &hookSlot()
{
    static MsgBoxHook hook;
    return hook;
}

QMessageBox::Icon toQtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The window a box belongs to: the active one, unless that is a dialog on its way out (a file
// dialog that told its choice and closes itself), which would take the box with it.
QWidget *ownerWindow()
{
    QWidget *owner = QApplication::activeWindow();
    while (owner && owner->testAttribute(Qt::WA_DeleteOnClose) && qobject_cast<QDialog *>(owner) &&
           owner->parentWidget())
        owner = owner->parentWidget()->window();
    return owner;
}

// The box for a prompt, or nullptr when it is not shown (a hook took it, or a command is being
// ended on purpose: Disconnect, Exit or a lost port end without more boxes).
std::unique_ptr<QMessageBox> makeBox(const QString &prompt, MsgIcon icon, const QString &title)
{
    if (quiet())
        return nullptr;
    const MsgRecord record{prompt, icon, title.isEmpty() ? AppTitle : title};
    if (hookSlot()) {
        hookSlot()(record);
        return nullptr;
    }
    // Prompts may carry reply bytes from the module: show them as plain text, never as markup.
    QString shown = record.prompt;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    auto box = std::make_unique<QMessageBox>(toQtIcon(icon), record.title, shown, QMessageBox::Ok,
                                             ownerWindow());
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

void SetMsgBoxQuiet(bool on)
{
    quiet() = on;
}

void SetMsgBoxHook(MsgBoxHook hook)
{
    hookSlot() = std::move(hook);
}

void MsgBox(const QString &prompt, MsgIcon icon, const QString &title)
{
    if (auto box = makeBox(prompt, icon, title))
        box->exec();
}

void MsgBoxLater(const QString &prompt, MsgIcon icon, const QString &title)
{
    if (auto box = makeBox(prompt, icon, title)) {
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box.release()->show();
    }
}
