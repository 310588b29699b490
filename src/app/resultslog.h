#ifndef RESULTSLOG_H
#define RESULTSLOG_H

#include "templatefields.h"
#include "testprocedure.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The machine-readable account of a batch (--results FILE): one JSON object per line and per
// recording, in the order given: the recording and template with their SHA-256, the report
// written, every field, every check with its value, limits and result, the verdict and any
// error. Written in one piece when the run ends, replacing the file atomically, so a script
// never reads half a run.
class ResultsLog
{
    Q_DECLARE_TR_FUNCTIONS(ResultsLog)

public:
    explicit ResultsLog(const QString &templatePath);

    // One recording's line. output is empty when no report was written; error empty on success.
    void add(const QString &recording, const QString &output, const TemplateFields::Values &fields,
             const TestProcedure &procedure, const ProcedureResult *result, const QString &error);
    // The same line, made where the report is made (a worker process), to append() elsewhere.
    // recordingHash as sha256() gives it, empty when the recording cannot be read.
    QJsonObject line(const QString &recording, const QString &recordingHash, const QString &output,
                     const TemplateFields::Values &fields, const TestProcedure &procedure,
                     const ProcedureResult *result, const QString &error) const;
    void append(const QJsonObject &line) { m_lines.append(line); }
    // A line stored when the report was made, for the same report kept by this run: the
    // recording, template and report under this run's names.
    QJsonObject kept(QJsonObject stored, const QString &recording, const QString &output) const;
    QString templateHash() const { return m_templateHash; }

    bool write(const QString &fileName, QString *errorString) const;

    // Lower-case hex; empty, with the reason in *errorString, when the file cannot be read.
    static QString sha256(const QString &fileName, QString *errorString = nullptr);

private:
    QString m_template;
    QString m_templateHash;
    QJsonArray m_lines;
};

#endif // RESULTSLOG_H
