#ifndef REPORTOUTPUT_H
#define REPORTOUTPUT_H

#include "pdfattachment.h"
#include "recordingarchive.h"
#include "templatefields.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ProcedureControls;
class QTextDocument;
class ReportProvenance;
class QTextEdit;
class RecordingPlot;

// The window's report as the PDF, the printer and the print preview get it: the editor keeps
// its fields as typed, the copy that is printed gets the report's own fields and, with a
// recording, the recording's, the procedure's and the report ID with the recording's SHA-256,
// as on the command line. A PDF also carries the recording, the procedure and the record of its
// making, so --verify can check it. That needs the recording file as it was loaded; the
// template is the editor's file while the report is as saved there, else the report itself.
class ReportOutput
{
    Q_DECLARE_TR_FUNCTIONS(ReportOutput)

public:
    // recordingName: the name fields give the recording; templateFile: the file the report was
    // last loaded from or saved to, empty when none.
    ReportOutput(QTextEdit *editor, RecordingPlot *diagram, const ProcedureControls *procedure,
                 std::function<QString()> recordingName, std::function<QString()> templateFile);

    ~ReportOutput();

    // The file of the recording shown, as it is now; empty when there is none.
    void setRecordingFile(const QString &path);

    enum Use { Print, Pdf };
    struct Prepared
    {
        Prepared();
        ~Prepared();
        QTextDocument *document = nullptr; // the copy, or the editor's own when nothing is filled
        std::unique_ptr<QTextDocument> copy;
        TemplateFields::Values fields;
        std::unique_ptr<ReportProvenance> provenance; // for a PDF of a recording
    };
    // Starts reading and compressing the recording for a PDF now, so that it is ready or nearly
    // when the PDF is written (while the user picks the file name); null without a recording.
    std::unique_ptr<RecordingArchive> startArchive() const;
    // False with *errorString when a field of the report's own clashes with the recording's, or
    // when the recording file changed or went since it was loaded. archive: from startArchive.
    bool prepare(Prepared *out, QString *errorString, Use use = Print,
                 std::unique_ptr<RecordingArchive> archive = nullptr) const;
    // What the PDF of a prepared report carries besides its pages; false with *errorString when
    // the recording cannot be read for it.
    bool attachments(const Prepared &report, QList<PdfAttachment> *out, QString *errorString) const;

private:
    QTextEdit *m_editor;
    RecordingPlot *m_diagram;
    const ProcedureControls *m_procedure;
    std::function<QString()> m_recordingName;
    std::function<QString()> m_templateFile;
    QString m_recordingFile;
    qint64 m_recordingSize = -1;
    QDateTime m_recordingModified;
    // The recording file's SHA-256 once taken for a print: it cannot change without its size
    // or time changing, which prepare() refuses.
    mutable QByteArray m_recordingSha256;
};

#endif // REPORTOUTPUT_H
