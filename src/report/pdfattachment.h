#ifndef PDFATTACHMENT_H
#define PDFATTACHMENT_H

#include <QByteArray>
#include <QDateTime>
#include <QString>

// A file that goes into a report's PDF, as PDF/A-3 describes one: its name, what it is to the
// report (/AFRelationship: Source for what the report was made from, Data for data behind its
// content, Supplement for what accompanies it), its MIME type and its bytes, raw or already as
// a zlib stream.
struct PdfAttachment
{
    QString name;
    QString description;
    QByteArray relationship; // "Source", "Data", "Supplement"
    QByteArray mimeType;     // "text/csv"
    QByteArray data;
    bool deflated = false; // data is a zlib stream of `size` bytes
    qint64 size = 0;
    QDateTime modified;
};

#endif // PDFATTACHMENT_H
