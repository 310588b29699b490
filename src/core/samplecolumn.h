#ifndef SAMPLECOLUMN_H
#define SAMPLECOLUMN_H

#include <QVector>
#include <QtGlobal>

#include <initializer_list>
#include <iterator>
#include <memory>

// One channel's values in percent of full scale, sample i at index i.
//
// The device writes every value of a channel with the same few decimals, so most recordings
// hold small decimal numbers: "123.45" is the code 12345 at two decimals. Such a channel keeps
// 2 bytes a sample and turns a code into its value through a table of every code's value,
// computed exactly as the reader computes a value from its text, so a value reads back bit for
// bit the same. Memory, not arithmetic, is what a recording of millions of samples waits for
// (a quarter of the pages to fault in). Any other channel keeps its doubles.
//
// Copies share their data, as QVector's do.
class SampleColumn
{
public:
    // Codes run from -Codes::Largest to Codes::Largest; Codes::Wide marks a value that has none.
    struct Codes
    {
        static constexpr int Largest = 32767;
        static constexpr qint16 Wide = -32768;
        static constexpr int TableSize = 65536;
    };

    SampleColumn() = default;
    // Plain doubles, shared with the vector.
    SampleColumn(const QVector<double> &values) : m_values(values) {}
    SampleColumn(std::initializer_list<double> values) : m_values(values) {}
    // Codes that all have a value in table, which holds the value of code c at c - Codes::Wide
    // (Codes::TableSize values).
    SampleColumn(const QVector<qint16> &codes, std::shared_ptr<const double> table)
        : m_codes(codes), m_table(std::move(table)), m_compact(true)
    {
    }

    int size() const { return m_compact ? m_codes.size() : m_values.size(); }
    bool isEmpty() const { return size() == 0; }
    bool isCompact() const { return m_compact; }

    double at(int i) const
    {
        return m_compact ? m_table.get()[int(m_codes.at(i)) - Codes::Wide] : m_values.at(i);
    }
    double operator[](int i) const { return at(i); }
    double constLast() const { return at(size() - 1); }

    // Samples [first, first + count) as doubles: the column's own when it keeps doubles,
    // otherwise written into scratch, which must have room for count.
    const double *span(int first, int count, double *scratch) const
    {
        if (!m_compact)
            return m_values.constData() + first;
        read(first, count, scratch);
        return scratch;
    }
    // Writes samples [first, first + count) to out.
    void read(int first, int count, double *out) const;
    QVector<double> toVector() const;

    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = double;
        using difference_type = int;
        using pointer = void;
        using reference = double;

        const_iterator(const SampleColumn *column, int i) : m_column(column), m_i(i) {}
        double operator*() const { return m_column->at(m_i); }
        const_iterator &operator++()
        {
            ++m_i;
            return *this;
        }
        int operator-(const const_iterator &other) const { return m_i - other.m_i; }
        bool operator==(const const_iterator &other) const { return m_i == other.m_i; }
        bool operator!=(const const_iterator &other) const { return m_i != other.m_i; }

    private:
        const SampleColumn *m_column;
        int m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // The same values (== per sample, as QVector compares); how they are kept does not matter.
    friend bool operator==(const SampleColumn &a, const SampleColumn &b);
    friend bool operator!=(const SampleColumn &a, const SampleColumn &b) { return !(a == b); }

private:
    QVector<double> m_values;
    QVector<qint16> m_codes;
    std::shared_ptr<const double> m_table;
    bool m_compact = false;
};

#endif
