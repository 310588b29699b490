#ifndef PAGEVIEW_H
#define PAGEVIEW_H

#include <QObject>
#include <QSizeF>
#include <QVector>

class QTextEdit;
class QWidget;

// The report editor as the pages print: the document laid out in pages of the printed text area
// (A4 less its 20 mm margins, ReportPages), so lines wrap and pages break where the PDF's do,
// with a dashed line and the next page's number where a new page starts and the paper's right
// edge shown.
class PageView : public QObject
{
    Q_OBJECT

public:
    explicit PageView(QTextEdit *editor);

    QSizeF pageSize() const { return m_page; }

public slots:
    // The editor's zoom (EditorZoom): the page grows with the text, so lines still wrap and
    // pages still break where they do on paper.
    void setZoom(qreal factor);

    // Where each page after the first starts, in document coordinates.
    QVector<qreal> breaks() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void keepPaged();

    QTextEdit *m_editor;
    // Watched by pointer alone: its last events come while the editor is half destroyed.
    QWidget *m_viewport;
    QWidget *m_overlay;
    QSizeF m_page;
};

#endif // PAGEVIEW_H
