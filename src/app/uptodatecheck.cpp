/*
 * Decides whether an existing report can be kept instead of being made again. write() puts a JSON
 * record beside the finished report with the hashes of its inputs, its settings, its own hash and
 * the result; storedResult() returns that result only if everything still matches. An empty object
 * means there is no usable record, so a stored result that is itself empty looks the same to the
 * caller.
 */
#include "uptodatecheck.h"

#include "resultslog.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

const QString recordingKey = QStringLiteral("recordingSha256");
const QString templateKey = QStringLiteral("templateSha256");
const QString templateFilesKey = QStringLiteral("templateFilesSha256");
const QString settingsKey = QStringLiteral("settings");
const QString reportKey = QStringLiteral("reportSha256");
const QString resultKey = QStringLiteral("result");

} // namespace

QString UpToDateCheck::recordFor(const QString &report)
{
    return report + QStringLiteral(".tracebook.json");
}

QString UpToDateCheck::sha256OfFiles(const QStringList &files)
{
    // Sorted, so the order in which the caller lists the files does not change the hash.
    QStringList sorted = files;
    sorted.sort();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &file : qAsConst(sorted)) {
        // Only the file name goes in, not its folder. The zero byte and the line break mark where
        // name and content hash end, so neighbouring entries cannot run together into the same
        // bytes.
        hash.addData(QFileInfo(file).fileName().toUtf8() + '\0');
        hash.addData(ResultsLog::sha256(file).toLatin1() + '\n');
    }
    return QString::fromLatin1(hash.result().toHex());
}

QJsonObject UpToDateCheck::storedResult(const QString &report, const Inputs &inputs)
{
    const QFileInfo info(report);
    if (!info.isFile())
        return QJsonObject();
    QFile file(recordFor(report));
    const QFileInfo recordInfo(file.fileName());
    // The size is checked before reading, so an oversized file in the record's place is not
    // loaded.
    if (!recordInfo.isFile() || recordInfo.size() > MaxRecordBytes ||
        !file.open(QIODevice::ReadOnly))
        return QJsonObject();
    const QJsonObject record = QJsonDocument::fromJson(file.read(MaxRecordBytes)).object();
    // A key missing from the record reads as an empty string and would equal an empty hash, so an
    // unknown recording hash is refused first. Text that is not JSON gives an empty record and
    // fails here too.
    if (inputs.recordingSha256.isEmpty() ||
        record.value(recordingKey).toString() != inputs.recordingSha256 ||
        record.value(templateKey).toString() != inputs.templateSha256 ||
        record.value(templateFilesKey).toString() != inputs.templateFilesSha256 ||
        record.value(settingsKey).toObject() != inputs.settings ||
        !record.value(resultKey).isObject())
        return QJsonObject();
    // Last, as the dearest: the report itself as it was written then.
    const QString reportHash = ResultsLog::sha256(report);
    if (reportHash.isEmpty() || record.value(reportKey).toString() != reportHash)
        return QJsonObject();
    return record.value(resultKey).toObject();
}

bool UpToDateCheck::write(const QString &report, const Inputs &inputs, const QJsonObject &result,
                          QString *errorString)
{
    // Hashes the report as it lies on disk, so it must be completely written before this call.
    const QString reportHash = ResultsLog::sha256(report, errorString);
    if (reportHash.isEmpty())
        return false;
    const QJsonObject record{{recordingKey, inputs.recordingSha256},
                             {templateKey, inputs.templateSha256},
                             {templateFilesKey, inputs.templateFilesSha256},
                             {settingsKey, inputs.settings},
                             {reportKey, reportHash},
                             {resultKey, result}};
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Indented);
    // QSaveFile replaces the old record only on commit, so a failed write leaves the previous one
    // in place. The three steps run in order and stop at the first that fails.
    QSaveFile file(recordFor(report));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *errorString = file.errorString();
        return false;
    }
    return true;
}
