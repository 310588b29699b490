#include "templateprocedure.h"

#include "procedurefile.h"

#include <QTextDocument>

Q_DECLARE_METATYPE(TestProcedure)

namespace {

const char *const propertyName = "tracebookProcedure";

QString openTag()
{
    return QStringLiteral("<script type=\"application/json\" id=\"tracebook-procedure\">");
}

QString closeTag()
{
    return QStringLiteral("</script>");
}

} // namespace

TestProcedure TemplateProcedure::of(const QTextDocument *doc)
{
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
    // '<' only occurs inside JSON strings, where \u003c means the same: no text of the
    // procedure can end the block early.
    QString json = QString::fromUtf8(ProcedureFile::toJson(procedure));
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    const QString block = openTag() + QLatin1Char('\n') + json + closeTag() + QLatin1Char('\n');
    const int head = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (head >= 0)
        return QString(html).insert(head, block);
    return block + html;
}

bool TemplateProcedure::extract(QString *html, QByteArray *json)
{
    const int open = html->indexOf(openTag());
    if (open < 0)
        return false;
    const int begin = open + openTag().size();
    const int close = html->indexOf(closeTag(), begin, Qt::CaseInsensitive);
    const int end = close < 0 ? html->size() : close;
    *json = html->mid(begin, end - begin).toUtf8();
    html->remove(open, (close < 0 ? html->size() : close + closeTag().size()) - open);
    return true;
}
