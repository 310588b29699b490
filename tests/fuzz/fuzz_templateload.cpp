// Loads a template the way the window does, then lays it out, paints it and
// prints it to PDF, all offscreen, its diagrams parsed in the background. The input is the
// template's HTML, optionally followed by a line "--diagram--" and the bytes of one more file; that
// file is put beside the template both as a diagram (t-diagram-0123456789abcdef.svg) and as a
// picture (p.png), so the HTML can refer to it either way. Besides crashes and sanitizer reports it
// stops on a refused load without a reason, on pictures or diagrams that do not fit the page, and
// on an input that takes more time or memory than FuzzBudget allows: whatever a template holds, it
// loads, lays out and prints within seconds.

#include "deferreddiagrams.h"
#include "fuzzbudget.h"
#include "pdfexport.h"
#include "picturelimits.h"
#include "qcpdocumentobject.h"
#include "reportdocument.h"
#include "templatefile.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray separator = "\n--diagram--\n";

QString folder()
{
    static QTemporaryDir *dir = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_templateload";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        return new QTemporaryDir;
    }();
    return dir->path();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz_templateload: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDir dir(folder());
    FuzzBudget budget("fuzz_templateload", 15000, 2500);
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int at = input.indexOf(separator);
    const QByteArray html = at < 0 ? input : input.left(at);
    const QByteArray other = at < 0 ? QByteArray() : input.mid(at + separator.size());
    writeFile(dir.filePath(QStringLiteral("t.html")), html);
    writeFile(dir.filePath(QStringLiteral("t-diagram-0123456789abcdef.svg")), other);
    writeFile(dir.filePath(QStringLiteral("p.png")), other);

    ReportDocument doc;
    QCPDocumentObject diagrams;
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &diagrams);
    QString error;
    QStringList problems;
    if (!TemplateFile::load(&doc, dir.filePath(QStringLiteral("t.html")), &error, &problems,
                            nullptr, DiagramPicture::ParseWhenDrawn)) {
        if (error.isEmpty())
            fail("a refused template without a reason");
        return 0;
    }
    // Drawn before the background parse is through, as the window may.
    {
        QImage first(620, 300, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&first);
        doc.drawContents(&painter, QRectF(0, 0, 620, 300));
    }
    {
        DeferredDiagrams deferred(&doc);
        QEventLoop loop;
        QObject::connect(&deferred, &DeferredDiagrams::finished, &loop, &QEventLoop::quit);
        if (!deferred.isFinished())
            loop.exec();
    }
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const DiagramPicture picture = QCPDocumentObject::picture(it.fragment().charFormat());
            if (!picture.isNull() && !picture.parse())
                fail("a diagram that failed its parse left in the text");
        }
    }

    // In the editor: every object within the text width.
    doc.setTextWidth(600);
    const qreal width = 600 - 2 * doc.documentMargin();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat() && format.objectType() != QCPDocumentObject::PlotTextFormat)
                continue;
            auto *handler = doc.documentLayout()->handlerForObject(format.objectType());
            const QSizeF size = handler->intrinsicSize(&doc, it.fragment().position(), format);
            if (size.width() > width + 0.5)
                fail("an object wider than the text");
        }
    }
    QImage image(620, 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter, QRectF(0, 0, 620, 900));
    painter.end();

    if (!PdfExport::print(&doc, dir.filePath(QStringLiteral("out.pdf")), &error))
        fail(qPrintable(QStringLiteral("no PDF: ") + error));
    return 0;
}
