#include "app/HistoryKeeping.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "history/HistoryRecorder.h"
#include "history/SqliteHistoryStore.h"

#include <memory>

namespace {

struct Keeping
{
    std::unique_ptr<SqliteHistoryStore> store;
    std::unique_ptr<HistoryRecorder> recorder;
};

Keeping &keeping()
{
    static Keeping k;
    return k;
}

} // namespace

void StartHistory(const QString &path, std::function<void(const QString &)> tell)
{
    StopHistory();
    keeping().store = std::make_unique<SqliteHistoryStore>(path);
    keeping().recorder = std::make_unique<HistoryRecorder>(*keeping().store);
    if (!tell) {
        // What the user must hear of the history stays in the main window's status strip until
        // it no longer holds.
        tell = [](const QString &notice) {
            if (frmMain *main = Forms::ifLoaded<frmMain>())
                main->ShowHistoryState(notice);
        };
    }
    keeping().recorder->SetNoticeListener(std::move(tell));
}

void StopHistory()
{
    keeping().recorder.reset();
    keeping().store.reset();
}
