#include "formattracker.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QTextCharFormat>
#include <QTextEdit>

FormatTracker::FormatTracker(QTextEdit *editor, const Controls &controls, QObject *parent)
    : QObject(parent), editor(editor), controls(controls), alignment(new QActionGroup(this))
{
    for (QAction *action : {controls.alignLeft, controls.alignCenter, controls.alignRight}) {
        action->setCheckable(true);
        alignment->addAction(action);
    }
    alignment->setExclusive(true);
    connect(editor, &QTextEdit::currentCharFormatChanged, this, &FormatTracker::showCharFormat);
    // A move between texts of one format changes no format but may change
    // the paragraph, or the document's default font may have changed meanwhile.
    connect(editor, &QTextEdit::cursorPositionChanged, this, &FormatTracker::update);
    // An alignment button was used: show what the paragraph really got.
    connect(alignment, &QActionGroup::triggered, this, &FormatTracker::showAlignment);
    update();
}

void FormatTracker::update()
{
    showCharFormat(editor->currentCharFormat());
    showAlignment();
}

void FormatTracker::showCharFormat(const QTextCharFormat &format)
{
    controls.bold->setChecked(format.fontWeight() > QFont::Normal);
    controls.italic->setChecked(format.fontItalic());
    controls.underline->setChecked(format.fontUnderline());

    qreal points = format.fontPointSize();
    if (points <= 0)
        points = editor->document()->defaultFont().pointSizeF();
    if (points <= 0)
        return; // a pixel-sized font has no point size to show
    const QString text = QString::number(points);
    const int index = controls.size->findText(text);
    if (index >= 0)
        controls.size->setCurrentIndex(index);
    else
        controls.size->setEditText(text);
}

void FormatTracker::showAlignment()
{
    const Qt::Alignment flags = editor->alignment() & Qt::AlignHorizontal_Mask;
    QAction *current = nullptr;
    if (flags & Qt::AlignHCenter)
        current = controls.alignCenter;
    else if (flags & Qt::AlignJustify)
        current = nullptr;
    else if (flags & Qt::AlignRight)
        current = controls.alignRight;
    else
        current = controls.alignLeft;
    if (current) {
        current->setChecked(true);
    } else if (QAction *checked = alignment->checkedAction()) {
        checked->setChecked(false);
    }
}
