#pragma once

// One entry of a module's history: who did what to which module, when, from which PC and program,
// and how the module answered. Events are kept for ever and never changed, except that an event
// stored before its outcome was known (a write's intent, stored before the first byte goes to the
// module) gets its outcome once.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// What happened. The text names (KindName) are what the store keeps: never change one.
enum class HistoryKind
{
    Connect,     // the configuration found at a connect (snapshot)
    Write,       // one setting written, old and new value
    Download,    // a whole configuration written (snapshots before and after)
    Restore,     // a saved configuration written back (snapshots before and after)
    Restart,     // the module told to restart
    Calibration, // zero, span or compensation changed
    Location,    // the module's location tag set (old and new tag)
    Session,     // a calibration session: who, against which reference (its record in detail)
    Point,       // a point of a calibration session (its record in detail; parent: the session)
    Interval,    // the module's calibration interval set (old and new, in months)
    Note,        // free text, and kinds this version does not know yet
};

// How the module answered. Pending until the outcome is known; a pending event that stays so (the
// program ended in between) reads as "outcome unknown".
enum class HistoryOutcome
{
    Pending,
    Confirmed,
    Refused, // the module's answer in the detail
    NoAnswer,
    LineLost,
};

QString KindName(HistoryKind kind);
// Unknown names (a later version's kinds) read as Note.
HistoryKind KindFromName(const QString &name);
QString OutcomeName(HistoryOutcome outcome);
// Unknown names read as Pending (outcome unknown).
HistoryOutcome OutcomeFromName(const QString &name);
// The outcome as the user reads it, in the user interface's language.
QString OutcomeText(HistoryOutcome outcome);

struct HistoryEvent
{
    QUuid id;
    QDateTime time;         // UTC, millisecond precision
    int utcOffsetSeconds{}; // of the PC's local time at that moment
    QString operatorLogin;  // the operating system's user name
    QString operatorName;   // the user's full name where the system has one, else empty
    QString host;
    QString programVersion;
    QString model;
    QString serial;
    HistoryKind kind = HistoryKind::Note;
    std::optional<int> channel;
    QString setting; // empty: none
    std::optional<QString> oldValue;
    QString oldKnown; // when and how the program came to know the old value ("read 2026-…Z")
    std::optional<QString> newValue;
    HistoryOutcome outcome = HistoryOutcome::Pending;
    QString detail;         // the module's answer when refused, or any other word on the outcome
    QString snapshotBefore; // snapshot keys; empty: none
    QString snapshotAfter;
    QUuid parent; // the whole Download or restore this write was part of; null: none

    bool operator==(const HistoryEvent &) const = default;
};

// A new event of this moment, this PC, this user and this program, with an id of its own.
HistoryEvent NewHistoryEvent(HistoryKind kind, const QString &model, const QString &serial);

// The user running the program: the login name, and the full name where the system keeps one
// (empty when it does not, or when it is the login name again).
struct OperatorNames
{
    QString login;
    QString fullName;
};
OperatorNames CurrentOperator();
