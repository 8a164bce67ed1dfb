#pragma once

// The history in one SQLite file on this PC. The program and tarvik-cli may keep it open at once:
// the file is in write-ahead-log mode, every append is a transaction of its own made durable
// before the call returns, and a writer waits a little (the busy time-out) for the other.
//
// A file that is not a database or fails SQLite's quick check is set aside beside it (renamed to
// history.sqlite.damaged-YYYYMMDD-HHMMSS, never deleted) and a new history started. A file written
// by a later version of the program (a newer schema) is left as it is and nothing is kept.

#include "history/HistoryStore.h"

class QSqlDatabase;
class QSqlError;
class QSqlQuery;

class SqliteHistoryStore : public HistoryStore
{
public:
    // The schema this version writes; a file's own is its PRAGMA user_version.
    static constexpr int SchemaVersion = 2;

    // history.sqlite in the program's data folder.
    static QString DefaultPath();

    explicit SqliteHistoryStore(const QString &path = DefaultPath(), int busyTimeoutMs = 5000);
    ~SqliteHistoryStore() override;
    SqliteHistoryStore(const SqliteHistoryStore &) = delete;
    SqliteHistoryStore &operator=(const SqliteHistoryStore &) = delete;

    QUuid append(const HistoryEvent &event) override;
    bool appendAll(const QList<HistoryEvent> &events) override;
    void beginBatch() override;
    bool endBatch() override;
    bool complete(const QUuid &id, HistoryOutcome outcome, const QString &detail) override;
    QString putSnapshot(const QString &content) override;
    std::optional<QString> snapshot(const QString &key) override;
    QList<HistoryModule> modules() override;
    QList<HistoryEvent> timeline(const QString &model, const QString &serial,
                                 const TimelineFilter &filter = {}) override;
    HistoryStatus status() const override { return m_status; }

    QString path() const { return m_path; }
    // Where a damaged file was set aside at opening; empty when none was.
    QString setAsidePath() const { return m_setAside; }

private:
    enum class Probe
    {
        Usable,
        Damaged,
        Failed
    };

    void open(int busyTimeoutMs);
    std::optional<int> openUsable(int busyTimeoutMs);
    bool connect(int busyTimeoutMs);
    Probe probe();
    bool setAside();
    bool migrate();
    void restrictSideFiles() const;
    QSqlDatabase database() const;
    // Inserts one event with this id; false on failure (the status says why).
    bool insert(const HistoryEvent &event, const QUuid &id);
    void kept();
    // Runs a prepared query; on failure the status says why.
    bool run(QSqlQuery &query);
    void writeFailed(const QSqlError &error);
    void notKept(const QString &why);

    QString m_path;
    QString m_connection;
    QString m_setAside;
    HistoryStatus m_status;
    bool m_writable = false;
    bool m_batch = false;       // a batch's transaction is open
    bool m_batchFailed = false; // a call in it failed: it is rolled back at its end
};
