// Writes a template with a given number of diagrams, each a different plot of four channels
// recorded the way the window records one, for bench/diagram_figures.sh. The same text comes
// with 0 diagrams, so a template and its floor differ only in their diagrams.
//
//   bench_diagramtemplate OUT.html DIAGRAMS [SAMPLES]
#include "qcpdocumentobject.h"
#include "templatefile.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <qcustomplot.h>

#include <cmath>
#include <cstdio>

namespace {

// Builds a text document with numbered paragraphs, puts a picture of a freshly filled plot after
// each of the first ones, and saves it as a template. The variant is the diagram's index and
// changes frequency, phase and axis label, so the pictures differ. Channel k swings at most 8 +
// 1.5 = 9.5 around 20k + 10: channel 0 stays within 0.5 to 19.5 and channel 3 within 60.5 to 79.5,
// so the curves never overlap and fit the axis from -5 to 85. Keys are written in ascending order,
// as passing true to set promises.
void fillPlot(QCustomPlot *plot, int samples, int variant)
{
    plot->resize(700, 400);
    plot->legend->setVisible(true);
    for (int channel = 0; channel < 4; ++channel) {
        QVector<QCPGraphData> data(samples);
        for (int i = 0; i < samples; ++i) {
            const double t = double(i) / samples;
            data[i] = QCPGraphData(
                i, 20 * channel + 10 +
                       8 * std::sin(2 * M_PI * (3 + variant % 7) * t + channel + variant) +
                       1.5 * std::sin(i * 0.37));
        }
        QCPGraph *graph = plot->addGraph();
        graph->setName(QStringLiteral("P%1").arg(channel + 1));
        graph->setPen(QPen(QColor::fromHsv(channel * 90, 255, 200)));
        graph->data()->set(data, true);
    }
    plot->xAxis->setRange(0, samples - 1);
    plot->yAxis->setRange(-5, 85);
    plot->xAxis->setLabel(QStringLiteral("Time (ms)"));
    plot->yAxis->setLabel(QStringLiteral("Run %1").arg(variant + 1));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.html DIAGRAMS [SAMPLES]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // toInt gives 0 for text that is not a number, which writes the paragraphs without diagrams.
    const int diagrams = QByteArray(argv[2]).toInt();
    const int samples = argc > 3 ? QByteArray(argv[3]).toInt() : 20000;

    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Test series\n"));
    // Runs for the larger of 50 and the number of diagrams: 0 or 10 diagrams give 50 paragraphs,
    // 60 diagrams give 60.
    for (int i = 0; i < 50 || i < diagrams; ++i) {
        cursor.insertText(QStringLiteral("Run %1: the four channels over the whole measuring "
                                         "time, with the pressure drop of the hold phase.\n")
                              .arg(i + 1));
        if (i >= diagrams)
            continue;
        QCustomPlot plot;
        fillPlot(&plot, samples, i);
        QString error;
        const QTextCharFormat format =
            QCPDocumentObject::generatePlotFormat(&plot, 600, 300, 1.0, &error);
        // A null picture in the format is what marks a failed recording; the error text only
        // explains it.
        if (QCPDocumentObject::picture(format).isNull()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Qt anchors an inline object at this one character, and the character's format carries
        // the diagram.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
        cursor.insertText(QStringLiteral("\n"));
    }
    QString error;
    if (!TemplateFile::save(&doc, out, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
