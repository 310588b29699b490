/*
 * Collects one row per recording of a batch and renders the rows as CSV or as a text document
 * printed to PDF. Results held in memory and results read from a JSON line both end in addRow(),
 * which also counts the verdict; refused recordings end in addRefused(). A row and its counter are
 * added together, so the four counters add up to the number of rows. The cells follow the order of
 * header(), so a change of columns has to be made there, in addRow() and in addRefused() alike.
 */
#include "batchsummary.h"

#include "pdfexport.h"
#include "proceduretexts.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

// A spreadsheet takes a cell starting with = + - @ (or a tab or CR before one) as a formula,
// and names, check names and fields come from files of others: such a cell gets an apostrophe
// in front, which spreadsheets show as text. Signed numbers with their unit stay as they are.
bool readsAsFormula(const QString &text)
{
    // An optional sign, a decimal number with an optional exponent, then at most one space and a
    // unit of letters, %, ° or /. "-12.5 bar" matches and stays a number; "-5+3" and "+49 30 1234"
    // do not and get the apostrophe.
    static const QRegularExpression number(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?( [\\p{L}%\\x{B0}/]+)?$"));
    // The empty text is ruled out first because at(0) needs a character.
    return !text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.at(0)) &&
           !number.match(text).hasMatch();
}

QByteArray csvField(const QString &text)
{
    // The apostrophe goes in before quoting, so in a quoted field it stands inside the quotes as
    // part of the text.
    QByteArray bytes = (readsAsFormula(text) ? QLatin1Char('\'') + text : text).toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r')) {
        // Inner quotes are doubled before the outer ones are added; the other way round the
        // enclosing quotes would be doubled too. The text a"b becomes "a""b".
        bytes.replace('"', "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

QByteArray csvLine(const QStringList &fields)
{
    QByteArray line;
    for (int i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvField(fields.at(i));
    }
    return line + "\r\n";
}

} // namespace

BatchSummary::BatchSummary(const QStringList &columns) : m_columns(columns) {}

QStringList BatchSummary::defaultColumns(const TestProcedure &procedure)
{
    QStringList columns;
    // Checks that share a field would give the same column twice, so repeated names are dropped
    // below and the first one keeps its place.
    for (const ProcedureCheck &check : procedure.checks)
        columns << ProcedureTexts::fieldName(check);
    columns.removeDuplicates();
    return columns;
}

QStringList BatchSummary::header() const
{
    return QStringList{tr("Recording"), tr("Start")} + m_columns +
           QStringList{tr("Verdict"), tr("Failed checks"), tr("Report")};
}

void BatchSummary::addReport(const QString &recording, const TemplateFields::Values &fields,
                             const TestProcedure &procedure, const ProcedureResult &result,
                             const QString &reportFile)
{
    QStringList failedChecks;
    // Results and checks are paired by index, up to the shorter list. Every status other than Pass
    // is listed, so a check that could not be evaluated appears among the failed ones.
    for (int i = 0; i < result.checks.size() && i < procedure.checks.size(); ++i)
        if (result.checks.at(i).status != CheckResult::Pass)
            failedChecks << procedure.checks.at(i).name;
    // An empty verdict is how addRow() learns that there was nothing to judge.
    const QString verdict =
        result.hasVerdict() ? ProcedureResult::verdictText(result.passed()) : QString();
    addRow(recording, fields, verdict, failedChecks, reportFile);
}

void BatchSummary::addResultsLine(const QJsonObject &line)
{
    const QString recording = line.value(QStringLiteral("recording")).toString();
    const QString error = line.value(QStringLiteral("error")).toString();
    const QString output = line.value(QStringLiteral("output")).toString();
    // A line that names an error, or has no output file, counts as refused whatever verdict it
    // carries. Without an error text the reason stays empty.
    if (!error.isEmpty() || output.isEmpty()) {
        addRefused(recording, error);
        return;
    }
    TemplateFields::Values fields;
    const QJsonObject stored = line.value(QStringLiteral("fields")).toObject();
    // toString() yields an empty string for a JSON value of another type, so a field has to be
    // stored as a string to show up in its column.
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
        fields.insert(it.key(), it.value().toString());
    QStringList failedChecks;
    const QJsonArray checks = line.value(QStringLiteral("checks")).toArray();
    // Only the exact lower-case "pass" counts as passed; a missing or unknown result puts the
    // check among the failed ones.
    for (const QJsonValue &check : checks)
        if (check.toObject().value(QStringLiteral("result")).toString() != QLatin1String("pass"))
            failedChecks << check.toObject().value(QStringLiteral("name")).toString();
    addRow(recording, fields, line.value(QStringLiteral("verdict")).toString(), failedChecks,
           output);
}

void BatchSummary::addRow(const QString &recording, const TemplateFields::Values &fields,
                          const QString &verdict, const QStringList &failedChecks,
                          const QString &reportFile)
{
    QStringList row{QFileInfo(recording).fileName(), fields.value(QStringLiteral("start"))};
    for (const QString &column : qAsConst(m_columns))
        row << fields.value(column);
    QString shown = verdict;
    // Three cases: an empty verdict is unjudged, the exact text of verdictText(true) is a pass,
    // and any other text counts as a failure. A verdict from a JSON line must therefore be spelled
    // as verdictText() spells it.
    if (verdict.isEmpty()) {
        shown = tr("no checks");
        ++m_unjudged;
    } else if (verdict == ProcedureResult::verdictText(true)) {
        ++m_passed;
    } else {
        ++m_failed;
    }
    row << shown << failedChecks.join(QStringLiteral("; ")) << QFileInfo(reportFile).fileName();
    m_rows.append(row);
}

void BatchSummary::addRefused(const QString &recording, const QString &reason)
{
    QStringList row{QFileInfo(recording).fileName(), QString()};
    // One empty cell per chosen field, so that the refusal lands in the verdict column and the row
    // is as long as the header.
    for (int i = 0; i < m_columns.size(); ++i)
        row << QString();
    row << tr("refused: %1").arg(reason) << QString() << QString();
    m_rows.append(row);
    ++m_refused;
}

QString BatchSummary::countsText() const
{
    QString text =
        (m_rows.size() == 1 ? tr("1 recording: ") : tr("%1 recordings: ").arg(m_rows.size())) +
        tr("%1 PASS, %2 FAIL, %3 refused").arg(m_passed).arg(m_failed).arg(m_refused);
    // Mentioned only when there are some, as in "2 recordings: 1 PASS, 0 FAIL, 0 refused, 1
    // without checks".
    if (m_unjudged > 0)
        text += tr(", %1 without checks").arg(m_unjudged);
    return text;
}

QByteArray BatchSummary::csv() const
{
    QByteArray bytes = csvLine(header());
    for (const QStringList &row : m_rows)
        bytes += csvLine(row);
    bytes += "\r\n";
    bytes += csvLine({tr("count"), QStringLiteral("PASS"), QString::number(m_passed)});
    bytes += csvLine({tr("count"), QStringLiteral("FAIL"), QString::number(m_failed)});
    bytes += csvLine({tr("count"), tr("no checks"), QString::number(m_unjudged)});
    bytes += csvLine({tr("count"), tr("refused"), QString::number(m_refused)});
    return bytes;
}

void BatchSummary::fill(QTextDocument *doc, const QString &title) const
{
    doc->clear();
    doc->setMetaInformation(QTextDocument::DocumentTitle, title);
    QTextCursor cursor(doc);
    QTextCharFormat heading;
    heading.setFontPointSize(14);
    heading.setFontWeight(QFont::Bold);
    cursor.insertText(title, heading);
    cursor.insertBlock();
    // The default format is passed explicitly, since otherwise the text would go on in the large
    // bold format of the title.
    cursor.insertText(countsText(), QTextCharFormat());
    cursor.insertBlock();

    const QStringList titles = header();
    QTextTableFormat format;
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setBorder(0.5);
    format.setBorderBrush(Qt::gray);
    // Marks the first row as a header, which the layout repeats on every page the table runs over.
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // One row more than there are recordings, for the titles; recording r therefore goes into
    // table row r + 1.
    QTextTable *table = cursor.insertTable(m_rows.size() + 1, titles.size(), format);
    QTextCharFormat small;
    small.setFontPointSize(8);
    QTextCharFormat bold = small;
    bold.setFontWeight(QFont::Bold);
    for (int c = 0; c < titles.size(); ++c)
        table->cellAt(0, c).firstCursorPosition().insertText(titles.at(c), bold);
    for (int r = 0; r < m_rows.size(); ++r)
        for (int c = 0; c < titles.size(); ++c)
            table->cellAt(r + 1, c).firstCursorPosition().insertText(m_rows.at(r).value(c), small);
}

bool BatchSummary::write(const QString &fileName, const QString &title, QString *errorString) const
{
    // The last suffix decides, in any case: "batch.CSV" becomes a CSV, while "batch.csv.pdf" and a
    // name without a suffix become a PDF.
    if (QFileInfo(fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) != 0) {
        QTextDocument doc;
        fill(&doc, title);
        return PdfExport::print(&doc, fileName, errorString);
    }
    // Complete or not at all: a spreadsheet never opens half a batch.
    QSaveFile file(fileName);
    const QByteArray bytes = csv();
    // The chain stops at the first step that fails. After a short write commit() is not reached,
    // so the temporary file is dropped and an earlier file of that name stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *errorString =
            tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        return false;
    }
    return true;
}
