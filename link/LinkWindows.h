#pragma once

// What the link asks of the windows above it. The link never includes a window: it calls these
// slots, which the program's wiring (app/Wiring.h) sets once, in the manner of the message box
// hook and the serial port factory. A slot left empty does nothing; an empty choosePort chooses
// no port.

#include <QString>

#include <functional>

struct LinkWindows
{
    // A command was held back because another one talks to the module: tell the user briefly.
    std::function<void(const QString &text)> notice;
    // Ask the user for the port to open; the choice is stored in PortNumber. False when none was
    // chosen (the port dialog closed by its frame).
    std::function<bool()> choosePort;
    // The link failed and told why: the commands go back to their idle state.
    std::function<void()> commandsIdle;
    // The port was lost and the command that ran has ended: the commands go to their
    // disconnected state.
    std::function<void()> linkLost;
};

void SetLinkWindows(LinkWindows windows);
const LinkWindows &CurrentLinkWindows();

// Calls of the slots that do nothing while a slot is empty.
void TellNotice(const QString &text);
bool ChoosePort();
void CommandsIdle();
void LinkLostToWindows();
