#ifndef EDITORZOOM_H
#define EDITORZOOM_H

#include <QImage>
#include <QObject>

class QAction;
class QTextEdit;
class QToolBar;
class QToolButton;

// Zooms the report editor's view, and nothing else. The document is laid out
// as if for a screen of a higher or lower resolution, so text of every size,
// tables and pictures grow together, while the document, the saved template
// and the PDF stay exactly as they are. (QTextEdit's own zoom changes the
// default font, which leaks into the template and does not grow text that
// has a size of its own.)
//
// Ctrl+wheel over the editor, Ctrl++ and Ctrl+- anywhere in the window, Ctrl+0
// for 100 %; a button on the given tool bar shows the factor and offers the
// same. The factor is remembered in the settings.
class EditorZoom : public QObject
{
    Q_OBJECT

public:
    EditorZoom(QWidget *window, QToolBar *bar, QTextEdit *editor);

    // 1.0 is the size the report has at the screen's resolution.
    qreal factor() const { return m_factor; }
    void setFactor(qreal factor);

    static constexpr qreal minimum = 0.5;
    static constexpr qreal maximum = 3.0;

public slots:
    void zoomIn();
    void zoomOut();
    void reset();

signals:
    void factorChanged(qreal factor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int direction);
    void showFactor();

    QTextEdit *m_editor;
    // Watched by pointer alone: its last events come while the editor is half destroyed.
    QWidget *m_viewport;
    QToolButton *m_button;
    QAction *m_in;
    QAction *m_out;
    QAction *m_reset;
    QImage m_device; // only its resolution is used, for the layout
    qreal m_factor = 1.0;
    int m_wheelAngle = 0; // high-resolution wheels send fractions of a step
};

#endif // EDITORZOOM_H
