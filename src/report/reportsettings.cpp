#include "reportsettings.h"

#include "templatejsonblock.h"
#include "userfields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>

namespace {

const char *const propertyName = "tracebookReportSettings";

const QString blockId = QStringLiteral("tracebook-report");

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
    return TemplateJsonBlock::embed(html, blockId,
                                    QJsonDocument(object).toJson(QJsonDocument::Indented));
}

ReportSettings ReportSettings::extract(QString *html, QString *problem)
{
    ReportSettings settings;
    QByteArray json;
    if (!TemplateJsonBlock::extract(html, blockId, &json))
        return settings;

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
