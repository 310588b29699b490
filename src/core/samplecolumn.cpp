/*
 * Hands out a column's samples as doubles and compares columns, whichever of the two storage forms
 * each one uses.
 */
#include "samplecolumn.h"

#include <algorithm>

void SampleColumn::read(int first, int count, double *out) const
{
    if (!m_compact) {
        std::copy(m_values.constData() + first, m_values.constData() + first + count, out);
        return;
    }
    // Shifted so that a code is its own index: code -1 reads the table's entry 32767.
    const double *table = m_table.get() - Codes::Wide;
    const qint16 *codes = m_codes.constData() + first;
    for (int i = 0; i < count; ++i)
        out[i] = table[codes[i]];
}

QVector<double> SampleColumn::toVector() const
{
    if (!m_compact)
        return m_values;
    QVector<double> values(m_codes.size());
    read(0, m_codes.size(), values.data());
    return values;
}

bool operator==(const SampleColumn &a, const SampleColumn &b)
{
    if (a.size() != b.size())
        return false;
    if (!a.m_compact && !b.m_compact)
        return a.m_values == b.m_values;
    for (int i = 0; i < a.size(); ++i) {
        // NaN equals nothing, itself included, so a gap at the same index in both columns makes
        // them differ here.
        if (!(a.at(i) == b.at(i)))
            return false;
    }
    return true;
}
