#pragma once

// Where module histories are kept: an append-only log of events and the configurations they refer
// to. A store never throws and never keeps its caller waiting for long; a call that cannot be
// done returns failure (a null id, an empty key, false) and status() says why.

#include "history/HistoryEvent.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// A module the history knows.
struct HistoryModule
{
    QString model;
    QString serial;
    QString location;    // the last tag set; empty: none
    QDateTime firstSeen; // UTC; a location tag set is no sight of the module
    QDateTime lastSeen;  // UTC
    // Writes, whole Downloads and restores (each once, its rows not counted apart) and
    // calibrations the module did not refuse.
    int changes{};
};

// Which of a module's events a timeline shows, newest first.
struct TimelineFilter
{
    std::optional<int> channel;
    std::optional<HistoryKind> kind;
    int limit = -1; // -1: all
};

struct HistoryStatus
{
    bool keeping = false; // events are being stored
    QString why;          // when not: why, for the user
};

class HistoryStore
{
public:
    virtual ~HistoryStore() = default;

    // Stores a new event (its id when it has none); durable when the call returns. The id, or a
    // null id on failure.
    virtual QUuid append(const HistoryEvent &event) = 0;
    // Stores several events at once, all or none (a whole Download's rows); false on failure.
    virtual bool appendAll(const QList<HistoryEvent> &events);
    // The calls between beginBatch() and endBatch() are made durable together at endBatch(): one
    // write through to the disk instead of one each, all of them or none. endBatch() is false when
    // they were not kept. A back end that cannot group them keeps each call on its own.
    virtual void beginBatch() {}
    virtual bool endBatch() { return true; }
    // Sets the outcome of a pending event, the one change an event allows. False when the event
    // is unknown or no longer pending, or the store cannot be written.
    virtual bool complete(const QUuid &id, HistoryOutcome outcome, const QString &detail) = 0;
    // Stores a configuration once however often it is put (text, UTF-8); its key, empty on
    // failure.
    virtual QString putSnapshot(const QString &content) = 0;
    virtual std::optional<QString> snapshot(const QString &key) = 0;

    // Every module, the last seen first.
    virtual QList<HistoryModule> modules() = 0;
    virtual QList<HistoryEvent> timeline(const QString &model, const QString &serial,
                                         const TimelineFilter &filter = {}) = 0;
    // Tags the module with where it is installed, as an event of its own so earlier tags stay.
    virtual bool setLocation(const QString &model, const QString &serial, const QString &location);

    virtual HistoryStatus status() const = 0;
    // What the user should be told once: that history stopped being kept and why, or that a
    // damaged file was set aside. Empty when nothing new happened since the last call.
    QString takeNotice();

protected:
    // Back ends call this when the status changes or something must be told.
    void notify(const QString &notice);
    // Writing works again: the next failure is told even when it is the same as the last.
    void recovered() { m_lastNotice.clear(); }

private:
    QString m_notice;
    QString m_lastNotice;
};

// The key of a snapshot: the SHA-256 of its UTF-8 text, in lower-case hex.
QString SnapshotKey(const QString &content);
