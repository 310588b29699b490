#ifndef SAMPLEARRAY_H
#define SAMPLEARRAY_H

#include <QArrayData>
#include <QVector>

#include <new>
#include <utility>

namespace RecordingReading {

// One channel's values while they are read: room for `capacity` doubles that the parser writes
// through a plain pointer, handed over as a QVector once complete. Unlike QVector::resize it
// does not clear the room first; every value in it is written by the parser anyway, and
// clearing hundreds of megabytes costs as much as a third of parsing them. Growing keeps what
// was written (for arrays this large the system moves the pages, not the bytes).
class SampleArray
{
public:
    SampleArray() = default;
    SampleArray(const SampleArray &) = delete;
    SampleArray &operator=(const SampleArray &) = delete;
    ~SampleArray()
    {
        if (m_data)
            QTypedArrayData<double>::deallocate(m_data);
    }

    // Throws std::bad_alloc when the memory is not there; what was written stays then.
    void grow(int capacity)
    {
        if (capacity <= 0 || (m_data && int(m_data->alloc) >= capacity))
            return;
        QTypedArrayData<double> *data =
            m_data ? QTypedArrayData<double>::reallocateUnaligned(m_data, size_t(capacity))
                   : QTypedArrayData<double>::allocate(size_t(capacity));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
    }

    double *data() { return m_data ? m_data->begin() : nullptr; }
    int capacity() const { return m_data ? int(m_data->alloc) : 0; }

    // The first `size` values, as a vector that owns them; the array is empty afterwards.
    QVector<double> take(int size)
    {
        if (!m_data || size == 0)
            return QVector<double>();
        if (int(m_data->alloc) > size) {
            // Gives back room reserved for samples that never came.
            if (QTypedArrayData<double> *data =
                    QTypedArrayData<double>::reallocateUnaligned(m_data, size_t(size)))
                m_data = data;
        }
        m_data->size = size;
        QTypedArrayData<double> *data = std::exchange(m_data, nullptr);
        return QVector<double>(QArrayDataPointerRef<double>{data});
    }

private:
    QTypedArrayData<double> *m_data = nullptr;
};

} // namespace RecordingReading

#endif
