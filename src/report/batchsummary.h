#ifndef BATCHSUMMARY_H
#define BATCHSUMMARY_H

#include "templatefields.h"
#include "testprocedure.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QTextDocument;

// One page for a whole batch: a row per recording in the order given (its name, start time,
// the chosen fields, verdict, failed checks and the report's file name) and the counts of PASS,
// FAIL and refused recordings. A recording without a report is listed as refused with its
// reason, never left out. Written as a PDF with the reports' page look, or as CSV for
// spreadsheets (RFC 4180, UTF-8: the table, an empty line, then one "count" line each for
// PASS, FAIL, no verdict and refused), both replacing the file only once complete.
class BatchSummary
{
    Q_DECLARE_TR_FUNCTIONS(BatchSummary)

public:
    // columns: field names ("hold.P1.drop", "max1", ...), each a column after the start time.
    explicit BatchSummary(const QStringList &columns);

    void addReport(const QString &recording, const TemplateFields::Values &fields,
                   const TestProcedure &procedure, const ProcedureResult &result,
                   const QString &reportFile);
    void addRefused(const QString &recording, const QString &reason);
    // A recording as its line of --results tells it (made, kept or refused), so that reports
    // made by other processes can be listed.
    void addResultsLine(const QJsonObject &line);

    int passed() const { return m_passed; }
    int failed() const { return m_failed; }
    int refused() const { return m_refused; }
    int unjudged() const { return m_unjudged; }

    QStringList header() const;
    QVector<QStringList> rows() const { return m_rows; }
    // "3 recordings: 1 PASS, 1 FAIL, 1 refused".
    QString countsText() const;

    QByteArray csv() const;
    // The summary as a report document: title, counts, table.
    void fill(QTextDocument *doc, const QString &title) const;
    // By the name's suffix: ".csv" a CSV, anything else a PDF.
    bool write(const QString &fileName, const QString &title, QString *errorString) const;

    // The default columns of a procedure: every check's field.
    static QStringList defaultColumns(const TestProcedure &procedure);

private:
    void addRow(const QString &recording, const TemplateFields::Values &fields,
                const QString &verdict, const QStringList &failedChecks, const QString &reportFile);
    QStringList m_columns;
    QVector<QStringList> m_rows;
    int m_passed = 0;
    int m_failed = 0;
    int m_refused = 0;
    int m_unjudged = 0;
};

#endif // BATCHSUMMARY_H
