/*
 * Shows a procedure's outcome as a coloured label laid over the plot widget, which is both its
 * parent and the object whose events it filters. The show methods set text and style first and
 * then size, place and raise the label, since its position is worked out from its own width.
 */
#include "verdictmark.h"

#include "proceduretexts.h"

#include <QEvent>

VerdictMark::VerdictMark(QWidget *plot) : QLabel(plot)
{
    setObjectName(QStringLiteral("verdictMark"));
    setMargin(3);
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    hide();
    plot->installEventFilter(this);
}

void VerdictMark::showResult(const ProcedureResult &result)
{
    if (!result.hasVerdict()) {
        hide();
        return;
    }
    const bool passed = result.passed();
    setText((passed ? QStringLiteral("✔ ") : QStringLiteral("✘ ")) +
            ProcedureTexts::verdict(result));
    setStyleSheet(passed ? QStringLiteral("color: white; background: #1b7f2a;")
                         : QStringLiteral("color: white; background: #b01c1c;"));
    setToolTip(ProcedureResult::decisionRule());
    adjustSize();
    place();
    show();
    raise();
}

void VerdictMark::showPending(const QString &text)
{
    setText(text);
    setStyleSheet(QStringLiteral("color: white; background: #5f6368;"));
    setToolTip(QString());
    adjustSize();
    place();
    show();
    raise();
}

bool VerdictMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return false;
}

void VerdictMark::place()
{
    const QWidget *plot = parentWidget();
    // With a plot 600 wide and a label 120 wide, x is 476, which leaves 4 pixels at the right
    // edge.
    move(plot->width() - width() - 4, 4);
}
