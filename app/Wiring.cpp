#include "app/Wiring.h"

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/frmLoading.h"
#include "link/ItemJournal.h"
#include "link/LinkWindows.h"
#include "model/ModuleImage.h"

#include <QDateTime>
#include <QHash>

#include <memory>

void InstallProgramWiring()
{
    LinkWindows windows;
    // Without a main window (a link checked on its own) there is nowhere to say it.
    windows.notice = [](const QString &text) {
        if (frmMain *main = Forms::ifLoaded<frmMain>())
            main->ShowNotice(text);
    };
    windows.choosePort = [] { return frmCommPort::CommPort(); };
    windows.commandsIdle = [] { frmLoading::Stopping(); };
    windows.linkLost = [] { frmLoading::LinkLost(); };
    SetLinkWindows(std::move(windows));

    // What the module holds, kept from the reads and writes commands make anyway.
    struct Writes
    {
        QHash<quint64, ItemWrite> open;
        quint64 next = 0;
    };
    auto writes = std::make_shared<Writes>();
    ItemJournal journal;
    journal.read = [](int16_t item, int16_t channel, const QString &payload) {
        ModuleImage::Instance().NoteRead(item, channel, payload,
                                         QDateTime::currentMSecsSinceEpoch());
    };
    journal.writing = [writes](const ItemWrite &write) {
        writes->open.insert(++writes->next, write);
        return writes->next;
    };
    journal.written = [writes](quint64 token, WriteOutcome outcome, const QString &answer) {
        const ItemWrite write = writes->open.take(token);
        if (outcome == WriteOutcome::Confirmed && write.group == 1)
            ModuleImage::Instance().NoteWritten(write.item, write.channel, answer,
                                                QDateTime::currentMSecsSinceEpoch());
    };
    SetItemJournal(std::move(journal));
}
