#include "reportsettings.h"

#include "userfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>

namespace {

const char *const propertyName = "tracebookReportSettings";

QString openTag()
{
    return QStringLiteral("<script type=\"application/json\" id=\"tracebook-report\">");
}

QString closeTag()
{
    return QStringLiteral("</script>");
}

} // namespace

TemplateFields::Values ReportSettings::fieldValues() const
{
    TemplateFields::Values values;
    for (const Field &field : fields)
        values.insert(field.first, field.second);
    return values;
}

bool ReportSettings::operator==(const ReportSettings &other) const
{
    return pageFurniture == other.pageFurniture && header == other.header && fields == other.fields;
}

ReportSettings ReportSettings::of(const QTextDocument *doc)
{
    const QVariant stored = doc ? doc->property(propertyName) : QVariant();
    return stored.isValid() ? stored.value<ReportSettings>() : ReportSettings();
}

void ReportSettings::set(QTextDocument *doc, const ReportSettings &settings)
{
    doc->setProperty(propertyName, QVariant::fromValue(settings));
}

QString ReportSettings::embed(const QString &html, const ReportSettings &settings)
{
    // A template with the defaults reads the same without the block, and stays byte for byte
    // what Qt's own writer makes.
    if (settings == ReportSettings())
        return html;
    QJsonArray fields;
    for (const Field &field : settings.fields)
        fields.append(QJsonObject{{QStringLiteral("name"), field.first},
                                  {QStringLiteral("value"), field.second}});
    const QJsonObject object{{QStringLiteral("pageFurniture"), settings.pageFurniture},
                             {QStringLiteral("header"), settings.header},
                             {QStringLiteral("fields"), fields}};
    // '<' only occurs inside JSON strings, where \u003c means the same: no value can end the
    // block early.
    QString json = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented));
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    const QString block = openTag() + QLatin1Char('\n') + json + closeTag() + QLatin1Char('\n');
    const int head = html.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (head >= 0)
        return QString(html).insert(head, block);
    return block + html;
}

ReportSettings ReportSettings::extract(QString *html, QString *problem)
{
    ReportSettings settings;
    const int open = html->indexOf(openTag());
    if (open < 0)
        return settings;
    const int begin = open + openTag().size();
    const int close = html->indexOf(closeTag(), begin, Qt::CaseInsensitive);
    const int end = close < 0 ? html->size() : close;
    const QByteArray json = html->mid(begin, end - begin).toUtf8();
    html->remove(open, (close < 0 ? html->size() : close + closeTag().size()) - open);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject()) {
        if (problem)
            *problem = tr("The report's settings were left out: %1").arg(error.errorString());
        return settings;
    }
    const QJsonObject object = document.object();
    settings.pageFurniture = object.value(QStringLiteral("pageFurniture")).toBool(true);
    settings.header = object.value(QStringLiteral("header")).toString().simplified();
    QStringList refused;
    for (const QJsonValue &entry : object.value(QStringLiteral("fields")).toArray()) {
        const QString name = entry.toObject().value(QStringLiteral("name")).toString();
        const QString value = entry.toObject().value(QStringLiteral("value")).toString();
        bool known = false;
        for (const Field &field : qAsConst(settings.fields))
            known = known || field.first == name;
        if (!UserFields::isValidName(name) || known || value.size() > UserFields::MaxValueLength)
            refused.append(name.left(40));
        else
            settings.fields.append({name, value});
    }
    if (!refused.isEmpty() && problem)
        *problem =
            tr("These report fields were left out: %1").arg(refused.join(QStringLiteral(", ")));
    return settings;
}
