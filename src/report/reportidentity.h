#ifndef REPORTIDENTITY_H
#define REPORTIDENTITY_H

#include <QByteArray>
#include <QMap>
#include <QString>

// A report's identification, derived from what it was made of, so the same recording, template
// and fields always give the same ID and any other input a different one:
//
//   report_id = first 12 hex digits of SHA-256 over
//     "tracebook-report-id 1\n"
//     "recording <SHA-256 of the recording's bytes, 64 lower-case hex digits>\n"
//     "template <SHA-256 of the template file's bytes, likewise>\n"
//     then per user field, sorted by the UTF-8 bytes of its name:
//     "field <byte length of NAME=VALUE> NAME=VALUE\n"   (UTF-8; the length keeps a value
//                                                          with line breaks unambiguous)
//
// The file hashes stand for the files' bytes, so a recording is hashed once and its hash serves
// as {{recording_sha256}} as well.
class ReportIdentity
{
public:
    using Fields = QMap<QString, QString>;
    static constexpr int IdLength = 12;

    static QByteArray canonical(const QByteArray &recordingSha256, const QByteArray &templateSha256,
                                const Fields &userFields);
    // Hashes given as lower-case hex.
    static QString reportId(const QByteArray &recordingSha256, const QByteArray &templateSha256,
                            const Fields &userFields);

    // SHA-256 of a whole file, lower-case hex; empty with *errorString set when it cannot be read.
    static QByteArray fileSha256(const QString &fileName, QString *errorString = nullptr);

private:
    ReportIdentity() = delete;
};

#endif // REPORTIDENTITY_H
