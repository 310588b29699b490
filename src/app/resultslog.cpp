#include "resultslog.h"

#include "bytesource.h"
#include "outputtarget.h"
#include "proceduretexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <cmath>

namespace {

QJsonValue number(double value)
{
    // JSON has no NaN or infinity; a value that is none is null.
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QString absolute(const QString &fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

} // namespace

ResultsLog::ResultsLog(const QString &templatePath)
    : m_template(absolute(templatePath)), m_templateHash(sha256(templatePath))
{
}

QString ResultsLog::sha256(const QString &fileName, QString *errorString)
{
    // Regular files only: a recording or report path may be a pipe, which would block.
    QFile file;
    qint64 size = 0;
    QString why;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!RecordingReading::openRegularFile(fileName, &file, &size, &why)) {
        if (errorString)
            *errorString = why;
        return QString();
    }
    if (!hash.addData(&file)) {
        if (errorString)
            *errorString = file.errorString();
        return QString();
    }
    return QString::fromLatin1(hash.result().toHex());
}

void ResultsLog::add(const QString &recording, const QString &output,
                     const TemplateFields::Values &fields, const TestProcedure &procedure,
                     const ProcedureResult *result, const QString &error)
{
    append(this->line(recording, sha256(recording), output, fields, procedure, result, error));
}

QJsonObject ResultsLog::line(const QString &recording, const QString &hash, const QString &output,
                             const TemplateFields::Values &fields, const TestProcedure &procedure,
                             const ProcedureResult *result, const QString &error) const
{
    QJsonObject line;
    line.insert(QStringLiteral("recording"), absolute(recording));
    line.insert(QStringLiteral("recordingSha256"), hash.isEmpty() ? QJsonValue() : hash);
    line.insert(QStringLiteral("template"), m_template);
    line.insert(QStringLiteral("templateSha256"),
                m_templateHash.isEmpty() ? QJsonValue() : m_templateHash);
    line.insert(QStringLiteral("output"),
                output.isEmpty()
                    ? QJsonValue()
                    : QJsonValue(output == QLatin1String("-") ? output : absolute(output)));
    QJsonObject fieldObject;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        fieldObject.insert(it.key(), it.value());
    line.insert(QStringLiteral("fields"), fieldObject);
    QJsonArray checks;
    if (result) {
        for (int i = 0; i < procedure.checks.size() && i < result->checks.size(); ++i) {
            const ProcedureCheck &check = procedure.checks.at(i);
            const CheckResult &r = result->checks.at(i);
            QJsonObject object{
                {QStringLiteral("name"), check.name},
                {QStringLiteral("window"), check.window},
                {QStringLiteral("channel"), QStringLiteral("P%1").arg(check.channel + 1)},
                {QStringLiteral("measurement"), WindowMeasurement::name(check.measurement)},
                {QStringLiteral("value"), number(r.value)},
                {QStringLiteral("unit"), r.unit},
                {QStringLiteral("lower"), check.lower ? QJsonValue(*check.lower) : QJsonValue()},
                {QStringLiteral("upper"), check.upper ? QJsonValue(*check.upper) : QJsonValue()},
                {QStringLiteral("result"), r.status == CheckResult::Pass ? QStringLiteral("pass")
                                           : r.status == CheckResult::Fail
                                               ? QStringLiteral("fail")
                                               : QStringLiteral("not evaluated")}};
            if (!r.reason.isEmpty())
                object.insert(QStringLiteral("reason"), r.reason);
            if (!r.note.isEmpty())
                object.insert(QStringLiteral("note"), r.note);
            checks.append(object);
        }
    }
    line.insert(QStringLiteral("checks"), checks);
    line.insert(QStringLiteral("verdict"),
                result && result->hasVerdict()
                    ? QJsonValue(ProcedureResult::verdictText(result->passed()))
                    : QJsonValue());
    line.insert(QStringLiteral("error"), error.isEmpty() ? QJsonValue() : QJsonValue(error));
    return line;
}

QJsonObject ResultsLog::kept(QJsonObject stored, const QString &recording,
                             const QString &output) const
{
    stored.insert(QStringLiteral("recording"), absolute(recording));
    stored.insert(QStringLiteral("template"), m_template);
    stored.insert(QStringLiteral("output"), absolute(output));
    return stored;
}

bool ResultsLog::write(const QString &fileName, QString *errorString) const
{
    QString why;
    const QString target = OutputTarget::resolve(fileName, &why);
    if (target.isEmpty()) {
        *errorString = tr("cannot write the results: %1").arg(why);
        return false;
    }
    QByteArray bytes;
    for (const QJsonValue &line : m_lines)
        bytes += QJsonDocument(line.toObject()).toJson(QJsonDocument::Compact) + '\n';
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *errorString = tr("cannot write the results: %1").arg(file.errorString());
        return false;
    }
    return true;
}
