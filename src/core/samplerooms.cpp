/*
 * Keeps four channels' samples as codes while lines are parsed, with doubles beside them for a
 * channel that needs them, and turns each channel into a finished column. setScales() comes before
 * point() and take(), which read its tables. point() copies raw array addresses into the parser's
 * state, so a state filled before a grow() has to be filled again.
 */
#include "samplerooms.h"

#include "csvfields.h"
#include "largearrays.h"
#include "samplecodes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace RecordingReading {

void SampleRooms::setScales(const int decimals[4], const double fullScale[4])
{
    // One block of 2 MB for the four tables: one huge page rather than 512 small ones, each a
    // fault of its own, for every recording however short.
    constexpr int Size = SampleColumn::Codes::TableSize;
    auto *values = static_cast<double *>(LargeArrays::allocate(4 * Size * sizeof(double)));
    if (!values)
        throw std::bad_alloc();
    // Owned from here on: if making the shared_ptr itself throws, it still runs the deleter.
    const std::shared_ptr<const double> block(
        values, [](const double *p) { std::free(const_cast<double *>(p)); });
    for (int k = 0; k < 4; ++k) {
        m_decimals[k] = decimals[k];
        SampleCodes::fillTable(decimals[k], fullScale[k], values + k * Size);
        // Shares ownership of the whole block while pointing at its own quarter, so the block
        // lives until the last channel's table is gone.
        m_tables[k] = std::shared_ptr<const double>(block, values + k * Size);
    }
}

void SampleRooms::grow(int capacity)
{
    for (int k = 0; k < 4; ++k) {
        m_codes[k].grow(capacity);
        LargeArrays::adviseHugePages(m_codes[k].data(), qint64(capacity) * qint64(sizeof(qint16)));
        if (m_hasWide[k]) {
            m_wide[k].grow(capacity);
            LargeArrays::adviseHugePages(m_wide[k].data(),
                                         qint64(capacity) * qint64(sizeof(double)));
        }
    }
    // Reached only when every array has grown; after a throw the old capacity still stands.
    m_capacity = std::max(m_capacity, capacity);
}

void SampleRooms::point(SampleState *state)
{
    for (int k = 0; k < 4; ++k) {
        state->codes[k] = m_codes[k].data();
        state->wide[k] = m_hasWide[k] ? m_wide[k].data() : nullptr;
        state->decimals[k] = m_decimals[k];
        // The table's first entry belongs to the code Wide. Shifted by it, the pointer takes a
        // code as index directly, negative ones included: code Wide + 5 finds entry 5.
        state->table[k] = m_tables[k].get() - SampleCodes::Wide;
    }
    state->wideValues = this;
}

double *SampleRooms::wide(int channel)
{
    if (!m_hasWide[channel]) {
        // Pages are taken only where a value is written, until the channel is handed over.
        m_wide[channel].grow(m_capacity);
        LargeArrays::adviseHugePages(m_wide[channel].data(),
                                     qint64(m_capacity) * qint64(sizeof(double)));
        // Set after the growth, so a failed allocation leaves the channel without a wide room.
        m_hasWide[channel] = true;
    }
    return m_wide[channel].data();
}

SampleColumn SampleRooms::take(int channel, int count)
{
    if (!m_hasWide[channel])
        return SampleColumn(m_codes[channel].take(count), m_tables[channel]);
    // Every sample gets its double, from its code where it has one.
    const qint16 *codes = m_codes[channel].data();
    double *values = m_wide[channel].data();
    const double *table = m_tables[channel].get() - SampleCodes::Wide;
    // Samples coded Wide are passed over, as storeWide() has already put their doubles here.
    for (int i = 0; i < count; ++i) {
        if (codes[i] != SampleCodes::Wide)
            values[i] = table[codes[i]];
    }
    m_codes[channel].take(0);
    m_hasWide[channel] = false;
    return SampleColumn(m_wide[channel].take(count));
}

void findDecimals(const char *begin, const char *end, char separator, int decimals[4])
{
    constexpr int Lines = 256;
    const char point = separator == ';' ? ',' : '.';
    std::fill(decimals, decimals + 4, 0);
    const char *p = begin;
    for (int line = 0; line < Lines && p != end; ++line) {
        // Steps over the index field; the channels' fields follow it.
        p = fieldEnd(p, end, separator);
        for (int k = 0; k < 4 && p != end && *p == separator; ++k) {
            const char *field = p + 1;
            NumberParse::Decimal decimal;
            if (NumberParse::scanPlainDecimal(skipSpace(field, end, separator), end, &decimal,
                                              point))
                decimals[k] = std::max(decimals[k], SampleCodes::decimalsOf(decimal));
            p = fieldEnd(field, end, separator);
        }
        const void *lf = std::memchr(p, '\n', size_t(end - p));
        p = lf ? static_cast<const char *>(lf) + 1 : end;
    }
}

} // namespace RecordingReading
