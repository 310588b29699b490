#ifndef FRAMEFITTER_H
#define FRAMEFITTER_H

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>

class QWidget;

// The view and button frames hold one row of controls at fixed places, sized
// for an ordinary font. With larger fonts (a font DPI of 144, say) their texts
// would be cut off. FrameFitter lets every control that shows text grow to
// its minimum size hint, moves the controls to its right along by as much so
// the row keeps its order and spacing, and grows the frame's minimum size to
// match. Where the form's sizes are big enough nothing moves. It refits when
// the frame's font or style changes. It is not a child of the frame, so the
// frame's children stay its controls alone (their order is their stacking).
class FrameFitter : public QObject
{
    Q_OBJECT

public:
    FrameFitter(QWidget *frame, QObject *parent);

    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placement
    {
        QPointer<QWidget> widget;
        QRect geometry; // as the form placed it
    };

    QPointer<QWidget> frame;
    QVector<Placement> placements; // left to right
    QSize formMinimum;
    bool refitPending = false;
};

#endif // FRAMEFITTER_H
