/*
 * Asks Linux to back an array's memory with huge pages; elsewhere it does nothing.
 */
#include "samplelines.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace RecordingReading {

void adviseHugePages(const void *data, qint64 bytes)
{
#ifdef Q_OS_LINUX
    const auto pageSize = quintptr(sysconf(_SC_PAGESIZE));
    // Start rounds up, end down: with 4096-byte pages, 5000 to 13000 becomes 8192 to 12288.
    const quintptr begin = (quintptr(data) + pageSize - 1) & ~(pageSize - 1);
    const quintptr end = (quintptr(data) + quintptr(bytes)) & ~(pageSize - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data)
    Q_UNUSED(bytes)
#endif
}

} // namespace RecordingReading
