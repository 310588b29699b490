#include "reportrecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

QJsonObject objectOf(const QMap<QString, QString> &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

bool isSha256(const QString &text)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(text).hasMatch();
}

} // namespace

QByteArray ReportRecord::toJson() const
{
    QJsonObject object{
        {QStringLiteral("tracebookRecord"), 1},
        {QStringLiteral("reportId"), reportId},
        {QStringLiteral("recording"),
         QJsonObject{{QStringLiteral("name"), recordingName},
                     {QStringLiteral("sha256"), QString::fromLatin1(recordingSha256)},
                     {QStringLiteral("size"), double(recordingSize)}}},
        {QStringLiteral("template"),
         QJsonObject{{QStringLiteral("name"), templateName},
                     {QStringLiteral("path"), templatePath},
                     {QStringLiteral("sha256"), QString::fromLatin1(templateSha256)}}},
        {QStringLiteral("procedure"), procedure.isEmpty() ? QJsonValue() : QJsonValue(procedure)},
        {QStringLiteral("timezone"), QString::fromUtf8(timeZone)},
        {QStringLiteral("userFields"), objectOf(userFields)},
        {QStringLiteral("fields"), objectOf(fields)},
        {QStringLiteral("printed"), QJsonArray::fromStringList(printed)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

bool ReportRecord::fromJson(const QByteArray &json, ReportRecord *record, QString *errorString)
{
    auto fail = [&](const QString &why) {
        *errorString =
            tr("its record %1 is damaged: %2").arg(QString::fromLatin1(AttachmentName), why);
        return false;
    };
    if (json.size() > MaxBytes)
        return fail(tr("it is larger than %1 KB").arg(MaxBytes / 1024));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        return fail(error.error != QJsonParseError::NoError ? error.errorString()
                                                            : tr("it is not a JSON object"));
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("tracebookRecord")).toInt() != 1)
        return fail(tr("it is not a record Tracebook %1 reads")
                        .arg(QCoreApplication::applicationVersion()));
    ReportRecord r;
    auto text = [](const QJsonObject &o, const char *key) {
        return o.value(QLatin1String(key)).toString();
    };
    auto strings = [&](const QJsonValue &value, QMap<QString, QString> *map) {
        if (!value.isObject())
            return false;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isString())
                return false;
            map->insert(it.key(), it.value().toString());
        }
        return true;
    };
    r.reportId = text(object, "reportId");
    const QJsonObject recording = object.value(QStringLiteral("recording")).toObject();
    r.recordingName = text(recording, "name");
    r.recordingSha256 = text(recording, "sha256").toLatin1();
    r.recordingSize = qint64(recording.value(QStringLiteral("size")).toDouble(-1));
    const QJsonObject templ = object.value(QStringLiteral("template")).toObject();
    r.templateName = text(templ, "name");
    r.templatePath = text(templ, "path");
    r.templateSha256 = text(templ, "sha256").toLatin1();
    r.procedure = text(object, "procedure");
    r.timeZone = text(object, "timezone").toUtf8();
    if (!strings(object.value(QStringLiteral("userFields")), &r.userFields))
        return fail(tr("its user fields are not a list of texts"));
    if (!strings(object.value(QStringLiteral("fields")), &r.fields))
        return fail(tr("its fields are not a list of texts"));
    for (const QJsonValue &name : object.value(QStringLiteral("printed")).toArray())
        r.printed.append(name.toString());
    if (r.recordingName.isEmpty() || r.recordingName.contains(QLatin1Char('/')))
        return fail(tr("it names no recording"));
    if (!isSha256(QString::fromLatin1(r.recordingSha256)) ||
        !isSha256(QString::fromLatin1(r.templateSha256)))
        return fail(tr("a SHA-256 in it is not 64 hex digits"));
    if (r.recordingSize < 0)
        return fail(tr("it gives no size for the recording"));
    *record = r;
    return true;
}
