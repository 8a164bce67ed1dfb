#include "app/Wiring.h"

#include "app/frmCommPort.h"
#include "app/frmMain.h"
#include "base/Forms.h"
#include "connection/frmLoading.h"
#include "history/HistoryRecorder.h"
#include "link/LinkWindows.h"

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

    // What the module holds, kept from the reads and writes commands make anyway (a history
    // recorder, once one runs, keeps it as well).
    InstallImageJournal();
}
