// Writes a report template as a lab would make it in the window: a heading and
// lines with fields, the recording's diagram (inserted as PDF<-Diag does, with
// cursors at the given times) and a table of the channels' fields. The diagram
// goes through the window's own view, so its stored redraw state is real.
//
//   make_report_template RECORDING.csv TEMPLATE.html [CURSOR_MS ...]

#include "appidentity.h"
#include "qcpdocumentobject.h"
#include "readoutformat.h"
#include "recordingplot.h"
#include "recordingreader.h"
#include "reportdocument.h"
#include "templatefile.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextCursor>
#include <qcustomplot.h>

#include <cstdio>

namespace {

// The window's diagram size boxes start at these.
constexpr int DiagramWidth = 600;
constexpr int DiagramHeight = 300;

const char *const Heading = "<h2>Test report {{recording}}</h2>"
                            "<p>Started {{start}}: {{samples}} samples over {{duration}}, "
                            "one every {{timebase}}.</p>";

QString channelTable()
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                                  "<tr><th>Channel</th><th>Full scale</th><th>Minimum</th>"
                                  "<th>Maximum</th><th>Mean</th></tr>");
    for (int n = 1; n <= 4; ++n)
        html += QStringLiteral("<tr><td>P%1</td><td>{{fullscale%1}} {{unit%1}}</td>"
                               "<td>{{min%1}}</td><td>{{max%1}}</td><td>{{mean%1}}</td></tr>")
                    .arg(n);
    return html + QStringLiteral("</table>");
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppIdentity::apply();
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_report_template RECORDING.csv TEMPLATE.html "
                             "[CURSOR_MS ...]\n");
        return 2;
    }

    Recording recording;
    QString error;
    if (!RecordingReader::readFile(args.at(1), &recording, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    const double msPerKey = recording.tb > 0 ? recording.tb : 1;
    const QString label =
        ReadoutFormat::timeAxisLabel(recording.ts, QCoreApplication::applicationVersion());

    QCustomPlot plot;
    plot.resize(900, 500);
    RecordingPlot view(&plot, RecordingPlot::standardColors());
    view.setupPlot();
    view.setRecording(std::move(recording), label);
    for (int i = 3; i < args.size(); ++i)
        view.addCursor(args.at(i).toDouble() / msPerKey);
    plot.replot();

    ReportDocument doc;
    QCPDocumentObject diagrams;
    doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &diagrams);
    const QTextCharFormat diagram = view.recordDiagram(DiagramWidth, DiagramHeight, &error);
    if (QCPDocumentObject::picture(diagram).isNull()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(1)), qPrintable(error));
        return 1;
    }
    QTextCursor cursor(&doc);
    cursor.insertHtml(QString::fromUtf8(Heading));
    cursor.insertBlock();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), diagram);
    cursor.insertBlock();
    cursor.insertHtml(channelTable());

    if (!TemplateFile::save(&doc, args.at(2), &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(2)), qPrintable(error));
        return 1;
    }
    return 0;
}
