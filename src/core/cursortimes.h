#ifndef CURSORTIMES_H
#define CURSORTIMES_H

#include <QVector>

// The time cursors of a diagram, in the order they were placed: where each stands (a key,
// unrounded, as the mouse put it), the sample it reads and its time in milliseconds from the
// start. The plot's cursor lines and readouts only show this list; the diagram's stored state,
// the measurement and the redraw on the command line all read it from here.
class CursorTimes
{
public:
    struct Cursor
    {
        double key = 0;  // in samples; where the line stands
        long sample = 0; // the sample it reads: the key, clamped to the declared length
    };

    // Keys are samples msPerKey milliseconds apart; a cursor reads at most sample lastSample
    // (the declared length, which a short file may not fill).
    void setScale(double msPerKey, long lastSample);
    double msPerKey() const { return m_msPerKey; }

    int count() const { return m_cursors.size(); }
    bool isEmpty() const { return m_cursors.isEmpty(); }
    const Cursor &at(int index) const { return m_cursors.at(index); }

    void append(double key);
    // Returns false for an index that holds no cursor.
    bool move(int index, double key);
    void remove(int index);
    void clear() { m_cursors.clear(); }

    // Where the lines stand, in milliseconds from the start.
    QVector<double> timesMs() const;
    // The samples read by the last two cursors placed (the measurement's A and B), -1 for none.
    long lastSample(int fromEnd) const;

    // The sample a cursor at key reads.
    long sampleAt(double key) const;

private:
    double m_msPerKey = 1;
    long m_lastSample = 0;
    QVector<Cursor> m_cursors;
};

#endif // CURSORTIMES_H
