#pragma once

// Every message box of the program goes through MsgBox(). All boxes have an OK button only.

#include <QString>

#include <functional>

enum class MsgIcon { None, Critical, Exclamation, Information };

inline const QString AppTitle = QStringLiteral("TARVIK");

struct MsgRecord
{
    QString prompt; // exactly as the program built it, line breaks included
    MsgIcon icon = MsgIcon::None;
    QString title; // AppTitle when the caller gave none
};

// Shows a modal box and returns when the user has pressed OK.
void MsgBox(const QString &prompt, MsgIcon icon = MsgIcon::None, const QString &title = {});

// Shows the box and returns at once, for what is told while the monitoring loop runs on: a box
// that waited for OK would hold the loop (and time out the reply it waits for). Recorded by the
// hook below like any box.
void MsgBoxLater(const QString &prompt, MsgIcon icon = MsgIcon::None, const QString &title = {});

// While quiet, no box is shown or handed to the hook: a command is being ended on purpose
// (Disconnect, Exit, a lost port) and ends without more boxes. The link sets it.
void SetMsgBoxQuiet(bool quiet);

// Test seam: while a hook is set, boxes are handed to it instead of being shown.
using MsgBoxHook = std::function<void(const MsgRecord &)>;
void SetMsgBoxHook(MsgBoxHook hook);
