#ifndef REPORTMAKER_H
#define REPORTMAKER_H

#include "loadedtemplate.h"
#include "referencerecording.h"
#include "resultslog.h"
#include "templatefields.h"
#include "testprocedure.h"
#include "uptodatecheck.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

struct BatchItem;
struct CommandLine;

// What became of one recording: its lines for the error stream (warnings, the failure or the
// progress line) and its results line, kept until its turn comes, so that reports made at once
// tell about themselves in the order of the recordings.
struct ReportOutcome
{
    enum Status { Written, Kept, Failed };
    Status status = Failed;
    bool incomplete = false;    // the recording ends before its declared samples
    bool verdictFailed = false; // the verdict is FAIL
    QStringList messages;
    QJsonObject result;

    QJsonObject toJson() const;
    static ReportOutcome fromJson(const QJsonObject &json);
};

// Makes the report of one recording at a time from a template read once: fields filled,
// diagrams drawn afresh, the test procedure's verdict, the PDF; or keeps the report when it is
// up to date. Used alike by a run that makes its reports itself and by its worker processes.
class ReportReadAhead;

class ReportMaker
{
    Q_DECLARE_TR_FUNCTIONS(ReportMaker)

public:
    explicit ReportMaker(const CommandLine &commandLine);
    ~ReportMaker();

    // Begins reading a recording whose report is made next, so that the read overlaps loading
    // the template; make() takes the read over when it comes to the same path.
    void readAhead(const QString &recording);

    // As TemplateFile::load, for the template of the command line.
    bool loadTemplate(QString *errorString, QStringList *problems = nullptr,
                      QStringList *files = nullptr);
    const QTextDocument &templateDocument() const { return m_template.document(); }
    // The report's own fields: the template's defaults, then the --fields file, then --set.
    // False, with *errorString set, when the file cannot be read.
    bool readUserFields(QString *errorString);
    const TemplateFields::Values &userValues() const { return m_userValues; }
    const TestProcedure &procedure() const { return m_procedure; }
    // Why the template's reference run cannot judge; empty when it can or there is none.
    const QString &referenceProblem() const { return m_referenceWhyNone; }
    const ResultsLog &results() const { return m_results; }

    // number of total for the progress line.
    ReportOutcome make(const BatchItem &item, int number, int total);
    // A recording whose report is not made, for reason.
    ReportOutcome refuse(const QString &recording, const QString &reason) const;

    // The error stream's lines: "tracebook: FILE: reason", "tracebook: FILE: warning: text".
    static QString failureLine(const QString &file, const QString &reason);
    static QString warningLine(const QString &file, const QString &text);

private:
    const CommandLine &m_commandLine;
    LoadedTemplate m_template;
    TestProcedure m_procedure;
    ResultsLog m_results;
    UpToDateCheck::Inputs m_inputs;
    QByteArray m_templateSha256; // for the report ID
    TemplateFields::Values m_userValues;
    std::shared_ptr<const ReferenceRecording> m_reference; // read once, shared by every report
    QString m_referenceWhyNone;
    std::unique_ptr<ReportReadAhead> m_readAhead;
};

#endif // REPORTMAKER_H
