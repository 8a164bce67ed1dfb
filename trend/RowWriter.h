#pragma once

// Rows of a recording on their way to the disk. The monitoring loop hands each row over and goes
// on at once; a writer thread of its own writes it with one write of the whole text and makes it
// durable before the next, so that a slow or stalled medium (a USB stick, a network share) never
// holds the loop up, and a crash or a pulled plug leaves only whole rows.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Where the rows go.
class RowFile
{
public:
    virtual ~RowFile() = default;
    // Writes the bytes with one write of the whole text and makes them durable. On a failure
    // nothing of them stays in the file; false, with errorString().
    virtual bool append(const QByteArray &bytes) = 0;
    virtual QString errorString() const = 0;
};

// A new file; nullptr with the reason when it cannot be made. An existing file is never written
// over or appended to.
std::unique_ptr<RowFile> CreateRowFile(const QString &path, QString &error);

// Test seam: makes the files of CreateRowFile. Empty: files on disk.
using RowFileFactory = std::function<std::unique_ptr<RowFile>(const QString &path, QString &error)>;
void SetRowFileFactory(RowFileFactory factory);

class RowWriter
{
public:
    // Rows waiting beyond this many bytes mean the medium does not keep up: a failure.
    static constexpr qsizetype MaxBacklogBytes = 4 * 1024 * 1024;

    explicit RowWriter(std::unique_ptr<RowFile> file);
    // Writes what is still waiting, then ends the thread.
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Hands one whole row (or several) over. False once writing has failed: nothing more is
    // written.
    bool append(QByteArray rows, int rowCount = 1);
    // Waits until every row handed over is written or writing has failed.
    void finish();

    // Writing stopped: the medium refused a write (its reason in failure()) or did not keep up
    // (fellBehind()).
    bool failed() const;
    QString failure() const;
    bool fellBehind() const;
    // Rows that reached the file.
    qint64 rowsWritten() const;

private:
    void run();

    std::unique_ptr<RowFile> m_file;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::pair<QByteArray, int>> m_queue;
    qsizetype m_backlog = 0;
    bool m_busy = false;
    bool m_ending = false;
    bool m_failed = false;
    bool m_behind = false;
    QString m_failure;
    qint64 m_written = 0;
    std::thread m_thread;
};
