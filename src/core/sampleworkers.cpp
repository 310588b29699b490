#include "sampleworkers.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace RecordingReading {

SampleWorkers::SampleWorkers(int threads, char separator, int maxLineLength,
                             const SampleState &initial)
    : m_separator(separator), m_maxLineLength(maxLineLength), m_initial(initial), m_merged(initial)
{
    threads = std::max(threads, 1);
    // The reading thread is one of them: it parses whenever every block is full.
    const int workers = std::max(threads - 1, 1);
    // Two blocks per parsing thread: one parsed, one waiting, while the reading thread fills
    // another.
    m_blocks.resize(size_t(2 * (workers + 1) + 1));
    for (int b = int(m_blocks.size()) - 1; b >= 0; --b)
        m_free.push_back(b);
    m_threads.reserve(size_t(workers));
    try {
        for (int t = 0; t < workers; ++t)
            m_threads.emplace_back([this] { work(); });
    } catch (const std::system_error &) {
        // Out of threads, the system says: the ones there are parse it all. With none the read
        // fails, after the ones started are stopped (one left running would end the program).
        if (m_threads.empty())
            throw;
    }
}

SampleWorkers::~SampleWorkers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_queued.clear();
    }
    m_workAvailable.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void SampleWorkers::setTargets(const Targets &targets)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_targets = targets;
}

char *SampleWorkers::buffer(qint64 size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With every block full this thread parses the oldest itself rather than sleep: a thread
    // woken for each block would leave a core idle while the wake-up travels, and on two
    // cores a third busy thread only takes turns with the other two.
    while (m_free.empty()) {
        if (!parseQueued(lock))
            m_blockDone.wait(lock, [this] { return !m_free.empty() || !m_queued.empty(); });
    }
    m_filling = m_free.back();
    m_free.pop_back();
    lock.unlock();
    Block &block = m_blocks[size_t(m_filling)];
    if (block.capacity < size) {
        // The old room goes first, so the two are never held at once.
        block.bytes.reset();
        block.capacity = 0;
        block.bytes.reset(new char[size_t(size)]);
        block.capacity = size;
    }
    return block.bytes.get();
}

void SampleWorkers::submit(qint64 size, int first, int lines)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Block &block = m_blocks[size_t(m_filling)];
        block.size = size;
        block.first = first;
        block.lines = lines;
        m_queued.push_back(m_filling);
        m_filling = -1;
    }
    m_workAvailable.notify_one();
}

void SampleWorkers::drain()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_queued.empty() || m_busy > 0) {
        if (!parseQueued(lock))
            m_blockDone.wait(lock, [this] { return m_queued.empty() && m_busy == 0; });
    }
}

bool SampleWorkers::parseQueued(std::unique_lock<std::mutex> &lock)
{
    if (m_queued.empty())
        return false;
    const int index = m_queued.front();
    m_queued.pop_front();
    ++m_busy;
    lock.unlock();
    parse(m_blocks[size_t(index)]);
    lock.lock();
    --m_busy;
    m_free.push_back(index);
    m_blockDone.notify_all();
    return true;
}

void SampleWorkers::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [this] { return m_stop || !m_queued.empty(); });
        if (!parseQueued(lock))
            return;
    }
}

double *SampleWorkers::wide(int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_targets.wide[channel])
        m_targets.wide[channel] = m_targets.wideValues->wide(channel);
    return m_targets.wide[channel];
}

void SampleWorkers::parse(Block &block)
{
    SampleState state = m_initial;
    Targets targets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        targets = m_targets;
    }
    std::copy(targets.codes, targets.codes + 4, state.codes);
    std::copy(targets.wide, targets.wide + 4, state.wide);
    state.wideValues = this;
    const char *const begin = block.bytes.get();
    const char *const end = begin + block.size;
    const int count = block.first + block.lines;
    int i = block.first;
    const char *p = nullptr;
    bool outOfMemory = false;
    try {
        switch (m_separator) {
        case ';':
            p = parseSamples<';'>(begin, end, &i, count, m_maxLineLength, &state);
            break;
        case '\t':
            p = parseSamples<'\t'>(begin, end, &i, count, m_maxLineLength, &state);
            break;
        default:
            p = parseSamples<','>(begin, end, &i, count, m_maxLineLength, &state);
        }
        if (p) {
            block.values.resize(size_t(i - block.first));
            for (int k = 0; k < 4; ++k) {
                decodeSamples(state, k, block.first, i, block.values.data(), &state.ymax[k]);
                if (targets.pyramids)
                    targets.pyramids[k].take(block.values.data(), block.first, i);
                if (targets.statistics)
                    targets.statistics[k].summarize(block.values.data(), block.first, i);
            }
        }
    } catch (const std::bad_alloc &) {
        // A field with a decimal comma, the values of a block and the first value without a
        // code in a channel take memory.
        outOfMemory = true;
    }

    std::lock_guard<std::mutex> lock(m_mutex);
    if (outOfMemory) {
        m_outOfMemory = true;
        return;
    }
    if (!p) {
        if (m_firstTooLong < 0 || i < m_firstTooLong)
            m_firstTooLong = i;
        return;
    }
    for (int k = 0; k < 4; ++k) {
        if (state.ymax[k] > m_merged.ymax[k])
            m_merged.ymax[k] = state.ymax[k];
    }
    m_merged.anyNumber = m_merged.anyNumber || state.anyNumber;
    m_merged.unreadable += state.unreadable;
    if (state.firstUnreadable >= 0 &&
        (m_merged.firstUnreadable < 0 || state.firstUnreadable < m_merged.firstUnreadable))
        m_merged.firstUnreadable = state.firstUnreadable;
}

} // namespace RecordingReading
