#include "usablecores.h"

#include <QtTest>

#include <sched.h>

// Work is split over the cores a scheduler grants the process, not over all the machine has.
class TestUsableCores : public QObject
{
    Q_OBJECT

private slots:
    void followsTheAffinity();
};

void TestUsableCores::followsTheAffinity()
{
    cpu_set_t all;
    CPU_ZERO(&all);
    QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
    QCOMPARE(UsableCores::count(), CPU_COUNT(&all));

    // As under taskset -c or a Slurm task bound to one core.
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    const int bound = UsableCores::count();
    QCOMPARE(sched_setaffinity(0, sizeof all, &all), 0);
    QCOMPARE(bound, 1);
}

QTEST_GUILESS_MAIN(TestUsableCores)
#include "tst_usablecores.moc"
