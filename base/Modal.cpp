/*
 * Runs dialogs modally, either blocking in exec() or returning at once through open(), and in both
 * cases lets a set hook act on the dialog once its event loop is running.
 */
#include "base/Modal.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <QTimer>

namespace {
ModalHook &hookSlot()
{
    static ModalHook hook;
    return hook;
}
} // namespace

void SetModalHook(ModalHook hook)
{
    hookSlot() = std::move(hook);
}

int ShowModal(QDialog &window)
{
    if (hookSlot()) {
        // Posting through a zero timer makes the hook run inside the dialog's own loop; the guard
        // skips it if the dialog was destroyed first, and the second check skips it if the hook
        // was cleared meanwhile.
        QPointer<QDialog> guard(&window);
        QTimer::singleShot(0, &window, [guard] {
            if (guard && hookSlot())
                hookSlot()(*guard);
        });
    }
    return window.exec();
}

void OpenModal(QDialog &window)
{
    if (hookSlot()) {
        QPointer<QDialog> guard(&window);
        QTimer::singleShot(0, &window, [guard] {
            if (guard && hookSlot())
                hookSlot()(*guard);
        });
    }
    window.open();
}

QFileDialog *OpenNewFileDialog(QWidget *owner, const QString &objectName, const QString &title,
                               const QString &path, const QString &filter, const QString &suffix)
{
    auto *dialog = new QFileDialog(owner, title, path, filter);
    dialog->setObjectName(objectName);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(suffix);
    // An overwrite question would start a nested loop of its own, so it is turned off here.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    OpenModal(*dialog);
    return dialog;
}
