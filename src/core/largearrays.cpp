/*
 * Places large blocks on huge-page boundaries and leaves small ones to malloc.
 */
#include "largearrays.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace LargeArrays {

namespace {
constexpr std::size_t HugePage = std::size_t(2) << 20;
}

void adviseHugePages(const void *data, qint64 bytes)
{
#ifdef Q_OS_LINUX
    const auto pageSize = quintptr(sysconf(_SC_PAGESIZE));
    // Rounds inwards to whole pages: with 4096-byte pages, 10000 bytes at 5000 give 8192 to 12288.
    const quintptr begin = (quintptr(data) + pageSize - 1) & ~(pageSize - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(pageSize - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(bytes)
#endif
}

void *allocate(std::size_t bytes)
{
    // One byte for an empty request, so nullptr means failure only.
    if (bytes < HugePage)
        return std::malloc(bytes ? bytes : 1);
    if (bytes > std::size_t(-1) - HugePage)
        return nullptr;
    // aligned_alloc wants a multiple of the alignment; 3 MiB becomes 4.
    const std::size_t rounded = (bytes + HugePage - 1) & ~(HugePage - 1);
    void *data = std::aligned_alloc(HugePage, rounded);
    if (data)
        adviseHugePages(data, qint64(rounded));
    return data;
}

} // namespace LargeArrays
