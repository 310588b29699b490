#ifndef ATTACHEDFILES_H
#define ATTACHEDFILES_H

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QPDF;

// The files attached to a PDF that may come from anywhere: parsed by qpdf, every failure a
// sentence (never an exception or a crash), every decoded file held to a byte limit, so a
// small PDF that unpacks to gigabytes is refused.
class AttachedFiles
{
    Q_DECLARE_TR_FUNCTIONS(AttachedFiles)

public:
    static constexpr qint64 MaxPdfBytes = qint64(2) << 30;

    AttachedFiles();
    ~AttachedFiles();

    // A regular file of at most MaxPdfBytes.
    bool open(const QString &pdfFile, QString *errorString);
    bool openMemory(const QByteArray &data, QString *errorString);

    // The attachments' names, as the PDF's name tree lists them.
    QStringList names() const;
    // The decoded bytes of one attachment, given to sink piece by piece; false with the reason
    // when it is missing, cannot be decoded, exceeds maxBytes or sink returns false.
    bool read(const QString &name, qint64 maxBytes,
              const std::function<bool(const char *, qint64)> &sink, QString *errorString) const;
    bool readAll(const QString &name, qint64 maxBytes, QByteArray *data,
                 QString *errorString) const;

private:
    bool process(const std::function<void(QPDF &)> &load, QString *errorString);

    std::unique_ptr<QPDF> m_pdf;
    QByteArray m_memory; // what openMemory reads from, kept while the PDF is
};

#endif // ATTACHEDFILES_H
