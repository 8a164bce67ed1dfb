#include "trend/RowWriter.h"

#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

RowFileFactory &factorySlot()
{
    static RowFileFactory factory;
    return factory;
}

class DiskRowFile : public RowFile
{
public:
    explicit DiskRowFile(const QString &path) : m_file(path) {}

    bool open()
    {
        // NewOnly: refuses a file that exists, also one made after the user chose the name.
        // Unbuffered: each append is one write of the whole text, nothing held back in Qt.
        return m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }

    bool append(const QByteArray &bytes) override
    {
        if (!writeWhole(bytes) || !sync()) {
            // A part of the text may have reached the file (a full disk takes what fits): cut it
            // off, so that the file ends with the last whole row.
            m_file.resize(m_good);
            return false;
        }
        m_good += bytes.size();
        return true;
    }

    QString errorString() const override { return m_error; }
    QString openError() const { return m_file.errorString(); }

private:
    // One write of the whole text; only a medium that takes part of it gets a second for the rest,
    // which then tells why it failed.
    bool writeWhole(const QByteArray &bytes)
    {
#ifdef Q_OS_WIN
        if (m_file.write(bytes) == bytes.size())
            return true;
        m_error = m_file.errorString();
        return false;
#else
        const int fd = m_file.handle();
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = qt_error_string(n < 0 ? errno : ENOSPC);
                return false;
            }
            done += n;
        }
        return true;
#endif
    }

    bool sync()
    {
#ifdef Q_OS_WIN
        const bool ok = _commit(m_file.handle()) == 0;
#else
        const bool ok = ::fdatasync(m_file.handle()) == 0;
#endif
        if (!ok)
            m_error = qt_error_string(errno);
        return ok;
    }

    QFile m_file;
    qint64 m_good = 0;
    QString m_error;
};

} // namespace

std::unique_ptr<RowFile> CreateRowFile(const QString &path, QString &error)
{
    if (factorySlot())
        return factorySlot()(path, error);
    auto file = std::make_unique<DiskRowFile>(path);
    if (!file->open()) {
        error = file->openError();
        return nullptr;
    }
    return file;
}

void SetRowFileFactory(RowFileFactory factory)
{
    factorySlot() = std::move(factory);
}

RowWriter::RowWriter(std::unique_ptr<RowFile> file)
    : m_file(std::move(file)), m_thread([this] { run(); })
{}

RowWriter::~RowWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool RowWriter::append(QByteArray rows, int rowCount)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed)
            return false;
        if (m_backlog + rows.size() > MaxBacklogBytes) {
            m_failed = true;
            m_behind = true;
            m_queue.clear();
            m_backlog = 0;
            m_idle.notify_all();
            return false;
        }
        m_backlog += rows.size();
        m_queue.emplace_back(std::move(rows), rowCount);
    }
    m_wake.notify_one();
    return true;
}

void RowWriter::finish()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_failed || (m_queue.empty() && !m_busy); });
}

QString RowWriter::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

bool RowWriter::fellBehind() const
{
    std::lock_guard lock(m_mutex);
    return m_behind;
}

bool RowWriter::failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

qint64 RowWriter::rowsWritten() const
{
    std::lock_guard lock(m_mutex);
    return m_written;
}

void RowWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        if (m_queue.empty() || m_failed)
            break; // ending, and nothing left to write
        // What waited meanwhile goes in one write: whole rows, one after another.
        QByteArray batch;
        int rows = 0;
        while (!m_queue.empty()) {
            batch += m_queue.front().first;
            rows += m_queue.front().second;
            m_queue.pop_front();
        }
        m_backlog = 0;
        m_busy = true;
        lock.unlock();
        const bool ok = m_file->append(batch);
        const QString error = ok ? QString() : m_file->errorString();
        lock.lock();
        m_busy = false;
        if (ok) {
            m_written += rows;
        } else if (!m_failed) {
            m_failed = true;
            m_failure = error;
            m_queue.clear();
            m_backlog = 0;
        }
        m_idle.notify_all();
        if (m_failed)
            break;
    }
    m_busy = false;
    m_idle.notify_all();
}
