#ifndef SAMPLEARRAY_H
#define SAMPLEARRAY_H

#include <QArrayData>
#include <QVector>

#include <new>
#include <utility>

namespace RecordingReading {

// One channel's values (or their codes) while they are read: room for `capacity` of them that the
// parser writes through a plain pointer, handed over as a QVector once complete. Unlike
// QVector::resize it does not clear the room first; every value in it is written by the parser
// anyway, and clearing hundreds of megabytes costs as much as a third of parsing them. Growing
// keeps what was written (for arrays this large the system moves the pages, not the bytes).
template <typename T> class SampleArray
{
public:
    SampleArray() = default;
    SampleArray(const SampleArray &) = delete;
    SampleArray &operator=(const SampleArray &) = delete;
    ~SampleArray()
    {
        if (m_data)
            QTypedArrayData<T>::deallocate(m_data);
    }

    // Throws std::bad_alloc when the memory is not there; what was written stays then.
    void grow(int capacity)
    {
        if (capacity <= 0 || (m_data && int(m_data->alloc) >= capacity))
            return;
        QTypedArrayData<T> *data =
            m_data ? QTypedArrayData<T>::reallocateUnaligned(m_data, size_t(capacity))
                   : QTypedArrayData<T>::allocate(size_t(capacity));
        if (!data)
            throw std::bad_alloc();
        m_data = data;
    }

    T *data() { return m_data ? m_data->begin() : nullptr; }
    int capacity() const { return m_data ? int(m_data->alloc) : 0; }

    // The first `size` values, as a vector that owns them; the array is empty afterwards.
    QVector<T> take(int size)
    {
        if (!m_data || size == 0)
            return QVector<T>();
        if (int(m_data->alloc) > size) {
            // Gives back room reserved for samples that never came.
            if (QTypedArrayData<T> *data =
                    QTypedArrayData<T>::reallocateUnaligned(m_data, size_t(size)))
                m_data = data;
        }
        m_data->size = size;
        QTypedArrayData<T> *data = std::exchange(m_data, nullptr);
        return QVector<T>(QArrayDataPointerRef<T>{data});
    }

private:
    QTypedArrayData<T> *m_data = nullptr;
};

} // namespace RecordingReading

#endif
