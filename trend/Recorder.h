#pragma once

// A recording of the monitored values: a new CSV file with a header naming the module and each
// channel, then one row per completed sweep with the time and each channel's value as the panel
// shows it. Rows go to the disk through a RowWriter, so the monitoring loop never waits for it.
//
//   Model,VQ7_UT5,,...
//   Serial number,A1234567,,...
//   Type,K(CA),-5 to 5V,...
//   Time,Ch1 (degC),Ch2 (V),...
//   2024-05-03 14:22:05.123,23.456,1.250,...

#include "trend/RowWriter.h"
#include "trend/ShownValues.h"

#include <QDateTime>
#include <QString>

#include <memory>

class Recorder
{
public:
    Recorder();
    ~Recorder();

    enum class Stop
    {
        None,          // still recording, or stopped by the user or by the end of monitoring
        WriteFailed,   // the medium refused a row: failure() tells why
        FellBehind,    // rows waited too long for a slow medium
        LayoutChanged, // a channel's type or unit changed: the header no longer fits
    };

    // Makes the new file for the channels of the kind; false with the reason in `error`. The
    // header is written with the first row, so that both come from the same sweep.
    bool start(const QString &path, int kind, const QString &model, const QString &serial,
               QString &error);

    // After a completed sweep: one row with the time given. False when the recording has stopped
    // on its own (stopReason() and failure() tell why); nothing more is written then.
    bool sweep(const QDateTime &time);

    // Ends the recording; the rows handed over are written first.
    void stop();

    bool recording() const { return m_writer != nullptr && m_reason == Stop::None; }
    QString path() const { return m_path; }
    // Rows in the file (the header not counted). While recording, rows still on their way are
    // not counted yet.
    qint64 rows() const;
    Stop stopReason() const { return m_reason; }
    QString failure() const { return m_failure; }
    // The channel whose type or unit changed (Stop::LayoutChanged).
    QString changedChannel() const { return m_changed; }

private:
    bool checkWriter();
    QByteArray header() const;

    std::unique_ptr<RowWriter> m_writer;
    QString m_path;
    int m_kind = 0;
    QString m_model, m_serial;
    QList<ShownChannel> m_channels; // as the header names them; empty until the first row
    QStringList m_fields;           // reused for every row
    qint64 m_rowsDone = 0;
    Stop m_reason = Stop::None;
    QString m_failure;
    QString m_changed;
};
