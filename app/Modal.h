#pragma once

// Every modal window of the program is run through ShowModal().

#include <functional>

class QDialog;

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
