// poppler-qt5's headers still use QLinkedList, which the rest of the program has deprecated away.
#undef QT_DISABLE_DEPRECATED_BEFORE
#define QT_DISABLE_DEPRECATED_BEFORE 0x050E00

#include "pdfpagetext.h"

#include <poppler-qt5.h>

#include <memory>

namespace PdfPageText {

QStringList lines(const QString &pageText)
{
    QStringList result;
    for (const QString &line : pageText.split(QLatin1Char('\n'))) {
        const QString simple = line.simplified();
        if (!simple.isEmpty())
            result.append(simple);
    }
    return result;
}

bool read(const QString &pdfFile, QVector<QStringList> *pages)
{
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(pdfFile));
    if (!document || document->isLocked())
        return false;
    pages->clear();
    for (int i = 0; i < document->numPages(); ++i) {
        std::unique_ptr<Poppler::Page> page(document->page(i));
        pages->append(page ? lines(page->text(QRectF())) : QStringList());
    }
    return true;
}

} // namespace PdfPageText
