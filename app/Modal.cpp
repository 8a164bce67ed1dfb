/*
 * Runs windows modally, either blocking through exec() or returning at once through open(), and
 * lets the one stored hook act on each window once its modal state has begun.
 */
#include "app/Modal.h"

#include <QDialog>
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
        QPointer<QDialog> guard(&window);
        // The zero-delay timer lets the hook run inside the window's modal loop; the guard skips
        // the hook if the window is already deleted.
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
