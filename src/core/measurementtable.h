#ifndef MEASUREMENTTABLE_H
#define MEASUREMENTTABLE_H

#include <QString>
#include <QStringList>
#include <QVector>

class MeasurementStatistics;

// The texts of a measurement between two cursors A (the earlier) and B: a time row and one row
// per channel; columns A, B, their difference and the minimum, maximum and mean of every sample
// from A to B. Shown under the diagram and written into the report, so both read the same.
//
// A value cell is the number (C locale), a space and the unit. Channel values get at least the
// cursor readout's one decimal, and a whole row as many more (up to six) as it takes for no two
// different values of the row, nor a value and zero, to read the same. A cursor where the
// recording holds no sample reads ReadoutFormat::noSample(), and its difference stays empty.
class MeasurementTable
{
public:
    static constexpr int RowCount = 5; // time, then the channels
    static constexpr int ColumnCount = 6;
    enum Column { ColumnA, ColumnB, ColumnDelta, ColumnMin, ColumnMax, ColumnMean };

    struct Channel
    {
        const MeasurementStatistics *statistics = nullptr; // samples in percent of full scale
        double fullScale = 0;
        QString unit;
    };

    static QStringList rowTitles();
    static QStringList columnTitles();

    // Cursors at the samples a and b in any order; a negative index means no cursor. With one
    // cursor only column A is filled, with none nothing. tb is the time base in milliseconds.
    static MeasurementTable measure(const Channel (&channels)[4], int tb, int a, int b);

    QString text(int row, int column) const { return m_cells[row][column]; }
    bool isEmpty() const { return m_cells[0][ColumnA].isEmpty(); }
    // The times of cursors A and B in milliseconds from the start, as numbers: what the time
    // row shows, for whoever measures again at the same times. 0, 1 or 2 of them.
    QVector<double> cursorTimesMs() const { return m_cursorTimesMs; }

    // The time of the sample `key` as the cursor readout writes it: milliseconds for a time base
    // of 1 ms, seconds for 10 ms to 10 s, milliseconds again for any other time base.
    static QString timeText(qint64 key, int tb);
    // A channel sample as the cursor readout shows it: percent back to the channel's unit; NaN
    // where the recording holds no sample.
    static double channelValue(const Channel &channel, int sample);
    // Fixed-point, C locale; a value that rounds to zero never shows a minus sign.
    static QString number(double value, int decimals);
    // The fewest decimals from `least` to `most` at which distinct finite values read
    // differently; values that agree at `most` decimals count as equal.
    static int decimalsToTellApart(const QVector<double> &values, int least, int most);

private:
    QString m_cells[RowCount][ColumnCount];
    QVector<double> m_cursorTimesMs;
};

#endif
