#include "templatefields.h"

#include "qcpdocumentobject.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A field is one line of text between double braces: QTextDocument::find
// matches within a block, whatever formatting splits it.
const QRegularExpression &fieldPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\{\\{\\s*([A-Za-z0-9_.-]*)\\s*\\}\\}"));
    return pattern;
}

template <typename Visit> void forEachField(QTextDocument *doc, Visit visit)
{
    QTextCursor cursor(doc);
    while (true) {
        cursor = doc->find(fieldPattern(), cursor);
        if (cursor.isNull())
            return;
        const QString text = cursor.selectedText();
        const QString name = fieldPattern().match(text).captured(1);
        visit(cursor, name);
    }
}

} // namespace

QStringList TemplateFields::fill(QTextDocument *doc, const Values &values)
{
    QStringList unknown;
    // One edit for all fields: the layout follows once, not after every value.
    QTextCursor edit(doc);
    edit.beginEditBlock();
    forEachField(doc, [&](QTextCursor &cursor, const QString &name) {
        const auto it = values.constFind(name);
        if (it == values.constEnd()) {
            if (!unknown.contains(name))
                unknown.append(name);
            return; // find() goes on behind the selection
        }
        // The value takes the look of the field's first character.
        QTextCursor first(doc);
        first.setPosition(cursor.selectionStart() + 1);
        const QTextCharFormat format = first.charFormat();
        cursor.insertText(it.value(), format);
    });
    edit.endEditBlock();
    return unknown;
}

std::unique_ptr<QTextDocument> TemplateFields::filledCopy(QTextDocument *doc, const Values &values)
{
    // With doc as parent, a picture the copy lacks is asked of doc's own
    // loadResource, never read from disk by the copy.
    std::unique_ptr<QTextDocument> copy(doc->clone(doc));
    auto *diagrams = new QCPDocumentObject(copy.get());
    copy->documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, diagrams);
    fill(copy.get(), values);
    return copy;
}

QStringList TemplateFields::names(const QTextDocument *doc)
{
    QStringList found;
    // find() is const in effect; the cursor never edits.
    forEachField(const_cast<QTextDocument *>(doc), [&](QTextCursor &, const QString &name) {
        if (!found.contains(name))
            found.append(name);
    });
    return found;
}
