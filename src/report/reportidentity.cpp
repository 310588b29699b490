#include "reportidentity.h"

#include "sha256.h"

#include <QFile>

#include <algorithm>
#include <vector>

QByteArray ReportIdentity::canonical(const QByteArray &recordingSha256,
                                     const QByteArray &templateSha256, const Fields &userFields)
{
    QByteArray text = "tracebook-report-id 1\n";
    text += "recording " + recordingSha256.toLower() + '\n';
    text += "template " + templateSha256.toLower() + '\n';
    // QMap sorts by QString, which is UTF-16 order; UTF-8 byte order is what a script in any
    // language reproduces.
    std::vector<std::pair<QByteArray, QByteArray>> fields;
    for (auto it = userFields.cbegin(); it != userFields.cend(); ++it)
        fields.emplace_back(it.key().toUtf8(), it.value().toUtf8());
    std::sort(fields.begin(), fields.end());
    for (const auto &[name, value] : fields) {
        const QByteArray entry = name + '=' + value;
        text += "field " + QByteArray::number(entry.size()) + ' ' + entry + '\n';
    }
    return text;
}

QString ReportIdentity::reportId(const QByteArray &recordingSha256,
                                 const QByteArray &templateSha256, const Fields &userFields)
{
    Sha256 hash;
    hash.add(canonical(recordingSha256, templateSha256, userFields));
    return QString::fromLatin1(hash.hex().left(IdLength));
}

QByteArray ReportIdentity::fileSha256(const QString &fileName, QString *errorString)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (errorString)
            *errorString = file.errorString();
        return QByteArray();
    }
    Sha256 hash;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            if (errorString)
                *errorString = file.errorString();
            return QByteArray();
        }
        if (n == 0)
            break;
        hash.add(chunk.constData(), n);
    }
    return hash.hex();
}
