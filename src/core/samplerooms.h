#ifndef SAMPLEROOMS_H
#define SAMPLEROOMS_H

#include "samplearray.h"
#include "samplecolumn.h"
#include "samplelines.h"

#include <QVector>

#include <memory>

namespace RecordingReading {

// The four channels' rooms while their samples are read: a code per sample and, for a channel
// that meets a value without a code, a double per sample as well, made when the first such value
// comes. Handed over as SampleColumns: codes where every value had one, doubles otherwise.
class SampleRooms final : public WideValues
{
public:
    SampleRooms() = default;
    SampleRooms(const SampleRooms &) = delete;
    SampleRooms &operator=(const SampleRooms &) = delete;

    // The decimals each channel's codes count in, and the full scales their values are scaled to.
    void setScales(const int decimals[4], const double fullScale[4]);
    // Room for `capacity` samples per channel; throws std::bad_alloc, keeping what was written.
    void grow(int capacity);
    int capacity() const { return m_capacity; }
    // The rooms, decimals and tables, as the sample lines are parsed into them.
    void point(SampleState *state);
    double *wide(int channel) override;
    // The first count samples of a channel; its rooms are empty afterwards. Throws
    // std::bad_alloc.
    SampleColumn take(int channel, int count);

private:
    SampleArray<qint16> m_codes[4];
    SampleArray<double> m_wide[4];
    bool m_hasWide[4] = {};
    int m_decimals[4] = {};
    std::shared_ptr<const double> m_tables[4];
    int m_capacity = 0;
};

// The decimals the first sample lines in [begin, end) show per channel: the most any of their
// plain numbers has, 0 for a channel without one.
void findDecimals(const char *begin, const char *end, char separator, int decimals[4]);

} // namespace RecordingReading

#endif
