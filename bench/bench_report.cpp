// Measures what a report with an embedded diagram costs for short and very
// long recordings: recording the diagram into the document, printing the PDF.
#include "pdfexport.h"
#include "qcpdocumentobject.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int repetitions = 3;

void fillPlot(QCustomPlot *plot, int samples)
{
    plot->resize(700, 400);
    plot->legend->setVisible(true);
    for (int channel = 0; channel < 4; ++channel) {
        QVector<QCPGraphData> data(samples);
        for (int i = 0; i < samples; ++i) {
            // A slow wave with fast ripple, so every pixel column holds detail.
            const double t = double(i) / samples;
            data[i] = QCPGraphData(i, 20 * channel + 10 + 8 * std::sin(2 * M_PI * 5 * t + channel) +
                                          1.5 * std::sin(i * 0.37));
        }
        QCPGraph *graph = plot->addGraph();
        graph->setName(QStringLiteral("P%1").arg(channel + 1));
        graph->setPen(QPen(QColor::fromHsv(channel * 90, 255, 200)));
        graph->data()->set(data, true);
    }
    plot->xAxis->setRange(0, samples - 1);
    plot->yAxis->setRange(-5, 85);
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QVector<int> sizes{120000, 10000000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes << QByteArray(argv[i]).toInt();
    }

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    std::printf("%12s %14s %14s %14s %14s\n", "samples", "SVG bytes", "insert ms", "print ms",
                "pdf bytes");
    for (int samples : sizes) {
        QCustomPlot plot;
        fillPlot(&plot, samples);

        QVector<double> insertMs, printMs;
        int pictureBytes = 0;
        qint64 pdfBytes = 0;
        for (int run = 0; run < repetitions; ++run) {
            QTextDocument doc;
            QCPDocumentObject handler;
            doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &handler);
            QTextCursor cursor(&doc);
            cursor.insertText(QStringLiteral("Recording report\n"));
            cursor.insertText(QStringLiteral("Four channels over the whole measuring time.\n"));

            QElapsedTimer timer;
            timer.start();
            const QTextCharFormat format = QCPDocumentObject::generatePlotFormat(&plot, 600, 300);
            cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
            insertMs << timer.nsecsElapsed() / 1e6;
            pictureBytes = QCPDocumentObject::picture(format).svg().size();

            const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
            QString error;
            timer.restart();
            if (!PdfExport::print(&doc, pdf, &error)) {
                std::fprintf(stderr, "print failed: %s\n", qPrintable(error));
                return 1;
            }
            printMs << timer.nsecsElapsed() / 1e6;
            pdfBytes = QFileInfo(pdf).size();
        }
        std::printf("%12d %14d %14.1f %14.1f %14lld\n", samples, pictureBytes, median(insertMs),
                    median(printMs), static_cast<long long>(pdfBytes));
        std::fflush(stdout);
    }
    std::printf("(median of %d runs each)\n", repetitions);
    return 0;
}
