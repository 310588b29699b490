// Where loading a template's diagrams goes, in one process: the template loaded with its diagrams
// parsed at once and parsed when drawn, and for its diagram files the parts of a parse (reading
// the XML alone, QtSvg's parse alone, the whole checked parse). For a template from
// bench_diagramtemplate.
//
//   bench_diagramload TEMPLATE.html
#include "diagrampicture.h"
#include "templatefile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Times loading a template with its diagrams parsed at once and parsed when drawn, then splits the
// cost of parsing the diagram files that lie beside it. main reads those SVG files into memory
// first, so the three parse timings include no disk access. Every figure passes through medianMs,
// and the parse figures cover the whole set of files until the last print divides them per
// diagram.
constexpr int repetitions = 5;

// Sorts the five times and takes index 5 / 2 = 2, the third smallest, so one slow run, such as a
// first one with cold caches, does not shift the result.
double medianMs(const std::function<void()> &run)
{
    QVector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TEMPLATE.html\n", argv[0]);
        return 2;
    }
    const QString fileName = QString::fromLocal8Bit(argv[1]);
    QVector<QByteArray> files;
    const QDir folder = QFileInfo(fileName).absoluteDir();
    for (const QString &name : folder.entryList({QStringLiteral("*-diagram-*.svg")})) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened is left out of the list, and so out of the per-diagram
        // division too.
        if (file.open(QIODevice::ReadOnly))
            files << file.readAll();
    }
    // At least 1, so a template without diagram files does not divide by zero.
    const double n = qMax(1, files.size());

    const auto load = [&](DiagramPicture::Parsing parsing) {
        return medianMs([&] {
            // A fresh document for each run, so no run finds content left by the one before;
            // creating and destroying it is part of the time.
            QTextDocument doc;
            QString error;
            if (!TemplateFile::load(&doc, fileName, &error, nullptr, nullptr, parsing))
                std::fprintf(stderr, "%s\n", qPrintable(error));
        });
    };
    std::printf("%d diagram files, median of %d runs\n", files.size(), repetitions);
    std::printf("%-40s %10.1f ms\n", "template load, diagrams parsed at once",
                load(DiagramPicture::ParseNow));
    std::printf("%-40s %10.1f ms\n", "template load, parsed when drawn",
                load(DiagramPicture::ParseWhenDrawn));
    const double xml = medianMs([&] {
        for (const QByteArray &svg : qAsConst(files)) {
            QXmlStreamReader reader(svg);
            // atEnd also turns true on an XML error, so a malformed file ends the loop.
            while (!reader.atEnd())
                reader.readNext();
        }
    });
    const double qtsvg = medianMs([&] {
        for (const QByteArray &svg : qAsConst(files)) {
            QSvgRenderer renderer;
            renderer.load(svg);
        }
    });
    const double whole = medianMs([&] {
        for (const QByteArray &svg : qAsConst(files)) {
            QString why;
            DiagramPicture::fromSvg(svg, &why);
        }
    });
    std::printf(
        "per diagram: reading the XML %.2f ms, QtSvg's parse %.2f ms, checked parse %.2f ms\n",
        xml / n, qtsvg / n, whole / n);
    return 0;
}
