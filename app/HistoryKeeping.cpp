#include "app/HistoryKeeping.h"

#include "app/frmMain.h"
#include "base/Forms.h"
#include "files/ConfigFile.h"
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

// Says once what the user should know of the history, in the status strip.
void tellNotice()
{
    if (!keeping().store)
        return;
    const QString notice = keeping().store->takeNotice();
    if (notice.isEmpty())
        return;
    if (frmMain *main = Forms::ifLoaded<frmMain>())
        main->ShowNotice(notice, 0);
}

} // namespace

void StartHistory(const QString &path)
{
    StopHistory();
    keeping().store = std::make_unique<SqliteHistoryStore>(path);
    keeping().recorder = std::make_unique<HistoryRecorder>(*keeping().store);
    tellNotice();
}

void StopHistory()
{
    keeping().recorder.reset();
    keeping().store.reset();
}

void RecordConnect()
{
    HistoryRecorder *recorder = HistoryRecorder::Current();
    if (!recorder)
        return;
    if (const auto content = FormatConfigFile(CaptureConfig()))
        recorder->ConfigurationFound(*content);
    tellNotice();
}
