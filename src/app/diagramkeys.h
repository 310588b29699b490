#ifndef DIAGRAMKEYS_H
#define DIAGRAMKEYS_H

#include <QObject>

class QKeyEvent;
class RecordingPlot;

// Cursors from the keyboard, for the diagram with the focus (a click or Tab gives it): Insert or
// C places a cursor at the middle of the view, Left and Right move the cursor placed last by one
// sample (with Shift by 1 % of the view), Delete or Escape removes all cursors. Moves go through
// RecordingPlot::moveCursor, so the readouts and the measurement follow as when dragging.
class DiagramKeys : public QObject
{
    Q_OBJECT

public:
    explicit DiagramKeys(RecordingPlot *diagram, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool handles(const QKeyEvent *key) const;
    void press(const QKeyEvent *key);

    RecordingPlot *m_diagram;
};

#endif // DIAGRAMKEYS_H
