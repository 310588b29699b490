#ifndef SAMPLEWORKERS_H
#define SAMPLEWORKERS_H

#include "measurementstatistics.h"
#include "minmaxpyramid.h"
#include "samplelines.h"

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace RecordingReading {

// Parses blocks of whole sample lines on several threads while the reading thread fetches the
// next ones, and parses some itself whenever it is ahead. The reading thread counts a block's lines
// before it hands the block over, so every block knows the index of its first sample and writes its
// values straight into place; each also takes the pyramid blocks and measurement summaries that lie
// wholly in its samples while they are in the cache. Values without a code go to a room per channel
// made when the first comes, for all threads. What the blocks find (maxima, unreadable values) is
// merged in the end; all of it is independent of the order in which the blocks are done.
class SampleWorkers : private WideValues
{
public:
    struct Targets
    {
        qint16 *codes[4] = {};
        double *wide[4] = {};
        // Makes the wide rooms the targets lack; called under the workers' lock.
        WideValues *wideValues = nullptr;
        MinMaxPyramid::Builder *pyramids = nullptr;
        MeasurementStatistics::Builder *statistics = nullptr;
    };

    SampleWorkers(int threads, char separator, int maxLineLength, const SampleState &initial);
    SampleWorkers(const SampleWorkers &) = delete;
    SampleWorkers &operator=(const SampleWorkers &) = delete;
    ~SampleWorkers();

    // Where the values go; changed only while no block is queued (after drain()).
    void setTargets(const Targets &targets);

    // Room for the next block of `size` bytes; waits until a block is done when all are taken.
    char *buffer(qint64 size);
    // Hands over the block just written into buffer(): `lines` whole lines, the first of which
    // is sample `first`.
    void submit(qint64 size, int first, int lines);
    // Waits until every block handed over is done.
    void drain();

    // After drain(): the maxima, number check and unreadable values merged over all blocks.
    const SampleState &merged() const { return m_merged; }
    // After drain(): the first sample whose line was too long, or -1.
    int firstTooLong() const { return m_firstTooLong; }
    // After drain(): whether a block ran out of memory.
    bool outOfMemory() const { return m_outOfMemory; }

private:
    struct Block
    {
        // Not cleared when made: the reading thread writes every byte it hands over.
        std::unique_ptr<char[]> bytes;
        qint64 capacity = 0;
        qint64 size = 0;
        int first = 0;
        int lines = 0;
        // The block's values of one channel at a time, for the pyramids and summaries.
        std::vector<double> values;
    };

    void work();
    // Parses the oldest waiting block in this thread, the lock let go meanwhile; false when
    // none waits.
    bool parseQueued(std::unique_lock<std::mutex> &lock);
    void parse(Block &block);
    double *wide(int channel) override;

    const char m_separator;
    const int m_maxLineLength;
    SampleState m_initial;
    Targets m_targets;

    std::vector<Block> m_blocks;
    std::vector<int> m_free;
    std::deque<int> m_queued;
    int m_filling = -1;
    int m_busy = 0;
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_blockDone;
    std::vector<std::thread> m_threads;

    SampleState m_merged;
    int m_firstTooLong = -1;
    bool m_outOfMemory = false;
};

} // namespace RecordingReading

#endif
