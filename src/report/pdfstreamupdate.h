#ifndef PDFSTREAMUPDATE_H
#define PDFSTREAMUPDATE_H

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

// Gives stream objects of a written PDF their data in an incremental update appended to the
// file: each object keeps its number and dictionary (with the new /Length), the bytes before
// stay as they are. For the large attachments of a report: qpdf holds every stream it writes
// in memory twice over, which for a recording of 10 million samples is 240 MB of copies and a
// second of the job; appended here, the data goes from memory to the file once.
class PdfStreamUpdate
{
    Q_DECLARE_TR_FUNCTIONS(PdfStreamUpdate)

public:
    struct Stream
    {
        int object = 0;
        int generation = 0;
        QByteArray data; // as stored, that is, already encoded by the stream's /Filter
    };

    // False with *errorString set when the file is no PDF with a cross-reference table whose
    // stream objects those are, or when it cannot be written; the file may then be cut short.
    static bool append(const QString &pdfFile, QList<Stream> streams, QString *errorString);

private:
    PdfStreamUpdate() = delete;
};

#endif // PDFSTREAMUPDATE_H
