#ifndef FUZZBUDGET_H
#define FUZZBUDGET_H

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

// What one input may cost: a fuzz target stops on an input that takes longer or makes the
// process's peak memory larger. The bounds are those of a sanitizer build on a loaded machine;
// a plain build stays far below them.
class FuzzBudget
{
public:
    FuzzBudget(const char *target, qint64 milliseconds, long megabytes)
        : m_target(target), m_milliseconds(milliseconds), m_megabytes(megabytes)
    {
        m_timer.start();
    }
    ~FuzzBudget()
    {
        const qint64 elapsed = m_timer.elapsed();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const long peak = usage.ru_maxrss / 1024;
        if (elapsed > m_milliseconds || peak > m_megabytes) {
            std::fprintf(stderr, "%s: over budget: %lld ms (of %lld), peak %ld MB (of %ld)\n",
                         m_target, elapsed, m_milliseconds, peak, m_megabytes);
            std::abort();
        }
    }
    FuzzBudget(const FuzzBudget &) = delete;
    FuzzBudget &operator=(const FuzzBudget &) = delete;

private:
    const char *m_target;
    qint64 m_milliseconds;
    long m_megabytes;
    QElapsedTimer m_timer;
};

#endif // FUZZBUDGET_H
