/*
 * Keeps a test procedure in a dynamic property of its document and passes its JSON to
 * TemplateJsonBlock, with one block id shared by embed and extract.
 */
#include "templateprocedure.h"

#include "procedurefile.h"
#include "templatejsonblock.h"

#include <QTextDocument>

Q_DECLARE_METATYPE(TestProcedure)

namespace {

const char *const propertyName = "tracebookProcedure";

const QString blockId = QStringLiteral("tracebook-procedure");

} // namespace

TestProcedure TemplateProcedure::of(const QTextDocument *doc)
{
    // A document without the property gives an invalid QVariant, whose value is a default
    // TestProcedure, the same as for a null doc.
    return doc ? doc->property(propertyName).value<TestProcedure>() : TestProcedure();
}

void TemplateProcedure::set(QTextDocument *doc, const TestProcedure &procedure)
{
    doc->setProperty(propertyName, QVariant::fromValue(procedure));
}

QString TemplateProcedure::embed(const QString &html, const TestProcedure &procedure)
{
    if (procedure.isEmpty())
        return html;
    return TemplateJsonBlock::embed(html, blockId, ProcedureFile::toJson(procedure));
}

bool TemplateProcedure::extract(QString *html, QByteArray *json)
{
    return TemplateJsonBlock::extract(html, blockId, json);
}
