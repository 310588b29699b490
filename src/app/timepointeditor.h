#ifndef TIMEPOINTEDITOR_H
#define TIMEPOINTEDITOR_H

#include "testprocedure.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

// Edits where a procedure window starts or ends: a fixed time, an event (the first time a
// channel rises or falls to a level, searched from the recording's start, from a time or, for
// an end, from the window's start, plus an offset) or, for an end, a duration after the start.
class TimePointEditor : public QDialog
{
    Q_OBJECT

public:
    TimePointEditor(const TimePoint &point, bool isEnd, const TimePoint &windowStart,
                    const QStringList &units, QWidget *parent = nullptr);

    TimePoint point() const;

private:
    void updateEnabled();

    TimePoint m_original;
    TimePoint m_windowStart;
    bool m_isEnd;
    QComboBox *m_kind;
    QDoubleSpinBox *m_time;
    QComboBox *m_channel;
    QComboBox *m_direction;
    QDoubleSpinBox *m_level;
    QComboBox *m_from;
    QDoubleSpinBox *m_fromTime;
    QDoubleSpinBox *m_offset;
};

#endif // TIMEPOINTEDITOR_H
