/*
 * A ring of samples: m_times and m_values are sized once to the capacity, m_first is the slot of
 * the oldest sample and m_count says how many there are, and slot(i) wraps an index around the
 * ring. Each slot holds m_channels values side by side, and every change bumps m_generation so
 * that a reader can tell whether anything new came.
 */
#include "trend/TrendBuffer.h"

#include <algorithm>

// The limits keep the arithmetic defined: channels of at least 0, a span of at least 1 ms, and at
// least 2 slots.
TrendBuffer::TrendBuffer(int channels, qint64 spanMs, int capacity)
    : m_channels(std::max(0, channels)), m_span(std::max<qint64>(1, spanMs)),
      m_capacity(std::max(2, capacity)), m_times(std::size_t(m_capacity))
{
    m_values.resize(std::size_t(m_capacity) * std::size_t(m_channels));
}

void TrendBuffer::reset(int channels)
{
    m_channels = std::max(0, channels);
    // The layout of a slot depends on the channel count, so all the values are laid out again.
    m_values.assign(std::size_t(m_capacity) * std::size_t(m_channels), 0.0);
    m_first = 0;
    m_count = 0;
    ++m_generation;
}

void TrendBuffer::setSpan(qint64 spanMs)
{
    m_span = std::max<qint64>(1, spanMs);
    if (m_count > 0)
        dropOlderThan(time(m_count - 1) - m_span);
    ++m_generation;
}

void TrendBuffer::dropOlderThan(qint64 timeMs)
{
    while (m_count > 0 && m_times[slot(0)] < timeMs) {
        m_first = (m_first + 1) % m_capacity;
        --m_count;
    }
}

bool TrendBuffer::append(qint64 timeMs, const std::vector<double> &values)
{
    if (int(values.size()) != m_channels)
        return false;
    if (m_count > 0) {
        const qint64 newest = time(m_count - 1);
        if (timeMs < newest) {
            m_first = 0;
            m_count = 0;
        } else if (timeMs - newest < m_span / m_capacity) {
            return false;
        }
    }
    dropOlderThan(timeMs - m_span);
    if (m_count == m_capacity) { // only when samples come exactly span / capacity apart
        m_first = (m_first + 1) % m_capacity;
        --m_count;
    }
    const std::size_t at = slot(m_count);
    m_times[at] = timeMs;
    std::copy(values.begin(), values.end(),
              m_values.begin() + std::ptrdiff_t(at * std::size_t(m_channels)));
    ++m_count;
    ++m_generation;
    return true;
}
