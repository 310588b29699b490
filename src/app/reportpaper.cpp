#include "reportpaper.h"

#include <QTextEdit>

void ReportPaper::apply(QTextEdit *editor)
{
    QPalette paper = editor->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        paper.setColor(group, QPalette::Base, Qt::white);
        paper.setColor(group, QPalette::Text, Qt::black);
    }
    paper.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    paper.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
    // Explicit roles survive a later change of the application's palette.
    editor->setPalette(paper);
}
