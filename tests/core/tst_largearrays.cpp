/*
 * Checks vectors that use the large-array allocator at sizes around a 2 MiB huge page. The data
 * rows pair a byte count with whether the storage must start on a 2 MiB boundary, and the test
 * fills, checks and doubles such a vector. A separate test asks for sizes no memory can hold.
 */
#include "largearrays.h"

#include <QTest>

#include <cstdint>
#include <new>
#include <numeric>
#include <vector>

class TestLargeArrays : public QObject
{
    Q_OBJECT

private slots:
    void vectorsOfAnySize_data();
    void vectorsOfAnySize();
    void tooMuchIsRefused();
};

void TestLargeArrays::vectorsOfAnySize_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("onHugePage");

    const qint64 huge = qint64(2) << 20;
    QTest::newRow("one value") << qint64(8) << false;
    QTest::newRow("just below a huge page") << huge - 8 << false;
    QTest::newRow("one huge page") << huge << true;
    QTest::newRow("a little more than one") << huge + 8 << true;
    QTest::newRow("some huge pages") << 5 * huge + 4096 << true;
}

void TestLargeArrays::vectorsOfAnySize()
{
    QFETCH(qint64, bytes);
    QFETCH(bool, onHugePage);

    std::vector<double, LargeArrayAllocator<double>> values(size_t(bytes) / sizeof(double));
    std::iota(values.begin(), values.end(), 0.0);
    // Checked before the resize below, which may move the values to another address.
    if (onHugePage)
        QCOMPARE(reinterpret_cast<std::uintptr_t>(values.data()) % (std::uintptr_t(2) << 20),
                 std::uintptr_t(0));
    QCOMPARE(values.back(), double(values.size() - 1));
    // Growing moves what was written.
    values.resize(values.size() * 2, -1.0);
    QCOMPARE(values[values.size() / 2 - 1], double(values.size() / 2 - 1));
    QCOMPARE(values.back(), -1.0);
}

void TestLargeArrays::tooMuchIsRefused()
{
    LargeArrayAllocator<double> allocator;
    QVERIFY_EXCEPTION_THROWN(allocator.allocate(std::size_t(-1) / 4), std::bad_alloc);
    // Adding more than 100 bytes to this size, as rounding up would, wraps to a small number. The
    // plain function reports failure with null, the allocator above with an exception.
    QCOMPARE(LargeArrays::allocate(std::size_t(-1) - 100), nullptr);
}

QTEST_GUILESS_MAIN(TestLargeArrays)
#include "tst_largearrays.moc"
