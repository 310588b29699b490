#include "pageview.h"

#include "reportpages.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>

namespace {

// Drawn over the editor's viewport, letting the mouse through to the text. A sibling of the
// viewport, not its child: scrolling moves the viewport's children along with the text.
class PageBreaks : public QWidget
{
public:
    PageBreaks(QTextEdit *editor, const PageView *view)
        : QWidget(editor), m_view(view), m_editor(editor)
    {
        setObjectName(QStringLiteral("pageBreaks"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int dx = m_editor->horizontalScrollBar()->value();
        const int dy = m_editor->verticalScrollBar()->value();
        const qreal right = m_view->pageSize().width() - dx;
        // Beyond the paper's edge.
        if (right < width())
            painter.fillRect(QRectF(right, 0, width() - right, height()), QColor(0xd8, 0xd8, 0xd8));
        QFont font = painter.font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const QVector<qreal> breaks = m_view->breaks();
        for (int i = 0; i < breaks.size(); ++i) {
            const qreal y = breaks.at(i) - dy;
            if (y < -metrics.height() || y > height() + metrics.height())
                continue;
            painter.setPen(QPen(QColor(0x70, 0x70, 0x70), 1, Qt::DashLine));
            painter.drawLine(QPointF(0, y), QPointF(qMax<qreal>(right, width()), y));
            // The next page's number beside the paper, where there is room; never over the text.
            const QString label = tr("Page %1").arg(i + 2);
            const qreal labelWidth = metrics.horizontalAdvance(label) + 8;
            const qreal x = right + 4;
            if (x + labelWidth > width())
                continue;
            painter.setPen(QColor(0x40, 0x40, 0x40));
            painter.drawText(QRectF(x, y + 2, labelWidth, metrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, label);
        }
    }

private:
    const PageView *m_view;
    const QTextEdit *m_editor;
};

} // namespace

PageView::PageView(QTextEdit *editor)
    : QObject(editor), m_editor(editor), m_viewport(editor->viewport()),
      m_page(ReportPages::bodySize(ReportPages::layoutDpi()))
{
    setObjectName(QStringLiteral("pageView"));
    // Wrapped at the paper's width whatever the editor's: a wider editor shows the paper's edge,
    // one at its narrowest (the window's own size) scrolls the last few pixels sideways.
    editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
    editor->setLineWrapColumnOrWidth(qCeil(m_page.width()));
    m_overlay = new PageBreaks(editor, this);
    m_overlay->setGeometry(m_viewport->geometry());
    m_overlay->show();
    m_viewport->installEventFilter(this);
    auto repaint = [this] { m_overlay->update(); };
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, m_overlay, repaint);
    connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, m_overlay, repaint);
    QAbstractTextDocumentLayout *layout = editor->document()->documentLayout();
    connect(layout, &QAbstractTextDocumentLayout::pageCountChanged, m_overlay, repaint);
    // QTextEdit lays the document out endless again when it rewraps; the layout says so.
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (m_editor->document()->pageSize() != m_page)
            QMetaObject::invokeMethod(this, &PageView::keepPaged, Qt::QueuedConnection);
    });
    keepPaged();
}

void PageView::setZoom(qreal factor)
{
    m_page = ReportPages::bodySize(ReportPages::layoutDpi()) * factor;
    m_editor->setLineWrapColumnOrWidth(qCeil(m_page.width()));
    keepPaged();
}

void PageView::keepPaged()
{
    QTextDocument *doc = m_editor->document();
    if (doc->pageSize() != m_page)
        doc->setPageSize(m_page);
    m_overlay->update();
}

QVector<qreal> PageView::breaks() const
{
    QVector<qreal> starts;
    const int count = m_editor->document()->pageCount();
    for (int page = 1; page < count; ++page)
        starts.append(page * m_page.height());
    return starts;
}

bool PageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        m_overlay->setGeometry(m_viewport->geometry());
    return QObject::eventFilter(watched, event);
}
