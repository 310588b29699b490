#ifndef LARGEARRAYS_H
#define LARGEARRAYS_H

#include <QtGlobal>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>

// Memory for the arrays a recording is read into, which run to megabytes and are written from
// end to end at once. On 4 KiB pages every 4 KiB costs a page fault, and in a virtual machine
// a page fault can cost more than filling the page; huge pages take one fault per 2 MiB.
namespace LargeArrays {

// Asks for huge pages under the whole pages of [data, data + bytes).
void adviseHugePages(const void *data, qint64 bytes);

// Room for bytes; from 2 MiB on it starts on a huge-page boundary, is rounded up to whole huge
// pages and gets the advice. nullptr when the memory is not there. Give it back with std::free.
void *allocate(std::size_t bytes);

} // namespace LargeArrays

// An allocator for std::vector with LargeArrays' memory.
template <typename T> struct LargeArrayAllocator
{
    using value_type = T;

    LargeArrayAllocator() = default;
    template <typename U> LargeArrayAllocator(const LargeArrayAllocator<U> &) {}

    T *allocate(std::size_t count)
    {
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        void *data = LargeArrays::allocate(count * sizeof(T));
        if (!data)
            throw std::bad_alloc();
        return static_cast<T *>(data);
    }
    void deallocate(T *data, std::size_t) { std::free(data); }

    // Elements made without a value are left as the memory is: every one is written before it
    // is read, and filling megabytes first would touch each fresh page once more.
    template <typename U> void construct(U *p) { ::new (static_cast<void *>(p)) U; }
    template <typename U, typename... Args> void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const LargeArrayAllocator<U> &) const { return true; }
    template <typename U> bool operator!=(const LargeArrayAllocator<U> &) const { return false; }
};

#endif
