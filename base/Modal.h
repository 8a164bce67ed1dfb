#pragma once

// Every modal window of the program is run through ShowModal().

#include <functional>

class QDialog;
class QFileDialog;
class QString;
class QWidget;

// Shows the window modally and returns its result when it closes.
int ShowModal(QDialog &window);

// Test seam: when set, the hook is called with the window once its modal loop runs, so a test can
// act on the real controls (choose, press OK) while the window's own handlers do the work.
using ModalHook = std::function<void(QDialog &)>;
void SetModalHook(ModalHook hook);

// Shows the window modally without waiting for it to close (QDialog::open), for windows opened
// while the monitoring loop runs: a nested modal loop would hold the loop's wait for a reply until
// the window closed, and the reply would time out. The window answers through its signals. The
// hook above is called the same way.
void OpenModal(QDialog &window);

// A file dialog that asks for the name of a new file, opened as OpenModal opens a window: it waits
// in no loop of its own, nor does a question about writing over a file, since it may be used while
// monitoring runs. The caller refuses an existing file once the choice is made (fileSelected) and
// may keep the returned pointer to tell whether the dialog is still open. Deleted when closed.
QFileDialog *OpenNewFileDialog(QWidget *owner, const QString &objectName, const QString &title,
                               const QString &path, const QString &filter, const QString &suffix);
