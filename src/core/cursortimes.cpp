/*
 * Keeps each cursor's unrounded key together with the sample derived from it. Whatever changes a
 * key or the scale derives the sample again through sampleAt(), so the two stay in step.
 */
#include "cursortimes.h"

#include <algorithm>

void CursorTimes::setScale(double msPerKey, long lastSample)
{
    m_msPerKey = msPerKey > 0 ? msPerKey : 1;
    m_lastSample = std::max(lastSample, 0L);
    // Derived from the kept key, so clamping loses nothing: key 900.7 reads sample 500 while that
    // is the last, and 900 once the recording is longer.
    for (Cursor &cursor : m_cursors)
        cursor.sample = sampleAt(cursor.key);
}

void CursorTimes::append(double key)
{
    m_cursors.append({key, sampleAt(key)});
}

bool CursorTimes::move(int index, double key)
{
    if (index < 0 || index >= m_cursors.size())
        return false;
    m_cursors[index] = {key, sampleAt(key)};
    return true;
}

void CursorTimes::remove(int index)
{
    if (index >= 0 && index < m_cursors.size())
        m_cursors.remove(index);
}

QVector<double> CursorTimes::timesMs() const
{
    QVector<double> times;
    times.reserve(m_cursors.size());
    // Uses the key, not the sample: key 2.5 at 4 ms gives 10 ms.
    for (const Cursor &cursor : m_cursors)
        times.append(cursor.key * m_msPerKey);
    return times;
}

long CursorTimes::lastSample(int fromEnd) const
{
    const int index = m_cursors.size() - 1 - fromEnd;
    return index >= 0 && fromEnd >= 0 ? m_cursors.at(index).sample : -1;
}

long CursorTimes::sampleAt(double key) const
{
    // Clamp in floating point first: a press far outside would overflow a long (and NaN lands
    // on the first sample).
    if (key >= double(m_lastSample))
        return m_lastSample;
    if (key > 0)
        return long(key);
    return 0;
}
