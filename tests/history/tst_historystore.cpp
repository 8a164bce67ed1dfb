// The history store on SQLite: what goes in comes out whole, in order and filtered; events are
// append-only; two programs write at once; a file that cannot be written, a damaged file and a
// file of a later version are each handled without losing or touching what is there; a program
// killed while appending leaves every event whose append had returned.

#include "base/Resources.h"
#include "history/SqliteHistoryStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The model every event here belongs to unless a test sets another; most timeline queries ask for
// this model with serial A0001.
const QString Ut5 = QStringLiteral("VQ7_UT5");

// Builds an event at a fixed moment rather than the clock's, so each test chooses the order
// itself. The time is 08:00 UTC plus the given minutes, so minute 9 gives 08:09, which is what
// modulesListed expects as lastSeen.
HistoryEvent eventAt(qint64 minute, HistoryKind kind, std::optional<int> channel,
                     const QString &setting, const QString &serial = QStringLiteral("A0001"))
{
    HistoryEvent event = NewHistoryEvent(kind, Ut5, serial);
    event.time = QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(minute * 60);
    event.channel = channel;
    event.setting = setting;
    return event;
}

// Keeps the timeline's order, so comparing the result with an expected list checks both the filter
// and the sort.
QStringList settingsOf(const QList<HistoryEvent> &events)
{
    QStringList settings;
    for (const HistoryEvent &event : events)
        settings << event.setting;
    return settings;
}

// Gives an empty array when the file cannot be opened, so a missing file and an empty file read
// the same here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A connection of the test's own to the file, beside the store's: what another program sees.
class RawFile
{
public:
    // Qt keeps connections in a registry by name, so each instance takes a new name from the
    // shared counter. Two RawFiles that are alive at the same time, or one alongside the store,
    // therefore never share a connection. SQLite creates the file if it is not there, and
    // newerFileIsLeftAlone builds its file this way.
    explicit RawFile(const QString &path) : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_open = db.open();
    }
    // The handle fetched here is a temporary that ends with the statement, so no copy is held when
    // removeDatabase drops the name.
    ~RawFile()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // The first column of the first row; an invalid value when the statement failed.
    QVariant value(const QString &sql)
    {
        // Passing false keeps Qt from trying to open the connection again, so a file that failed
        // to open makes the statement fail.
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        // A failed statement and a statement that returns no rows both give an invalid QVariant,
        // so toInt() on either gives 0.
        if (!query.exec(sql) || !query.next())
            return {};
        return query.value(0);
    }
    // Returns false when SQLite rejects the statement. That is how the tests see a trigger
    // refusing an UPDATE or DELETE, and how the locked case checks that it holds the lock.
    bool exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        return query.exec(sql);
    }
    bool isOpen() const { return m_open; }

private:
    // Only ever incremented, so a name is never used twice in one run.
    static inline int s_count = 0;
    QString m_name;
    bool m_open = false;
};

// A file system of its own (Linux, as root): small, or made read-only after the file is in it.
class ScratchDisk
{
public:
    // Mounts a tmpfs of the given size over the folder, but only when the effective user is root.
    // Otherwise m_mounted stays false and callers skip. For example, the "full" case passes 96 *
    // 1024 = 98304 bytes.
    ScratchDisk(const QString &where, int bytes) : m_where(where)
    {
#ifdef Q_OS_LINUX
        m_mounted = ::geteuid() == 0 &&
                    ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0,
                            QStringLiteral("size=%1").arg(bytes).toLatin1().constData()) == 0;
#else
        Q_UNUSED(bytes);
#endif
    }
    // MNT_DETACH unmounts lazily, so this succeeds even when a store still has files open on the
    // disk. Whatever the folder held before comes back into view.
    ~ScratchDisk()
    {
#ifdef Q_OS_LINUX
        if (m_mounted)
            ::umount2(QFile::encodeName(m_where).constData(), MNT_DETACH);
#endif
    }
    bool mounted() const
    {
        return m_mounted;
    }
    // Remounts the same tmpfs read-only. The files already written stay readable, but any further
    // write fails.
    bool makeReadOnly()
    {
#ifdef Q_OS_LINUX
        return ::mount("tmpfs", QFile::encodeName(m_where).constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
        return false;
#endif
    }

private:
    QString m_where;
    bool m_mounted = false;
};

// A helper program that is expected to sit beside the test binary. It takes the file path, a count
// and a serial, and prints "appended N" lines that lastAppended reads.
QString childProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tarvik-history-child");
}

// The last number the child printed ("appended 12" gives 12); 0 when none.
qint64 lastAppended(const QByteArray &output)
{
    // Stays 0 when no line matches, for example when the child died before its first append.
    qint64 number = 0;
    // Each matching line overwrites the one before, so the last count printed wins. mid(9) skips
    // the nine characters of "appended ". toLongLong gives 0 for text that is not a number.
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("appended "))
            number = line.mid(9).toLongLong();
    }
    return number;
}

} // namespace

// Every test function gets a fresh temporary folder from init, so no file from one test or data
// row reaches the next.
class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and before each data row. Assigning a new
    // QTemporaryDir destroys the previous one, which deletes its files.
    void init();

    void newEventDescribesThisMoment();
    void eventsComeBackWhole_data();
    void eventsComeBackWhole();
    void outcomeIsSetOnceOnly_data();
    void outcomeIsSetOnceOnly();
    void eventsCannotBeChangedOrDeleted();
    void snapshotsStoredOnce();
    void timelineNewestFirstFilteredAndLimited_data();
    void timelineNewestFirstFilteredAndLimited();
    void modulesListed();
    void twoProgramsWriteAtOnce();
    void fileIsPrivate();
    void unwritableStoreFailsCleanly_data();
    void unwritableStoreFailsCleanly();
    void damagedFileIsSetAside_data();
    void damagedFileIsSetAside();
    void newerFileIsLeftAlone();
    void olderFileIsMigrated_data();
    void olderFileIsMigrated();
    void firstVersionsEventsKeptAfterMigration();
    void batchKeptWholeOrNotAtAll();
    void killedWhileAppendingKeepsEveryReturnedEvent();

private:
    // The store's file inside the current test's folder. It does not exist until something opens
    // it.
    QString path() const { return m_dir->filePath(QStringLiteral("history.sqlite")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHistoryStore::init()
{
    // OutcomeText and LoadResString results are compared with English text, so the UI language
    // must be fixed before any test runs.
    SetUiLanguage(UiLanguage::English);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHistoryStore::newEventDescribesThisMoment()
{
    // Taken before the event is made, so the event's time must fall between this and a second
    // reading after it.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const HistoryEvent event = NewHistoryEvent(HistoryKind::Write, Ut5, QStringLiteral("A1"));
    const HistoryEvent next = NewHistoryEvent(HistoryKind::Write, Ut5, QStringLiteral("A1"));
    // Two events made one after the other must still get different ids.
    QVERIFY(!event.id.isNull() && event.id != next.id);
    QCOMPARE(event.time.timeSpec(), Qt::UTC);
    QVERIFY(event.time >= before && event.time <= QDateTime::currentDateTimeUtc());
    // The stored offset must match the local offset at the event's own time, not at some other
    // moment.
    QCOMPARE(event.utcOffsetSeconds, event.time.toLocalTime().offsetFromUtc());
    QVERIFY(!event.operatorLogin.isEmpty());
    QVERIFY(event.operatorName != event.operatorLogin);
#ifdef Q_OS_LINUX
    // On Linux the login must be the name of the effective user.
    QCOMPARE(event.operatorLogin, QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
#endif
    QCOMPARE(event.host, QSysInfo::machineHostName());
    QCOMPARE(event.programVersion, QStringLiteral(TARVIK_VERSION));
    QCOMPARE(event.outcome, HistoryOutcome::Pending);
}

void TestHistoryStore::eventsComeBackWhole_data()
{
    QTest::addColumn<HistoryEvent>("event");
    // Exercises a row that sets every field, with text that is not ASCII: a degree sign, Japanese
    // and umlauts.
    HistoryEvent all = eventAt(0, HistoryKind::Download, 3, QStringLiteral("Messbereich °C"));
    all.time = QDateTime(QDate(2026, 12, 13), QTime(5, 6, 7, 891), Qt::UTC);
    all.utcOffsetSeconds = 9 * 3600;
    all.operatorLogin = QStringLiteral("yamada");
    all.operatorName = QStringLiteral("山田 太郎");
    all.host = QStringLiteral("werk-ö-01");
    all.model = QStringLiteral("VQ7_L7");
    all.serial = QStringLiteral("Ä-12 34");
    all.oldValue = QStringLiteral("4–20 mA");
    // Quotes, a semicolon and SQL text in a value must come back unchanged.
    all.newValue = QStringLiteral("0–10 V \"quoted\", 'single'; DROP TABLE events");
    all.outcome = HistoryOutcome::Refused;
    all.detail = QStringLiteral("?E2 範囲外");
    // These keys are valid only because the test stores "before" and "after" first and checks that
    // putSnapshot returns exactly these keys.
    all.snapshotBefore = SnapshotKey(QStringLiteral("before"));
    all.snapshotAfter = SnapshotKey(QStringLiteral("after"));
    QTest::newRow("every field, not only ASCII") << all;

    // No channel, an empty setting and a cleared operator name. Values and snapshots are left as
    // NewHistoryEvent made them.
    HistoryEvent bare = eventAt(1, HistoryKind::Connect, std::nullopt, QString());
    bare.operatorName.clear();
    QTest::newRow("no channel, setting, values or snapshots") << bare;

    HistoryEvent empty = eventAt(2, HistoryKind::Write, 1, QStringLiteral("tag"));
    // Both optionals are engaged with empty text, unlike the bare row. They must come back
    // engaged, not as nullopt.
    empty.oldValue = QString();
    empty.newValue = QStringLiteral("");
    QTest::newRow("empty values are not absent ones") << empty;

    HistoryEvent west = eventAt(3, HistoryKind::Calibration, 8, QStringLiteral("span"));
    // -(10800 + 1800) = -12600 seconds; the sign must survive the file.
    west.utcOffsetSeconds = -(3 * 3600 + 30 * 60);
    QTest::newRow("negative UTC offset") << west;
}

void TestHistoryStore::eventsComeBackWhole()
{
    QFETCH(HistoryEvent, event);
    {
        // Kept in a block so this store is destroyed and the file is closed before reopening. What
        // is read then comes from the file, not from memory.
        SqliteHistoryStore store(path());
        // When keeping is false, status().why is printed as the failure message.
        QVERIFY2(store.status().keeping, qPrintable(store.status().why));
        if (!event.snapshotBefore.isEmpty()) {
            QCOMPARE(store.putSnapshot(QStringLiteral("before")), event.snapshotBefore);
            QCOMPARE(store.putSnapshot(QStringLiteral("after")), event.snapshotAfter);
        }
        // append returns the id the event already carries; it does not make a new one.
        QCOMPARE(store.append(event), event.id);
    }
    SqliteHistoryStore reopened(path());
    const QList<HistoryEvent> read = reopened.timeline(event.model, event.serial);
    QCOMPARE(read.size(), 1);
    // Time and values are checked one by one before the whole event, so a failure names the field
    // that differs.
    QCOMPARE(read[0].time, event.time);
    QVERIFY(read[0].oldValue == event.oldValue);
    QVERIFY(read[0].newValue == event.newValue);
    QVERIFY(read[0] == event);
    RawFile raw(path());
    // Checks, through a second connection, that the uuid column holds the id as text without
    // braces.
    QCOMPARE(raw.value(QStringLiteral("SELECT uuid FROM events")).toString(),
             event.id.toString(QUuid::WithoutBraces));
}

void TestHistoryStore::outcomeIsSetOnceOnly_data()
{
    QTest::addColumn<HistoryOutcome>("outcome");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("shown");
    // The "shown" column is OutcomeText in English for each outcome.
    QTest::newRow("confirmed") << HistoryOutcome::Confirmed << QString() << "confirmed";
    QTest::newRow("refused") << HistoryOutcome::Refused << QStringLiteral("?E3") << "refused";
    QTest::newRow("no answer") << HistoryOutcome::NoAnswer << QString() << "no answer";
    QTest::newRow("line lost") << HistoryOutcome::LineLost << QString() << "line lost: outcome unknown";
    // The program ended between the intent and the outcome.
    QTest::newRow("never completed") << HistoryOutcome::Pending << QString() << "outcome unknown";
}

void TestHistoryStore::outcomeIsSetOnceOnly()
{
    QFETCH(HistoryOutcome, outcome);
    QFETCH(QString, detail);
    QFETCH(QString, shown);
    // Kept outside the block so the reopened file can be checked against it.
    QUuid id;
    {
        SqliteHistoryStore store(path());
        HistoryEvent intent = eventAt(0, HistoryKind::Write, 2, QStringLiteral("range"));
        intent.newValue = QStringLiteral("0-10 V");
        id = store.append(intent);
        QVERIFY(!id.isNull());
        // A fresh intent reads back as Pending, the outcome NewHistoryEvent gives.
        QCOMPARE(store.timeline(Ut5, QStringLiteral("A0001"))[0].outcome, HistoryOutcome::Pending);
        // In the Pending row, complete is never called, which stands for a program that ended
        // before the outcome arrived.
        if (outcome != HistoryOutcome::Pending) {
            QVERIFY(store.complete(id, outcome, detail));
            // Once known, an outcome stays.
            QVERIFY(!store.complete(id, HistoryOutcome::Confirmed, QStringLiteral("again")));
        }
        // complete also returns false for an id that was never stored.
        QVERIFY(!store.complete(QUuid::createUuid(), HistoryOutcome::Confirmed, {}));
    }
    SqliteHistoryStore reopened(path());
    const QList<HistoryEvent> read = reopened.timeline(Ut5, QStringLiteral("A0001"));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].id, id);
    QCOMPARE(read[0].outcome, outcome);
    QCOMPARE(read[0].detail, detail);
    QCOMPARE(OutcomeText(read[0].outcome), shown);
    // Completing sets only the outcome and detail; the value the intent carried stays.
    QCOMPARE(read[0].newValue.value_or(QString()), QStringLiteral("0-10 V"));
}

void TestHistoryStore::eventsCannotBeChangedOrDeleted()
{
    SqliteHistoryStore store(path());
    HistoryEvent done = eventAt(0, HistoryKind::Write, 1, QStringLiteral("range"));
    // Stored already confirmed, so it is never pending and no later change may reach it.
    done.outcome = HistoryOutcome::Confirmed;
    QVERIFY(!store.append(done).isNull());
    QVERIFY(!store.append(eventAt(1, HistoryKind::Write, 1, QStringLiteral("pending"))).isNull());
    QVERIFY(!store.putSnapshot(QStringLiteral("kept")).isEmpty());

    // Whoever else opens the file: only a pending event's outcome may change.
    RawFile raw(path());
    QVERIFY(raw.isOpen());
    // Changing the outcome of an event that is not pending is rejected.
    QVERIFY(
        !raw.exec(QStringLiteral("UPDATE events SET outcome = 'refused' WHERE setting = 'range'")));
    // Even a pending event's value cannot change; only its outcome may.
    QVERIFY(
        !raw.exec(QStringLiteral("UPDATE events SET new_value = 'x' WHERE setting = 'pending'")));
    // Rows cannot be deleted from either table, and snapshot content cannot change.
    QVERIFY(!raw.exec(QStringLiteral("DELETE FROM events")));
    QVERIFY(!raw.exec(QStringLiteral("UPDATE snapshots SET content = 'changed'")));
    QVERIFY(!raw.exec(QStringLiteral("DELETE FROM snapshots")));
    // The one change allowed: completing a pending event.
    QVERIFY(raw.exec(
        QStringLiteral("UPDATE events SET outcome = 'confirmed' WHERE setting = 'pending'")));
    // 2 = the event stored as confirmed plus the pending one just completed by the raw connection.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM events WHERE outcome = 'confirmed'"))
                 .toInt(),
             2);
    // The store's own connection still reads the snapshot after the raw connection's writes were
    // refused.
    QCOMPARE(store.snapshot(SnapshotKey(QStringLiteral("kept"))).value_or(QString()),
             QStringLiteral("kept"));
}

void TestHistoryStore::snapshotsStoredOnce()
{
    // Content with non-ASCII characters, so the key depends on the UTF-8 bytes, not Latin-1.
    const QString configuration = QStringLiteral("[VQ7_UT5]\nCH1=4–20 mA\nTag=Pumpe Süd\n");
    SqliteHistoryStore store(path());
    const QString key = store.putSnapshot(configuration);
    // The key is the lowercase hex SHA-256 of the content's UTF-8 bytes.
    QCOMPARE(
        key,
        QString::fromLatin1(
            QCryptographicHash::hash(configuration.toUtf8(), QCryptographicHash::Sha256).toHex()));
    // The same content gives the same key and no second row, so the final count is 2: this content
    // and the longer one.
    QCOMPARE(store.putSnapshot(configuration), key);
    const QString other = store.putSnapshot(configuration + QStringLiteral("CH2=1-5 V\n"));
    QVERIFY(!other.isEmpty() && other != key);
    QCOMPARE(store.snapshot(key).value_or(QString()), configuration);
    // A key that was never stored gives nullopt, not an empty string.
    QVERIFY(!store.snapshot(SnapshotKey(QStringLiteral("never stored"))));
    RawFile raw(path());
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM snapshots")).toInt(), 2);
}

void TestHistoryStore::timelineNewestFirstFilteredAndLimited_data()
{
    QTest::addColumn<TimelineFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // Expected settings, newest first, for A0001 of the Ut5 model. Filters are given as channel,
    // kind, limit. The rows show that -1 returns every match and 0 returns none.
    QTest::newRow("all") << TimelineFilter{} << QStringList{"f", "e2", "e1", "d", "c", "b", "a"};
    // Only a, c and e1 were written to channel 2; e2 went to channel 3.
    QTest::newRow("channel 2") << TimelineFilter{2, {}, -1} << QStringList{"e1", "c", "a"};
    QTest::newRow("writes") << TimelineFilter{{}, HistoryKind::Write, -1}
                            << QStringList{"e2", "e1", "c", "a"};
    QTest::newRow("newest 3") << TimelineFilter{{}, {}, 3} << QStringList{"f", "e2", "e1"};
    QTest::newRow("writes to channel 2, newest 2")
        << TimelineFilter{2, HistoryKind::Write, 2} << QStringList{"e1", "c"};
    QTest::newRow("nothing on channel 7") << TimelineFilter{7, {}, -1} << QStringList{};
    QTest::newRow("limit 0") << TimelineFilter{{}, {}, 0} << QStringList{};
}

void TestHistoryStore::timelineNewestFirstFilteredAndLimited()
{
    QFETCH(TimelineFilter, filter);
    QFETCH(QStringList, expected);
    // Stored in an order unlike their times, so sorting must use the stored time, not the
    // insertion order.
    SqliteHistoryStore store(path());
    // Stored out of time order (two PCs' clocks); e1 and e2 at the same minute keep their order.
    const QList<HistoryEvent> events{
        eventAt(40, HistoryKind::Write, 2, QStringLiteral("e1")),
        eventAt(0, HistoryKind::Write, 2, QStringLiteral("a")),
        eventAt(30, HistoryKind::Download, std::nullopt, QStringLiteral("d")),
        eventAt(10, HistoryKind::Connect, std::nullopt, QStringLiteral("b")),
        eventAt(20, HistoryKind::Write, 2, QStringLiteral("c")),
        eventAt(40, HistoryKind::Write, 3, QStringLiteral("e2")),
        eventAt(50, HistoryKind::Restart, std::nullopt, QStringLiteral("f")),
        // Another module with the same serial number, and another serial number.
        [] {
            // Same serial, different model, at minute 45. If model were ignored, it would show up
            // between f and e2.
            HistoryEvent e = eventAt(45, HistoryKind::Write, 2, QStringLiteral("other model"));
            e.model = QStringLiteral("VQ7_F9");
            return e;
        }(),
        eventAt(45, HistoryKind::Write, 2, QStringLiteral("other serial"), QStringLiteral("A0002")),
    };
    for (const HistoryEvent &event : events)
        QVERIFY(!store.append(event).isNull());
    QCOMPARE(settingsOf(store.timeline(Ut5, QStringLiteral("A0001"), filter)), expected);
}

void TestHistoryStore::modulesListed()
{
    SqliteHistoryStore store(path());
    // Every event from this helper is on channel 1 with setting "x". The outcome defaults to
    // Confirmed.
    auto add = [&](qint64 minute, HistoryKind kind, const QString &serial,
                   HistoryOutcome outcome = HistoryOutcome::Confirmed) {
        HistoryEvent event = eventAt(minute, kind, 1, QStringLiteral("x"), serial);
        event.outcome = outcome;
        QVERIFY(!store.append(event).isNull());
    };
    add(5, HistoryKind::Connect, QStringLiteral("A1"));
    add(6, HistoryKind::Write, QStringLiteral("A1"));
    // A refused write at minute 7. The existing comment below counts it out of changes.
    add(7, HistoryKind::Write, QStringLiteral("A1"), HistoryOutcome::Refused);
    add(8, HistoryKind::Download, QStringLiteral("A1"), HistoryOutcome::Pending);
    // A row of that Download: the Download is the change.
    HistoryEvent row = eventAt(8, HistoryKind::Write, 2, QStringLiteral("x"), QStringLiteral("A1"));
    row.outcome = HistoryOutcome::Confirmed;
    // Fetches the Download's id as the newest Download of A1, limit 1, so the row can name it as
    // parent.
    row.parent = store.timeline(Ut5, QStringLiteral("A1"), {{}, HistoryKind::Download, 1})[0].id;
    QVERIFY(!store.append(row).isNull());
    add(9, HistoryKind::Calibration, QStringLiteral("A1"), HistoryOutcome::NoAnswer);
    add(1, HistoryKind::Connect, QStringLiteral("B2"));
    add(2, HistoryKind::Restore, QStringLiteral("B2"));
    add(3, HistoryKind::Restart, QStringLiteral("B2"));
    // Tags B2 twice. Each call records an event, and the second one carries the first tag as its
    // old value.
    QVERIFY(store.setLocation(Ut5, QStringLiteral("B2"), QStringLiteral("Halle 3")));
    QVERIFY(store.setLocation(Ut5, QStringLiteral("B2"), QStringLiteral("Schrank 7, Halle 4")));

    // Ordered by when each module was last seen: A1 at 08:09, then B2 at 08:03.
    const QList<HistoryModule> modules = store.modules();
    QCOMPARE(modules.size(), 2);
    // B2's location tags are events of now, but no sight of the module: A1 was seen last.
    QCOMPARE(modules[0].serial, QStringLiteral("A1"));
    QCOMPARE(modules[0].model, Ut5);
    QCOMPARE(modules[0].location, QString());
    QCOMPARE(modules[0].changes, 3); // the refused write changed nothing
    // firstSeen is minute 5 (the Connect) and lastSeen is minute 9 (the Calibration), both from
    // eventAt's base of 08:00 UTC.
    QCOMPARE(modules[0].firstSeen, QDateTime(QDate(2026, 12, 1), QTime(8, 5), Qt::UTC));
    QCOMPARE(modules[0].lastSeen, QDateTime(QDate(2026, 12, 1), QTime(8, 9), Qt::UTC));
    QCOMPARE(modules[1].serial, QStringLiteral("B2"));
    QCOMPARE(modules[1].location, QStringLiteral("Schrank 7, Halle 4"));
    QCOMPARE(modules[1].changes, 1);
    // Minutes 1 and 3. The location tags made later do not move lastSeen.
    QCOMPARE(modules[1].firstSeen, QDateTime(QDate(2026, 12, 1), QTime(8, 1), Qt::UTC));
    QCOMPARE(modules[1].lastSeen, QDateTime(QDate(2026, 12, 1), QTime(8, 3), Qt::UTC));

    // Each tag is kept, with the one it replaced.
    const QList<HistoryEvent> tags =
        store.timeline(Ut5, QStringLiteral("B2"), {{}, HistoryKind::Location, -1});
    QCOMPARE(tags.size(), 2);
    // Newest first: the second tag replaced "Halle 3". The first tag's old value is present but
    // empty, so value_or does not give "absent".
    QCOMPARE(tags[0].oldValue.value_or(QString()), QStringLiteral("Halle 3"));
    QCOMPARE(tags[0].newValue.value_or(QString()), QStringLiteral("Schrank 7, Halle 4"));
    QCOMPARE(tags[1].oldValue.value_or(QStringLiteral("absent")), QString());
}

void TestHistoryStore::twoProgramsWriteAtOnce()
{
    // The program and tarvik-cli (here two children) append to one file at the same time, while
    // this one appends too.
    constexpr int each = 200;
    // The store is opened before the children start, and all three then append to the same file at
    // the same time.
    SqliteHistoryStore store(path());
    QList<std::shared_ptr<QProcess>> children;
    // Each child writes under its own serial, P1 or P2, and this process under P0, so each count
    // can be checked on its own.
    for (const char *serial : {"P1", "P2"}) {
        auto child = std::make_shared<QProcess>();
        child->start(childProgram(), {path(), QString::number(each), QString::fromLatin1(serial)});
        QVERIFY2(child->waitForStarted(10000), qPrintable(child->errorString()));
        children << child;
    }
    for (int n = 0; n < each; ++n)
        QVERIFY2(!store
                      .append(eventAt(n, HistoryKind::Write, 1, QStringLiteral("here"),
                                      QStringLiteral("P0")))
                      .isNull(),
                 qPrintable(store.status().why));
    for (const auto &child : children) {
        // Up to 60 seconds per child. A non-zero exit prints the child's standard error.
        QVERIFY(child->waitForFinished(60000));
        QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
        // Each child's last printed count must equal the number it was asked for.
        QCOMPARE(lastAppended(child->readAllStandardOutput()), each);
    }
    for (const char *serial : {"P0", "P1", "P2"})
        QCOMPARE(store.timeline(Ut5, QString::fromLatin1(serial)).size(), each);
    RawFile raw(path());
    // 600 distinct ids: nothing was lost or stored twice.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(DISTINCT uuid) FROM events")).toInt(),
             3 * each);
    // Only the children put snapshots, since eventAt sets none. The expected total is 2 × (200 /
    // 3) = 2 × 66 = 132 with integer division.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM snapshots")).toInt(), 2 * (each / 3));
}

void TestHistoryStore::fileIsPrivate()
{
#ifndef Q_OS_LINUX
    QSKIP("file modes are POSIX");
#else
    // With umask 022 a new file would get 0644, so a mode of 0600 cannot come from the umask
    // alone. The old umask is restored afterwards.
    const mode_t before = ::umask(022);
    {
        SqliteHistoryStore store(path());
        QVERIFY(!store.append(eventAt(0, HistoryKind::Connect, std::nullopt, {})).isNull());
        // The database and its WAL side files. These exist while the store is still open inside
        // this block.
        for (const char *file : {"", "-wal", "-shm"}) {
            struct stat status;
            QVERIFY2(::stat(QFile::encodeName(path() + QLatin1String(file)).constData(), &status) ==
                         0,
                     file);
            QCOMPARE(status.st_mode & 0777, mode_t(0600));
        }
    }
    ::umask(before);
#endif
}

void TestHistoryStore::unwritableStoreFailsCleanly_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("reason");
    // Each row gives the resource number whose text, with the file path filled in, must be the
    // failure message. Rows sharing a number expect the same text.
    QTest::newRow("read-only file") << "file" << 5210;
    QTest::newRow("read-only folder") << "folder" << 5210;
    QTest::newRow("read-only medium") << "medium" << 5210;
    QTest::newRow("full disk") << "full" << 5211;
    QTest::newRow("locked by another program") << "locked" << 5212;
}

void TestHistoryStore::unwritableStoreFailsCleanly()
{
    QFETCH(QString, how);
    QFETCH(int, reason);
#ifdef Q_OS_LINUX
    // File mode bits do not stop root, so the file and folder cases cannot fail as root and are
    // skipped.
    const bool root = ::geteuid() == 0;
#else
    const bool root = false;
#endif
    if ((how == QLatin1String("file") || how == QLatin1String("folder")) && root)
        QSKIP("file modes do not stop root");
#ifdef Q_OS_WIN
    if (how == QLatin1String("folder"))
        QSKIP("Windows lets files be made in a folder marked read-only");
#endif
    const QString folder = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(folder));
    std::unique_ptr<ScratchDisk> disk;
    if (how == QLatin1String("medium") || how == QLatin1String("full")) {
        // The full case gets a 96 KiB tmpfs, so a few large values fill it. The medium case gets 1
        // MiB and is made read-only later.
        disk = std::make_unique<ScratchDisk>(folder,
                                             how == QLatin1String("full") ? 96 * 1024 : 1 << 20);
        if (!disk->mounted())
            QSKIP("a file system of its own needs Linux and root");
    }
    const QString file = folder + QStringLiteral("/history.sqlite");
    const HistoryEvent first =
        eventAt(0, HistoryKind::Connect, std::nullopt, QStringLiteral("first"));
    {
        // The first event is written while everything is still writable, and it must still be
        // readable after the trouble.
        SqliteHistoryStore store(file);
        QVERIFY(!store.append(first).isNull());
    }
    if (how == QLatin1String("file"))
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
    else if (how == QLatin1String("folder"))
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    else if (how == QLatin1String("medium"))
        QVERIFY(disk->makeReadOnly());
    std::unique_ptr<RawFile> locker;
    if (how == QLatin1String("locked")) {
        // BEGIN IMMEDIATE takes the write lock and holds it until locker is reset, so every write
        // by the store has to wait.
        locker = std::make_unique<RawFile>(file);
        QVERIFY(locker->exec(QStringLiteral("BEGIN IMMEDIATE")));
    }

    SqliteHistoryStore store(file, 200);
    QList<QUuid> appended;
    QString failedWhy;
    const QString big = QString(8000, QLatin1Char('x'));
    // Stops at the first failed append, or after 999 appends if none fails.
    for (int n = 1; n < 1000 && failedWhy.isEmpty(); ++n) {
        HistoryEvent event = eventAt(n, HistoryKind::Write, 1, QStringLiteral("n%1").arg(n));
        // About 8000 characters per event. The number makes each value different.
        event.newValue = big + QString::number(n); // fills a small disk soon
        const QUuid id = store.append(event);
        if (id.isNull())
            failedWhy = store.status().why;
        else
            appended << id;
    }
    // keeping must be false once an append has failed.
    QVERIFY2(!store.status().keeping, "every append succeeded");
    // The message is the resource text with the file's native path filled in.
    QCOMPARE(failedWhy, LoadResString(reason).arg(QDir::toNativeSeparators(file)));
    // takeNotice hands the message over once, and the next failure of the same kind leaves it
    // empty.
    QCOMPARE(store.takeNotice(), failedWhy);
    // Told once: the next failure of the same kind is no news.
    QVERIFY(store.append(eventAt(2000, HistoryKind::Write, 1, QStringLiteral("later"))).isNull());
    // A small snapshot may still fit on the full disk, so only that case may get a key here.
    QVERIFY(store.putSnapshot(QStringLiteral("s")).isEmpty() || how == QLatin1String("full"));
    QCOMPARE(store.takeNotice(), QString());
    // Except for the full disk, the very first append must already fail.
    if (how != QLatin1String("full"))
        QVERIFY(appended.isEmpty());

    // Releases the lock and gives the folder back its write bit, so the reader below can open the
    // file.
    locker.reset();
    if (how == QLatin1String("folder"))
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // What was stored before and while the trouble lasted is there.
    SqliteHistoryStore reader(file);
    const QList<HistoryEvent> kept = reader.timeline(Ut5, QStringLiteral("A0001"));
    // Counts are compared only for the folder, full and locked cases. For those, the kept events
    // are every successful append plus the first event, which is the oldest and so comes last.
    if (how != QLatin1String("medium") && how != QLatin1String("file")) {
        QCOMPARE(kept.size(), appended.size() + 1);
        QCOMPARE(kept.last().id, first.id);
    }
}

void TestHistoryStore::damagedFileIsSetAside_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << "text";
    QTest::newRow("header overwritten") << "header";
    QTest::newRow("a page overwritten") << "page";
}

void TestHistoryStore::damagedFileIsSetAside()
{
    QFETCH(QString, damage);
    if (damage == QLatin1String("text")) {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[VQ7_UT5]\nnot a history at all\n");
    } else {
        {
            SqliteHistoryStore store(path());
            // 300 events make the file larger than eight 4096-byte pages, which is checked below,
            // so a page in the middle exists to damage.
            for (int n = 0; n < 300; ++n)
                QVERIFY(
                    !store.append(eventAt(n, HistoryKind::Write, 1, QStringLiteral("%1").arg(n)))
                         .isNull());
        }
        QFile file(path());
        QVERIFY(file.size() > 8 * 4096);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The header's first 16 bytes name the format; a middle page's header tells its kind.
        file.seek(damage == QLatin1String("header") ? 0 : 4 * 4096);
        file.write(QByteArray(16, '\xa5'));
    }
    // Captured before the store opens, so the set-aside copy can be compared byte for byte.
    const QByteArray damaged = readAll(path());

    SqliteHistoryStore store(path());
    // A damaged file does not stop the store: keeping must be true.
    QVERIFY2(store.status().keeping, qPrintable(store.status().why));
    const QString aside = store.setAsidePath();
    // The set-aside name ends in ".damaged-", then eight digits, a dash and six digits.
    static const QRegularExpression name(
        QStringLiteral(R"(/history\.sqlite\.damaged-\d{8}-\d{6}$)"));
    QVERIFY2(name.match(aside).hasMatch(), qPrintable(aside));
    QCOMPARE(readAll(aside), damaged);
    // The notice names both the original path and the set-aside path, in native form.
    QCOMPARE(store.takeNotice(), LoadResString(5215).arg(QDir::toNativeSeparators(path()),
                                                         QDir::toNativeSeparators(aside)));
    QVERIFY(!store.append(eventAt(0, HistoryKind::Connect, std::nullopt, QStringLiteral("new")))
                 .isNull());
    // The new file holds only the event appended after opening; none of the 300 old events came
    // across.
    QCOMPARE(settingsOf(store.timeline(Ut5, QStringLiteral("A0001"))), QStringList{"new"});
}

void TestHistoryStore::newerFileIsLeftAlone()
{
    {
        RawFile raw(path());
        // A file whose user_version is one above the schema this store knows.
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE events (later TEXT)")));
        QVERIFY(raw.exec(
            QStringLiteral("PRAGMA user_version = %1").arg(SqliteHistoryStore::SchemaVersion + 1)));
    }
    const QByteArray before = readAll(path());
    const QDateTime modified = QFileInfo(path()).lastModified();
    {
        SqliteHistoryStore store(path());
        // The store refuses the file. The message names the path, the file's version and the
        // store's version.
        QVERIFY(!store.status().keeping);
        QCOMPARE(store.status().why,
                 LoadResString(5214).arg(QDir::toNativeSeparators(path()),
                                         QString::number(SqliteHistoryStore::SchemaVersion + 1),
                                         QString::number(SqliteHistoryStore::SchemaVersion)));
        // With the store refusing, appending, putting a snapshot and listing modules all give
        // nothing.
        QVERIFY(store.append(eventAt(0, HistoryKind::Connect, std::nullopt, {})).isNull());
        QVERIFY(store.putSnapshot(QStringLiteral("s")).isEmpty());
        QVERIFY(store.modules().isEmpty());
    }
    // Same bytes and same modification time, and no side files or set-aside copy in the folder.
    QCOMPARE(readAll(path()), before);
    QCOMPARE(QFileInfo(path()).lastModified(), modified);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"history.sqlite"});
}

void TestHistoryStore::olderFileIsMigrated_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("no file, no folder") << "none";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("a database of version 0") << "version 0";
}

void TestHistoryStore::olderFileIsMigrated()
{
    QFETCH(QString, start);
    QString file = path();
    if (start == QLatin1String("none")) {
        // A path under folders that do not exist yet; the store must still open with keeping true.
        file = m_dir->filePath(QStringLiteral("not/yet/history.sqlite"));
    } else if (start == QLatin1String("empty")) {
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    } else {
        RawFile raw(file);
        // A database with a table of its own and user_version still 0.
        QVERIFY(raw.exec(QStringLiteral("CREATE TABLE notes (text TEXT)")));
    }
    {
        SqliteHistoryStore store(file);
        QVERIFY2(store.status().keeping, qPrintable(store.status().why));
        QVERIFY(!store.append(eventAt(0, HistoryKind::Connect, std::nullopt, {})).isNull());
    }
    SqliteHistoryStore again(file); // a second opening migrates nothing twice
    QVERIFY2(again.status().keeping, qPrintable(again.status().why));
    QCOMPARE(again.timeline(Ut5, QStringLiteral("A0001")).size(), 1);
    RawFile raw(file);
    // After two openings the version is exactly SchemaVersion and the journal mode is WAL.
    QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(),
             SqliteHistoryStore::SchemaVersion);
    QCOMPARE(raw.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // The older file's own table survives migration. The other starts never had one.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'notes'"))
                 .toInt(),
             start == QLatin1String("version 0") ? 1 : 0);
}

// A history written by the first released schema, as that version left it: its events read as
// they were, new events name the Download they belong to, and that too is kept as stored.
void TestHistoryStore::firstVersionsEventsKeptAfterMigration()
{
    {
        RawFile raw(path());
        // The first released schema and one confirmed write, run in order, ending with
        // user_version 1.
        const QStringList firstSchema{
            "PRAGMA journal_mode=WAL",
            "CREATE TABLE snapshots (sha256 TEXT PRIMARY KEY, content TEXT NOT NULL,"
            " stored_ms INTEGER NOT NULL)",
            "CREATE TABLE events (seq INTEGER PRIMARY KEY, uuid TEXT NOT NULL,"
            " time_ms INTEGER NOT NULL, utc_offset_s INTEGER NOT NULL,"
            " operator_login TEXT NOT NULL, operator_name TEXT NOT NULL, host TEXT NOT NULL,"
            " program_version TEXT NOT NULL, model TEXT NOT NULL, serial TEXT NOT NULL,"
            " kind TEXT NOT NULL, channel INTEGER, setting TEXT NOT NULL, old_value TEXT,"
            " old_known TEXT NOT NULL, new_value TEXT, outcome TEXT NOT NULL,"
            " detail TEXT NOT NULL, snapshot_before TEXT REFERENCES snapshots(sha256),"
            " snapshot_after TEXT REFERENCES snapshots(sha256))",
            "CREATE UNIQUE INDEX events_uuid ON events(uuid)",
            "CREATE INDEX events_serial_time ON events(serial, model, time_ms, kind, outcome)",
            "CREATE TRIGGER events_kept BEFORE UPDATE ON events WHEN OLD.outcome <> 'pending'"
            " OR NEW.uuid IS NOT OLD.uuid OR NEW.new_value IS NOT OLD.new_value"
            " BEGIN SELECT RAISE(ABORT, 'history events are kept as stored'); END",
            "INSERT INTO events VALUES (1, '6d1f4c1e-3b2a-4c55-9e0f-2a7d3c1b9e01', 1733999999000,"
            " 3600, 'kato', 'Kato Emi', 'PC-7', '1.4', 'VQ7_UT5', 'A0001', 'write', 3,"
            " 'Input type', '17', 'read 2024-12-12T10:40:00.000Z', '18', 'confirmed', '18',"
            " NULL, NULL)",
            "PRAGMA user_version=1",
        };
        // Stops at the first statement SQLite rejects and prints that statement.
        for (const QString &statement : firstSchema)
            QVERIFY2(raw.exec(statement), qPrintable(statement));
    }
    SqliteHistoryStore store(path());
    QVERIFY2(store.status().keeping, qPrintable(store.status().why));
    QList<HistoryEvent> events = store.timeline(Ut5, QStringLiteral("A0001"));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().operatorName, QStringLiteral("Kato Emi"));
    // The old value stored as text "17" reads back as an engaged optional.
    QCOMPARE(events.first().oldValue, std::optional<QString>(QStringLiteral("17")));
    // The first schema has no parent column, so the migrated event has no parent.
    QVERIFY(events.first().parent.isNull());

    HistoryEvent download = eventAt(1, HistoryKind::Download, std::nullopt, {});
    // append returns the stored id, which the row then names as its parent.
    download.id = store.append(download);
    HistoryEvent row = eventAt(2, HistoryKind::Write, 3, QStringLiteral("Input type"));
    row.parent = download.id;
    row.outcome = HistoryOutcome::Confirmed;
    QVERIFY(store.appendAll({row}));
    events = store.timeline(Ut5, QStringLiteral("A0001"));
    // Three events: the migrated one, the Download and its row. The row is the newest and comes
    // first.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events.first().parent, download.id);

    RawFile raw(path());
    QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(),
             SqliteHistoryStore::SchemaVersion);
    // Once set, a parent cannot be cleared by another connection.
    QVERIFY(!raw.exec(QStringLiteral("UPDATE events SET parent = NULL WHERE parent IS NOT NULL")));
}

// A batch is seen by another program only once it ended, and a batch with a failed call leaves
// nothing of it.
void TestHistoryStore::batchKeptWholeOrNotAtAll()
{
    SqliteHistoryStore store(path(), 200);
    // While a batch is open, appends and snapshots are held back until endBatch.
    store.beginBatch();
    HistoryEvent intent = eventAt(0, HistoryKind::Download, std::nullopt, {});
    intent.snapshotAfter = store.putSnapshot(QStringLiteral("written"));
    QVERIFY(!store.append(intent).isNull());
    {
        SqliteHistoryStore other(path(), 200);
        // A second store on the same file sees none of the open batch.
        QVERIFY(other.timeline(Ut5, QStringLiteral("A0001")).isEmpty());
    }
    QVERIFY(store.endBatch());
    {
        SqliteHistoryStore other(path(), 200);
        QCOMPARE(other.timeline(Ut5, QStringLiteral("A0001")).size(), 1);
        // After endBatch, both the event and its snapshot are visible to others.
        QCOMPARE(other.snapshot(intent.snapshotAfter), std::optional<QString>("written"));
    }

    store.beginBatch();
    HistoryEvent row = eventAt(1, HistoryKind::Write, 1, QStringLiteral("Input type"));
    QVERIFY(store.appendAll({row}));
    HistoryEvent again = eventAt(2, HistoryKind::Write, 2, QStringLiteral("Input type"));
    // The file already holds this id, and the insert fails.
    again.id = intent.id; // an id the file holds already: the insert fails
    QVERIFY(store.append(again).isNull());
    // One failed call makes endBatch return false, and the row added by appendAll is gone too:
    // only the first batch's event remains.
    QVERIFY(!store.endBatch());
    QCOMPARE(store.timeline(Ut5, QStringLiteral("A0001")).size(), 1);
    // The store goes on keeping what comes next.
    QVERIFY(!store.append(eventAt(3, HistoryKind::Write, 3, QStringLiteral("x"))).isNull());
    QCOMPARE(store.timeline(Ut5, QStringLiteral("A0001")).size(), 2);
}

void TestHistoryStore::killedWhileAppendingKeepsEveryReturnedEvent()
{
#ifndef Q_OS_LINUX
    QSKIP("kills a child outright: Linux");
#else
    // The seed is printed, so a failing run's waits can be repeated with it.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("kill moments from seed %u", seed);
    qint64 confirmedTotal = 0;
    for (int kill = 0; kill < 8; ++kill) {
        // The same file through every kill: each opening finds what the last one left.
        QProcess child;
        const QString serial = QStringLiteral("K%1").arg(kill);
        // Started with a count of 0; the test ends the child by killing it, not by waiting.
        child.start(childProgram(), {path(), QStringLiteral("0"), serial});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        QByteArray output;
        // Collects output for up to 30 seconds until the child reports at least one append.
        QTRY_VERIFY_WITH_TIMEOUT(lastAppended(output += child.readAllStandardOutput()) >= 1, 30000);
        // A random wait of 0 to 399 ms, so each kill lands at a different point in the appends.
        QTest::qWait(int(random.bounded(400u)));
        // On Linux, QProcess::kill sends SIGKILL, so the child gets no chance to close the file,
        // and the exit is a crash.
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        // Reads what the child printed before it died, so the last count is complete.
        output += child.readAllStandardOutput();
        const qint64 confirmed = lastAppended(output);

        SqliteHistoryStore store(path());
        QVERIFY2(store.status().keeping, qPrintable(store.status().why));
        // No set-aside path: the killed append did not damage the file.
        QVERIFY(store.setAsidePath().isEmpty());
        const QList<HistoryEvent> events = store.timeline(Ut5, serial);
        // The one whose append was under way may be there too.
        QVERIFY2(
            events.size() >= confirmed && events.size() <= confirmed + 1,
            qPrintable(QStringLiteral("%1 stored, %2 returned").arg(events.size()).arg(confirmed)));
        for (const HistoryEvent &event : events) {
            // Every snapshot key an event names must be readable, even for the event that was
            // under way.
            if (!event.snapshotAfter.isEmpty())
                QVERIFY(store.snapshot(event.snapshotAfter));
        }
        // Only for the summary line printed after all eight kills.
        confirmedTotal += confirmed;
    }
    qInfo("8 kills: %lld returned appends, all kept", confirmedTotal);
#endif
}

// Runs with a QCoreApplication and no GUI, which childProgram needs for applicationDirPath.
QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
