#ifndef READINGERRORS_H
#define READINGERRORS_H

#include <QString>
#include <QtGlobal>

// The reader's parts each report their failure as one sentence for the user; these keep the
// shared wording in one place.
namespace RecordingReading {

inline void setError(QString *errorString, const QString &message)
{
    if (errorString)
        *errorString = message;
}

inline QString lineTooLongMessage(qint64 line, int limit)
{
    return QStringLiteral("Line %1 is longer than %2 bytes; the file contains no recording.")
        .arg(line)
        .arg(limit);
}

} // namespace RecordingReading

#endif
