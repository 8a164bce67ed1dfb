#pragma once

// The recent past of the monitored channels, as the trend plots it: one sample per kept sweep (its
// time and a value per channel), only as far back as the chosen span. The buffer holds a fixed
// number of samples, allocated once: sweeps that come closer together than span / capacity are
// not kept, so memory stays the same however long monitoring runs and however fast the module
// answers.

#include <QtGlobal>

#include <vector>

class TrendBuffer
{
public:
    static constexpr int DefaultCapacity = 3600; // one sample a second over an hour

    explicit TrendBuffer(int channels = 0, qint64 spanMs = 60'000, int capacity = DefaultCapacity);

    // Forgets every sample; from now on each sample has this many values.
    void reset(int channels);
    // Keeps only the samples within the new span of the newest one.
    void setSpan(qint64 spanMs);

    // Adds a sample (time in milliseconds since the epoch, one value per channel; NaN for none).
    // Samples older than the span are dropped. False when the sample is not kept: it comes sooner
    // than span / capacity after the last one kept, or has the wrong number of values. A time
    // before the newest sample (the clock was set back) starts the buffer again.
    bool append(qint64 timeMs, const std::vector<double> &values);

    int channels() const { return m_channels; }
    int capacity() const { return m_capacity; }
    qint64 span() const { return m_span; }
    int size() const { return m_count; }
    // Sample i, 0 the oldest.
    qint64 time(int i) const { return m_times[slot(i)]; }
    double value(int i, int channel) const
    {
        return m_values[slot(i) * std::size_t(m_channels) + std::size_t(channel)];
    }
    // Counts every sample kept, to tell whether anything new came since a given moment.
    quint64 generation() const { return m_generation; }

private:
    std::size_t slot(int i) const { return std::size_t((m_first + i) % m_capacity); }
    void dropOlderThan(qint64 timeMs);

    int m_channels;
    qint64 m_span;
    int m_capacity;
    std::vector<qint64> m_times;
    std::vector<double> m_values;
    int m_first = 0;
    int m_count = 0;
    quint64 m_generation = 0;
};
