/*
 * Turns two cursor positions and four channels' statistics into finished cell texts. measure()
 * puts the cursors in order, writes the time row, then handles each channel in turn: it scales
 * percentages to the channel's unit, collects the row's values, picks one decimal count for the
 * whole row and only then formats. The other functions are stateless helpers, and number() does
 * the rounding both for the cells and for the comparison that picks the decimals, so the two
 * cannot disagree.
 */
#include "measurementtable.h"

#include "measurementstatistics.h"
#include "readoutformat.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace {

constexpr int ReadoutDecimals = 1;
constexpr int MostExtraDecimals = 6;

// The frequency of one period dt, with four significant digits.
QString frequencyText(double hertz)
{
    // Needs hertz above 0, as the logarithm has no finite value otherwise. 50 Hz gives floor(1.69)
    // = 1 and so 2 decimals, "50.00"; 0.5 Hz gives floor(-0.3) = -1 and so 4, "0.5000". From 1000
    // Hz on no decimals are left.
    const int decimals = std::max(0, 3 - int(std::floor(std::log10(hertz))));
    return MeasurementTable::number(hertz, decimals) + QStringLiteral(" Hz");
}

} // namespace

QStringList MeasurementTable::rowTitles()
{
    return {QStringLiteral("time"), QStringLiteral("P1"), QStringLiteral("P2"),
            QStringLiteral("P3"), QStringLiteral("P4")};
}

QStringList MeasurementTable::columnTitles()
{
    return {QStringLiteral("A"),   QStringLiteral("B"),   QStringLiteral("Δ (B − A)"),
            QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("mean")};
}

QString MeasurementTable::timeText(qint64 key, int tb)
{
    const double mX = double(key);
    switch (tb) {
    case 1:
        return number(mX, 0) + QStringLiteral(" ms");
    case 10:
        // One sample is 0.01 s here, so two decimals show each step exactly: key 123 reads "1.23
        // s".
        return number(mX / 100, 2) + QStringLiteral(" s");
    case 100:
        return number(mX / 10, 1) + QStringLiteral(" s");
    case 1000:
        return number(mX, 0) + QStringLiteral(" s");
    case 10000:
        return number(10 * mX, 0) + QStringLiteral(" s");
    default:
        // The product is formed in double, so a large key cannot overflow an integer.
        return number(mX * tb, 0) + QStringLiteral(" ms");
    }
}

double MeasurementTable::channelValue(const Channel &channel, int sample)
{
    // A channel without statistics gives NaN just like a missing sample, and NaN passes through
    // the scaling.
    const double percent = channel.statistics ? channel.statistics->sample(sample) : qQNaN();
    return percent / 100 * channel.fullScale;
}

QString MeasurementTable::number(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Tested on the rounded text, not the value: -0.04 at one decimal becomes "-0.0" and loses its
    // sign, while "-0.1" and "-inf" keep theirs.
    if (text.startsWith(QLatin1Char('-')) &&
        std::all_of(text.cbegin() + 1, text.cend(),
                    [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('.'); }))
        text.remove(0, 1);
    return text;
}

int MeasurementTable::decimalsToTellApart(const QVector<double> &values, int least, int most)
{
    QVector<double> distinct;
    for (double v : values) {
        if (!qIsFinite(v))
            continue;
        // Values with the same text at the finest setting are merged first; otherwise the loop
        // below could never find as many texts as values for them.
        const QString finest = number(v, most);
        if (std::none_of(distinct.cbegin(), distinct.cend(),
                         [&](double d) { return number(d, most) == finest; }))
            distinct.append(v);
    }
    // For 0.12, 0.14 and 0 from one decimal: "0.1", "0.1", "0.0" are two texts for three values,
    // so two decimals are tried and returned.
    for (int decimals = least; decimals < most; ++decimals) {
        QStringList texts;
        for (double v : distinct)
            texts.append(number(v, decimals));
        texts.removeDuplicates();
        if (texts.size() == distinct.size())
            return decimals;
    }
    return most;
}

MeasurementTable MeasurementTable::measure(const Channel (&channels)[4], int tb, int a, int b)
{
    MeasurementTable table;
    // Moves a lone cursor into a; if a is still negative afterwards, there is no cursor at all.
    if (a < 0)
        std::swap(a, b);
    if (a < 0)
        return table;
    const bool two = b >= 0;
    if (two && b < a)
        std::swap(a, b);

    table.m_cells[0][ColumnA] = timeText(a, tb);
    table.m_cursorTimesMs.append(double(a) * tb);
    if (two) {
        table.m_cells[0][ColumnB] = timeText(b, tb);
        table.m_cursorTimesMs.append(double(b) * tb);
        QString delta = timeText(qint64(b) - a, tb);
        // Equal cursors span no period, and a time base of 0 would divide by zero.
        if (b != a && tb > 0)
            delta += QStringLiteral(" (") + frequencyText(1000.0 / (double(b - a) * tb)) +
                     QLatin1Char(')');
        table.m_cells[0][ColumnDelta] = delta;
    }

    for (int i = 0; i < 4; ++i) {
        const Channel &channel = channels[i];
        // Tells a missing sample from a stored NaN, which channelValue() returns alike; only the
        // missing one gets the placeholder.
        auto held = [&channel](int sample) {
            return channel.statistics && channel.statistics->hasSample(sample);
        };
        QVector<int> missing; // columns without a sample to show
        const double valueA = channelValue(channel, a);
        // A value's position in cells is its column, so values must be appended in the order of
        // the Column enum.
        QVector<double> cells = {valueA};
        if (!held(a))
            missing << ColumnA << ColumnDelta;
        if (two) {
            const double valueB = channelValue(channel, b);
            cells << valueB << valueB - valueA;
            if (!held(b))
                missing << ColumnB << ColumnDelta;
            const RangeStatistics stats =
                channel.statistics ? channel.statistics->range(a, b) : RangeStatistics();
            // With nothing but NaN in the range the list ends after the difference, and the last
            // three cells stay empty.
            if (stats.count > 0) {
                const double low = stats.min / 100 * channel.fullScale;
                const double high = stats.max / 100 * channel.fullScale;
                // A negative full scale turns the smallest percentage into the largest value.
                cells << std::min(low, high) << std::max(low, high)
                      << stats.mean / 100 * channel.fullScale;
            }
        }
        // Zero joins a copy of the list, so it affects the decimals without becoming a cell: 0.004
        // alone gets three decimals rather than reading "0.0".
        const int decimals = decimalsToTellApart(QVector<double>(cells) << 0.0, ReadoutDecimals,
                                                 ReadoutDecimals + MostExtraDecimals);
        for (int column = 0; column < cells.size(); ++column) {
            QString &cell = table.m_cells[i + 1][column];
            if (!missing.contains(column))
                cell = number(cells.at(column), decimals) + QLatin1Char(' ') + channel.unit;
            else if (column != ColumnDelta)
                cell = ReadoutFormat::noSample();
        }
    }
    return table;
}
