#pragma once

// Whether the link to the module is lost: from the moment its port went away until a Connect (or
// Reconnect) reaches the module again. Until then nothing is written to the module on anybody's
// behalf but that Connect's, and every window that can talk to the module keeps its talking
// buttons disabled: such windows follow the two signals below. The link knows nothing of them.

#include <QObject>

class LinkStatus : public QObject
{
    Q_OBJECT
public:
    static LinkStatus &Instance();

    // The port went away and no Connect has reached the module since.
    bool IsLost() const { return m_lost; }

    // The port went away.
    void NoteLost();
    // A Connect reached the module again after a loss.
    void NoteUpAgain();
    // A fresh start (a new serial port host, a test): not lost, nobody told.
    void Reset() { m_lost = false; }

signals:
    void Lost();
    void UpAgain();

private:
    bool m_lost = false;
};
