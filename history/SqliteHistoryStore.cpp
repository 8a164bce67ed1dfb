/*
 * Keeps the history in a SQLite file. Opening creates the file with owner-only rights, checks it
 * and sets a damaged one aside, reads its schema version, switches to WAL with full sync and
 * migrates an older schema; only then does the store accept writes. Each write runs through insert
 * or run, whose failure sets the status through writeFailed and notKept, while each success calls
 * kept to restore it. beginBatch and endBatch wrap calls in one transaction, with m_batchFailed
 * marking a failed statement so endBatch rolls it all back. Reads need only an open connection, so
 * an unwritable file still gives timelines, modules and snapshots.
 */
#include "history/SqliteHistoryStore.h"

#include "base/Resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <array>
#include <atomic>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// SQLite's primary result codes (the low byte of an extended one).
constexpr int SqliteBusy = 5, SqliteLocked = 6, SqliteReadOnly = 8, SqliteCorrupt = 11,
              SqliteFull = 13, SqliteNotADatabase = 26;

// The schema, one list of statements per version: list i takes a file from version i to i + 1.
// Never change a list once released; add the next.
const std::array<QStringList, SqliteHistoryStore::SchemaVersion> Migrations{{
    {
        QStringLiteral("CREATE TABLE snapshots ("
                       " sha256 TEXT PRIMARY KEY,"
                       " content TEXT NOT NULL,"
                       " stored_ms INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE events ("
                       " seq INTEGER PRIMARY KEY,"
                       " uuid TEXT NOT NULL,"
                       " time_ms INTEGER NOT NULL," // UTC, ms since 1970
                       " utc_offset_s INTEGER NOT NULL,"
                       " operator_login TEXT NOT NULL,"
                       " operator_name TEXT NOT NULL,"
                       " host TEXT NOT NULL,"
                       " program_version TEXT NOT NULL,"
                       " model TEXT NOT NULL,"
                       " serial TEXT NOT NULL,"
                       " kind TEXT NOT NULL,"
                       " channel INTEGER,"
                       " setting TEXT NOT NULL,"
                       " old_value TEXT,"
                       " old_known TEXT NOT NULL,"
                       " new_value TEXT,"
                       " outcome TEXT NOT NULL,"
                       " detail TEXT NOT NULL,"
                       " snapshot_before TEXT REFERENCES snapshots(sha256),"
                       " snapshot_after TEXT REFERENCES snapshots(sha256))"),
        QStringLiteral("CREATE UNIQUE INDEX events_uuid ON events(uuid)"),
        // A module's timeline in time order; the list of modules (first and last seen, changes)
        // from the index alone, without reading the events.
        QStringLiteral("CREATE INDEX events_serial_time"
                       " ON events(serial, model, time_ms, kind, outcome)"),
        QStringLiteral("CREATE INDEX events_location ON events(serial, model, time_ms)"
                       " WHERE kind = 'location'"),
        // Append-only, whoever writes to the file: an event's outcome may be set once, while it
        // is pending; nothing is deleted.
        QStringLiteral(
            "CREATE TRIGGER events_kept BEFORE UPDATE ON events"
            " WHEN OLD.outcome <> 'pending' OR NEW.seq IS NOT OLD.seq OR NEW.uuid IS NOT OLD.uuid"
            " OR NEW.time_ms IS NOT OLD.time_ms OR NEW.utc_offset_s IS NOT OLD.utc_offset_s"
            " OR NEW.operator_login IS NOT OLD.operator_login"
            " OR NEW.operator_name IS NOT OLD.operator_name OR NEW.host IS NOT OLD.host"
            " OR NEW.program_version IS NOT OLD.program_version OR NEW.model IS NOT OLD.model"
            " OR NEW.serial IS NOT OLD.serial OR NEW.kind IS NOT OLD.kind"
            " OR NEW.channel IS NOT OLD.channel OR NEW.setting IS NOT OLD.setting"
            " OR NEW.old_value IS NOT OLD.old_value OR NEW.old_known IS NOT OLD.old_known"
            " OR NEW.new_value IS NOT OLD.new_value"
            " OR NEW.snapshot_before IS NOT OLD.snapshot_before"
            " OR NEW.snapshot_after IS NOT OLD.snapshot_after"
            " BEGIN SELECT RAISE(ABORT, 'history events are kept as stored'); END"),
        QStringLiteral("CREATE TRIGGER events_not_deleted BEFORE DELETE ON events"
                       " BEGIN SELECT RAISE(ABORT, 'history events are kept'); END"),
        QStringLiteral("CREATE TRIGGER snapshots_kept BEFORE UPDATE ON snapshots"
                       " BEGIN SELECT RAISE(ABORT, 'snapshots are kept as stored'); END"),
        QStringLiteral("CREATE TRIGGER snapshots_not_deleted BEFORE DELETE ON snapshots"
                       " BEGIN SELECT RAISE(ABORT, 'snapshots are kept'); END"),
    },
    {
        // A write row of a whole Download or restore names the event it was part of.
        QStringLiteral("ALTER TABLE events ADD COLUMN parent TEXT"),
        // The list of modules counts a whole Download once, not its rows too: from the index.
        QStringLiteral("DROP INDEX events_serial_time"),
        QStringLiteral("CREATE INDEX events_serial_time"
                       " ON events(serial, model, time_ms, kind, outcome, parent)"),
        QStringLiteral("DROP TRIGGER events_kept"),
        QStringLiteral(
            "CREATE TRIGGER events_kept BEFORE UPDATE ON events"
            " WHEN OLD.outcome <> 'pending' OR NEW.seq IS NOT OLD.seq OR NEW.uuid IS NOT OLD.uuid"
            " OR NEW.time_ms IS NOT OLD.time_ms OR NEW.utc_offset_s IS NOT OLD.utc_offset_s"
            " OR NEW.operator_login IS NOT OLD.operator_login"
            " OR NEW.operator_name IS NOT OLD.operator_name OR NEW.host IS NOT OLD.host"
            " OR NEW.program_version IS NOT OLD.program_version OR NEW.model IS NOT OLD.model"
            " OR NEW.serial IS NOT OLD.serial OR NEW.kind IS NOT OLD.kind"
            " OR NEW.channel IS NOT OLD.channel OR NEW.setting IS NOT OLD.setting"
            " OR NEW.old_value IS NOT OLD.old_value OR NEW.old_known IS NOT OLD.old_known"
            " OR NEW.new_value IS NOT OLD.new_value"
            " OR NEW.snapshot_before IS NOT OLD.snapshot_before"
            " OR NEW.snapshot_after IS NOT OLD.snapshot_after OR NEW.parent IS NOT OLD.parent"
            " BEGIN SELECT RAISE(ABORT, 'history events are kept as stored'); END"),
    },
}};

// The columns of an event, in the order readEvent() takes them.
const QString EventColumns = QStringLiteral(
    "uuid, time_ms, utc_offset_s, operator_login, operator_name, host, program_version, model,"
    " serial, kind, channel, setting, old_value, new_value, outcome, detail, snapshot_before,"
    " snapshot_after, old_known, parent");

int primaryCode(const QSqlError &error)
{
    // The error code comes as text. An extended code keeps the primary one in its low byte: 261 &
    // 0xff gives 5, busy. Text that is no number gives 0, which falls to the general case.
    return error.nativeErrorCode().toInt() & 0xff;
}

// Qt binds a null QString as SQL NULL; an empty text is a text all the same.
QString text(const QString &value)
{
    // Keeps NOT NULL text columns filled when a field was never set.
    return value.isNull() ? QStringLiteral("") : value;
}

QVariant textOrNull(const std::optional<QString> &value)
{
    // An absent value binds as a typed null, SQL NULL; a present empty value binds as "".
    return value ? QVariant(text(*value)) : QVariant(QMetaType(QMetaType::QString));
}

QVariant keyOrNull(const QString &key)
{
    // An empty key binds as NULL, which the snapshot references accept.
    return key.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(key);
}

std::optional<QString> optionalText(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// The indices follow EventColumns. Unknown kind or outcome names read as Note or Pending, and a
// NULL snapshot key reads as empty.
HistoryEvent readEvent(const QSqlQuery &query)
{
    HistoryEvent event;
    // Stored without braces; fromString takes that form too.
    event.id = QUuid::fromString(query.value(0).toString());
    event.time = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong(), Qt::UTC);
    event.utcOffsetSeconds = query.value(2).toInt();
    event.operatorLogin = query.value(3).toString();
    event.operatorName = query.value(4).toString();
    event.host = query.value(5).toString();
    event.programVersion = query.value(6).toString();
    event.model = query.value(7).toString();
    event.serial = query.value(8).toString();
    event.kind = KindFromName(query.value(9).toString());
    if (!query.value(10).isNull())
        event.channel = query.value(10).toInt();
    event.setting = query.value(11).toString();
    event.oldValue = optionalText(query.value(12));
    event.newValue = optionalText(query.value(13));
    event.outcome = OutcomeFromName(query.value(14).toString());
    event.detail = query.value(15).toString();
    event.snapshotBefore = query.value(16).toString();
    event.snapshotAfter = query.value(17).toString();
    event.oldKnown = query.value(18).toString();
    // A NULL parent leaves the id null: no parent.
    if (!query.value(19).isNull())
        event.parent = QUuid::fromString(query.value(19).toString());
    return event;
}

// Creates the file, readable and writable by its owner only (the history names people and
// places); SQLite gives its -wal and -shm files the same mode.
bool createPrivateFile(const QString &path)
{
#ifdef Q_OS_WIN
    QFile file(path);
    // NewOnly fails when the file exists already; the file gets the system's default rights.
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
#else
    // O_EXCL fails when the file exists; open() then accepts a file another program created in the
    // meantime.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
#endif
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QString SqliteHistoryStore::DefaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/history.sqlite");
}

SqliteHistoryStore::SqliteHistoryStore(const QString &path, int busyTimeoutMs) : m_path(path)
{
    static std::atomic<int> stores{0};
    // Each store gets a connection name of its own, so two stores, even on the same path, never
    // share a Qt connection.
    m_connection = QStringLiteral("tarvik-history-%1").arg(++stores);
    open(busyTimeoutMs);
}

SqliteHistoryStore::~SqliteHistoryStore()
{
    {
        // In its own scope, so this handle is gone before removeDatabase drops the connection.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase SqliteHistoryStore::database() const
{
    // false: the connection is looked up, not opened.
    return QSqlDatabase::database(m_connection, false);
}

void SqliteHistoryStore::open(int busyTimeoutMs)
{
    const QFileInfo file(m_path);
    // The exists check after a failed create accepts a file another program made in between.
    if (!QDir().mkpath(file.absolutePath()) ||
        (!file.exists() && !createPrivateFile(m_path) && !QFileInfo::exists(m_path))) {
        notKept(LoadResString(5210).arg(native(m_path)));
        return;
    }
    // The file is opened for reading only: m_writable stays false, so every write returns failure
    // while reads still work.
    if (!QFileInfo(m_path).isWritable() || !QFileInfo(file.absolutePath()).isWritable()) {
        // Still readable, as far as the file and the medium allow.
        connect(busyTimeoutMs);
        notKept(LoadResString(5210).arg(native(m_path)));
        return;
    }
    const std::optional<int> found = openUsable(busyTimeoutMs);
    // The status has been set already on the way.
    if (!found)
        return;
    // A file from a later schema is closed altogether, so reads return nothing as well.
    if (*found > SchemaVersion) {
        database().close();
        notKept(LoadResString(5214).arg(native(m_path), QString::number(*found),
                                        QString::number(SchemaVersion)));
        return;
    }
    QSqlQuery pragma(database());
    // WAL lets readers in other programs carry on during a write; FULL syncs each commit to the
    // disk before it returns.
    if (!pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
        !pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"))) {
        writeFailed(pragma.lastError());
        return;
    }
    // A new file reads version 0, so every list of statements runs.
    if (*found < SchemaVersion && !migrate())
        return;
    // Run now, once WAL has made the side files; only files that exist at this point are changed.
    restrictSideFiles();
    m_writable = true;
    m_status = {true, {}};
    // The set-aside notice comes after the status is set, once the new file works.
    if (!m_setAside.isEmpty())
        notify(LoadResString(5215).arg(native(m_path), native(m_setAside)));
}

// Opens the file, setting a damaged one aside for a new one; the file's schema version, nullopt
// when it cannot be read.
std::optional<int> SqliteHistoryStore::openUsable(int busyTimeoutMs)
{
    if (!connect(busyTimeoutMs))
        return std::nullopt;
    Probe probed = probe();
    // A damaged file is set aside once and the new file checked again; a second damage gives
    // nullopt.
    if (probed == Probe::Damaged) {
        if (!setAside() || !connect(busyTimeoutMs))
            return std::nullopt;
        probed = probe();
    }
    if (probed != Probe::Usable)
        return std::nullopt;
    QSqlQuery version(database());
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        writeFailed(version.lastError());
        return std::nullopt;
    }
    return version.value(0).toInt();
}

bool SqliteHistoryStore::connect(int busyTimeoutMs)
{
    // On the retry after setAside the connection of this name exists already and is opened again.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? database()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    // Invalid when Qt has no SQLite driver.
    if (!db.isValid()) {
        notKept(LoadResString(5217));
        return false;
    }
    db.setDatabaseName(m_path);
    // SQLite waits up to this many milliseconds on a file another program holds locked before it
    // reports busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!db.open()) {
        notKept(LoadResString(5213).arg(native(m_path), db.lastError().text()));
        return false;
    }
    return true;
}

// Reading the header and every page's structure tells a damaged file from a locked or
// unreadable one.
SqliteHistoryStore::Probe SqliteHistoryStore::probe()
{
    QSqlQuery check(database());
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        const int code = primaryCode(check.lastError());
        // Only "not a database" and "corrupt" mean a damaged file; busy, locked or unreadable
        // files give Failed and leave the file where it is.
        if (code == SqliteNotADatabase || code == SqliteCorrupt)
            return Probe::Damaged;
        writeFailed(check.lastError());
        return Probe::Failed;
    }
    // quick_check answers one row "ok" for a sound file, and rows of problems otherwise.
    return check.next() && check.value(0).toString() == QLatin1String("ok") ? Probe::Usable
                                                                            : Probe::Damaged;
}

bool SqliteHistoryStore::setAside()
{
    database().close();
    // Local time to the second; a second set-aside within the same second gets -2, then -3, and so
    // on.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    QFile damaged(m_path);
    // Without the rename, nothing more is moved and the store stays unwritable.
    if (!damaged.rename(target)) {
        notKept(LoadResString(5216).arg(native(m_path), damaged.errorString()));
        return false;
    }
    // A log left beside the file belongs to it: SQLite would replay it into the new one.
    for (const char *side : {"-wal", "-shm"}) {
        // Moved under the damaged file's name; a rename that fails is not reported.
        if (QFileInfo::exists(m_path + QLatin1String(side)))
            QFile::rename(m_path + QLatin1String(side), target + QLatin1String(side));
    }
    m_setAside = target;
    // The new empty file; open() tells the user about m_setAside once it works.
    return createPrivateFile(m_path);
}

bool SqliteHistoryStore::migrate()
{
    QSqlQuery query(database());
    // IMMEDIATE: the other program opening the same file at the same moment waits, then finds the
    // file migrated.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")) ||
        !query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        writeFailed(query.lastError());
        return false;
    }
    // Read again inside the transaction: another program may have migrated the file since
    // openUsable read it.
    const int from = query.value(0).toInt();
    query.finish();
    bool done = true;
    // Lists run from the file's version up; the first failed statement stops them all, and the
    // whole transaction is rolled back.
    for (int version = from; done && version < SchemaVersion; ++version) {
        for (const QString &statement : Migrations[std::size_t(version)]) {
            if (!query.exec(statement)) {
                done = false;
                break;
            }
        }
    }
    // PRAGMA takes no bound values; the number is the program's own constant.
    if (done && from < SchemaVersion)
        done = query.exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion));
    if (done && query.exec(QStringLiteral("COMMIT")))
        return true;
    // The error of the statement that failed, or of the COMMIT.
    writeFailed(query.lastError());
    QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
    return false;
}

void SqliteHistoryStore::restrictSideFiles() const
{
    for (const char *side : {"-wal", "-shm"}) {
        QFile file(m_path + QLatin1String(side));
        if (file.exists())
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

bool SqliteHistoryStore::run(QSqlQuery &query)
{
    if (!query.exec()) {
        // Marks the open batch as failed, so endBatch rolls it back; outside a batch it stays
        // false.
        m_batchFailed = m_batch;
        writeFailed(query.lastError());
        return false;
    }
    return true;
}

void SqliteHistoryStore::writeFailed(const QSqlError &error)
{
    const QString file = native(m_path);
    // Each code picks the resource text shown for that kind of failure; read-only gives the same
    // text as an unwritable file at open, and any other code adds SQLite's own error text.
    switch (primaryCode(error)) {
    case SqliteReadOnly:
        notKept(LoadResString(5210).arg(file));
        break;
    case SqliteFull:
        notKept(LoadResString(5211).arg(file));
        break;
    case SqliteBusy:
    case SqliteLocked:
        notKept(LoadResString(5212).arg(file));
        break;
    default:
        notKept(LoadResString(5216).arg(file, error.text()));
        break;
    }
}

void SqliteHistoryStore::notKept(const QString &why)
{
    // Writes are refused from now on only if m_writable is false; otherwise the next successful
    // write restores the status through kept().
    m_status = {false, why};
    notify(why);
}

QUuid SqliteHistoryStore::append(const HistoryEvent &event)
{
    // An unwritable store fails at once and leaves the status as it is.
    if (!m_writable)
        return {};
    // An id the event already has is kept, so the caller can refer to it later, for example in
    // complete().
    const QUuid id = event.id.isNull() ? QUuid::createUuid() : event.id;
    if (!insert(event, id))
        return {};
    // Each success turns the status back to keeping after a failure.
    kept();
    return id;
}

void SqliteHistoryStore::beginBatch()
{
    // A second beginBatch while one is open is ignored, so only the outer pair counts.
    if (!m_writable || m_batch)
        return;
    QSqlQuery transaction(database());
    // IMMEDIATE takes the write lock at once, so a file held by another program fails here instead
    // of at the first write.
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        writeFailed(transaction.lastError());
        return;
    }
    m_batch = true;
    m_batchFailed = false;
}

bool SqliteHistoryStore::endBatch()
{
    // False when no batch is open, including when beginBatch could not start one or the store is
    // unwritable.
    if (!m_batch)
        return false;
    m_batch = false;
    QSqlQuery transaction(database());
    if (!m_batchFailed && transaction.exec(QStringLiteral("COMMIT"))) {
        kept();
        return true;
    }
    // A statement that failed has been reported by run already; only a failed COMMIT is reported
    // here.
    if (!m_batchFailed)
        writeFailed(transaction.lastError());
    QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
    return false;
}

bool SqliteHistoryStore::appendAll(const QList<HistoryEvent> &events)
{
    if (!m_writable)
        return false;
    // Inside a batch the rows join its transaction; a failed insert sets m_batchFailed through
    // run, so endBatch rolls back all of them.
    if (m_batch) {
        for (const HistoryEvent &event : events) {
            if (!insert(event, event.id.isNull() ? QUuid::createUuid() : event.id))
                return false;
        }
        return true;
    }
    QSqlQuery transaction(database());
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        writeFailed(transaction.lastError());
        return false;
    }
    for (const HistoryEvent &event : events) {
        if (!insert(event, event.id.isNull() ? QUuid::createUuid() : event.id)) {
            // Outside a batch, one failed row rolls back the rows before it: all or none.
            QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    if (!transaction.exec(QStringLiteral("COMMIT"))) {
        writeFailed(transaction.lastError());
        QSqlQuery(database()).exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    kept();
    return true;
}

bool SqliteHistoryStore::insert(const HistoryEvent &event, const QUuid &id)
{
    QSqlQuery query(database());
    // Twenty placeholders, one for each column of EventColumns, bound in that order.
    query.prepare(QStringLiteral("INSERT INTO events (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
                                 " ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(EventColumns));
    query.addBindValue(id.toString(QUuid::WithoutBraces));
    query.addBindValue(event.time.toMSecsSinceEpoch());
    query.addBindValue(event.utcOffsetSeconds);
    query.addBindValue(text(event.operatorLogin));
    query.addBindValue(text(event.operatorName));
    query.addBindValue(text(event.host));
    query.addBindValue(text(event.programVersion));
    query.addBindValue(text(event.model));
    query.addBindValue(text(event.serial));
    query.addBindValue(KindName(event.kind));
    // No channel binds as a typed null.
    query.addBindValue(event.channel ? QVariant(*event.channel)
                                     : QVariant(QMetaType(QMetaType::Int)));
    query.addBindValue(text(event.setting));
    query.addBindValue(textOrNull(event.oldValue));
    query.addBindValue(textOrNull(event.newValue));
    query.addBindValue(OutcomeName(event.outcome));
    query.addBindValue(text(event.detail));
    query.addBindValue(keyOrNull(event.snapshotBefore));
    query.addBindValue(keyOrNull(event.snapshotAfter));
    query.addBindValue(text(event.oldKnown));
    query.addBindValue(event.parent.isNull()
                           ? QVariant(QMetaType(QMetaType::QString))
                           : QVariant(event.parent.toString(QUuid::WithoutBraces)));
    return run(query);
}

void SqliteHistoryStore::kept()
{
    if (!m_status.keeping) {
        m_status = {true, {}};
        // After recovering, the next failure is told even if it repeats the last one.
        recovered();
    }
}

bool SqliteHistoryStore::complete(const QUuid &id, HistoryOutcome outcome, const QString &detail)
{
    // Pending is no outcome to set.
    if (!m_writable || outcome == HistoryOutcome::Pending)
        return false;
    QSqlQuery query(database());
    query.prepare(QStringLiteral(
        "UPDATE events SET outcome = ?, detail = ? WHERE uuid = ? AND outcome = 'pending'"));
    query.addBindValue(OutcomeName(outcome));
    query.addBindValue(text(detail));
    query.addBindValue(id.toString(QUuid::WithoutBraces));
    return run(query) && query.numRowsAffected() == 1;
}

QString SqliteHistoryStore::putSnapshot(const QString &content)
{
    if (!m_writable)
        return {};
    const QString key = SnapshotKey(content);
    QSqlQuery query(database());
    // The same content gives the same key, so a second put is ignored, keeps the first stored_ms
    // and still returns the key.
    query.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO snapshots (sha256, content, stored_ms) VALUES (?, ?, ?)"));
    query.addBindValue(key);
    query.addBindValue(text(content));
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    return run(query) ? key : QString();
}

std::optional<QString> SqliteHistoryStore::snapshot(const QString &key)
{
    // Reads need only an open connection, not a writable one.
    if (!database().isOpen())
        return {};
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT content FROM snapshots WHERE sha256 = ?"));
    query.addBindValue(key);
    // An unknown key gives nullopt.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0).toString();
}

QList<HistoryModule> SqliteHistoryStore::modules()
{
    if (!database().isOpen())
        return {};
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT model, serial,"
        " MIN(CASE WHEN kind <> 'location' THEN time_ms END),"
        " MAX(CASE WHEN kind <> 'location' THEN time_ms END),"
        " SUM(kind IN ('write', 'download', 'restore', 'calibration') AND outcome <> 'refused'"
        "  AND parent IS NULL),"
        " (SELECT new_value FROM events t WHERE t.serial = e.serial AND t.model = e.model"
        "  AND t.kind = 'location' ORDER BY t.time_ms DESC, t.seq DESC LIMIT 1)"
        " FROM events e GROUP BY serial, model ORDER BY 4 DESC"));
    QList<HistoryModule> found;
    if (!query.exec())
        return found;
    while (query.next()) {
        HistoryModule module;
        module.model = query.value(0).toString();
        module.serial = query.value(1).toString();
        module.firstSeen = QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong(), Qt::UTC);
        module.lastSeen = QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong(), Qt::UTC);
        module.changes = query.value(4).toInt();
        // No tag reads as empty.
        module.location = query.value(5).toString();
        found << module;
    }
    return found;
}

QList<HistoryEvent> SqliteHistoryStore::timeline(const QString &model, const QString &serial,
                                                 const TimelineFilter &filter)
{
    if (!database().isOpen())
        return {};
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Only the shape of the statement depends on the filter; every value is bound.
    QString sql =
        QStringLiteral("SELECT %1 FROM events WHERE serial = ? AND model = ?").arg(EventColumns);
    if (filter.channel)
        sql += QStringLiteral(" AND channel = ?");
    if (filter.kind)
        sql += QStringLiteral(" AND kind = ?");
    // seq orders events stored within the same millisecond, the later one first.
    sql += QStringLiteral(" ORDER BY time_ms DESC, seq DESC LIMIT ?");
    query.prepare(sql);
    query.addBindValue(serial);
    query.addBindValue(model);
    if (filter.channel)
        query.addBindValue(*filter.channel);
    if (filter.kind)
        query.addBindValue(KindName(*filter.kind));
    // SQLite takes LIMIT -1 as no limit; any negative limit becomes -1.
    query.addBindValue(filter.limit < 0 ? -1 : filter.limit);
    QList<HistoryEvent> events;
    if (!query.exec())
        return events;
    while (query.next())
        events << readEvent(query);
    return events;
}
