/*
 * Maps history kinds and outcomes to the names kept in the store and to the text the user reads,
 * and stamps new history events with who, where and when. Each lookup scans a small table in
 * order; a name or value the table lacks falls back to note or pending instead of failing.
 * NewHistoryEvent reads the operator and host names once per process and puts them on every event
 * it makes.
 */
#include "history/HistoryEvent.h"

#include "base/Resources.h"

#include <QSysInfo>
#include <QtGlobal>

#include <array>
#include <iterator>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
// after windows.h, which it needs
#define SECURITY_WIN32
#include <security.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

// Read both ways, by KindName and KindFromName, so a name must stay unique in this table.
const std::array<std::pair<HistoryKind, const char *>, 11> KindNames{{
    {HistoryKind::Connect, "connect"},
    {HistoryKind::Write, "write"},
    {HistoryKind::Download, "download"},
    {HistoryKind::Restore, "restore"},
    {HistoryKind::Restart, "restart"},
    {HistoryKind::Calibration, "calibration"},
    {HistoryKind::Location, "location"},
    {HistoryKind::Session, "session"},
    {HistoryKind::Point, "point"},
    {HistoryKind::Interval, "interval"},
    {HistoryKind::Note, "note"},
}};

// Name kept in the store, and the number of the text the user reads.
struct OutcomeRow
{
    HistoryOutcome outcome;
    const char *name;
    int text;
};
// The third value of each row is a resource string number handed to LoadResString.
const std::array<OutcomeRow, 5> Outcomes{{
    {HistoryOutcome::Pending, "pending", 5200},
    {HistoryOutcome::Confirmed, "confirmed", 5201},
    {HistoryOutcome::Refused, "refused", 5202},
    {HistoryOutcome::NoAnswer, "no answer", 5203},
    {HistoryOutcome::LineLost, "line lost", 5204},
}};

} // namespace

QString KindName(HistoryKind kind)
{
    for (const auto &[k, name] : KindNames) {
        if (k == kind)
            return QString::fromLatin1(name);
    }
    // A kind missing from the table is written as "note", which reads back as Note.
    return QStringLiteral("note");
}

HistoryKind KindFromName(const QString &name)
{
    for (const auto &[kind, text] : KindNames) {
        if (name == QLatin1String(text))
            return kind;
    }
    // Matching is exact and case-sensitive; an empty or unknown name reads as Note.
    return HistoryKind::Note;
}

QString OutcomeName(HistoryOutcome outcome)
{
    for (const OutcomeRow &row : Outcomes) {
        if (row.outcome == outcome)
            return QString::fromLatin1(row.name);
    }
    return QStringLiteral("pending");
}

HistoryOutcome OutcomeFromName(const QString &name)
{
    for (const OutcomeRow &row : Outcomes) {
        if (name == QLatin1String(row.name))
            return row.outcome;
    }
    return HistoryOutcome::Pending;
}

QString OutcomeText(HistoryOutcome outcome)
{
    for (const OutcomeRow &row : Outcomes) {
        if (row.outcome == outcome)
            return LoadResString(row.text);
    }
    return LoadResString(5200);
}

OperatorNames CurrentOperator()
{
    OperatorNames names;
#ifdef Q_OS_WIN
    wchar_t buffer[512];
    ULONG size = ULONG(std::size(buffer));
    // On success size holds the characters written without the final NUL, so it is taken whole.
    if (GetUserNameExW(NameDisplay, buffer, &size))
        names.fullName = QString::fromWCharArray(buffer, int(size));
    // The count is set again because GetUserNameW reports a length that includes the final NUL.
    DWORD loginSize = DWORD(std::size(buffer));
    if (GetUserNameW(buffer, &loginSize) && loginSize > 0)
        names.login = QString::fromWCharArray(buffer, int(loginSize) - 1); // less the final NUL
#else
    if (const passwd *user = ::getpwuid(::geteuid())) {
        names.login = QString::fromLocal8Bit(user->pw_name);
        // The GECOS field: the full name, then office, telephones, separated by commas.
        if (user->pw_gecos)
            names.fullName = QString::fromLocal8Bit(user->pw_gecos).section(QLatin1Char(','), 0, 0);
    }
#endif
    // When the system gives no login, USER is tried, then USERNAME, then empty.
    if (names.login.isEmpty())
        names.login = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    names.fullName = names.fullName.trimmed();
    // A full name that only repeats the login is dropped, so fullName is either distinct or empty.
    if (names.fullName == names.login)
        names.fullName.clear();
    return names;
}

HistoryEvent NewHistoryEvent(HistoryKind kind, const QString &model, const QString &serial)
{
    // Read once, at the first call; a later change of user or host name is not seen.
    static const OperatorNames user = CurrentOperator();
    static const QString host = QSysInfo::machineHostName();
    const QDateTime now = QDateTime::currentDateTime();
    HistoryEvent event;
    event.id = QUuid::createUuid();
    // Time is kept in UTC with the offset apart: 15:02 local at +01:00 becomes 14:02 UTC with
    // 3600.
    event.time = now.toUTC();
    event.utcOffsetSeconds = now.offsetFromUtc();
    event.operatorLogin = user.login;
    event.operatorName = user.fullName;
    event.host = host;
    event.programVersion = QStringLiteral(TARVIK_VERSION);
    event.model = model;
    event.serial = serial;
    event.kind = kind;
    return event;
}
