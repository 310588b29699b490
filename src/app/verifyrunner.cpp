/*
 * Checks a report PDF against the record attached to it, in stages that share one temporary folder
 * and three lists of result lines. It reads the record, extracts and hashes the embedded
 * recording, recomputes the report ID and searches the page text for the printed values. If the
 * template and recording still have their recorded hashes, it builds a second PDF from them and
 * compares fields and page text with the first. Failures before the first line of output end the
 * run at once; later ones are collected, so one run reports them together.
 */
#include "verifyrunner.h"

#include "attachedfiles.h"
#include "commandline.h"
#include "diagramredraw.h"
#include "pdfexport.h"
#include "pdfpagetext.h"
#include "procedurefields.h"
#include "qcpdocumentobject.h"
#include "quotedtext.h"
#include "recording.h"
#include "recordingarchive.h"
#include "recordingfields.h"
#include "recordingreader.h"
#include "reportdocument.h"
#include "reportidentity.h"
#include "reportprovenance.h"
#include "reportrecord.h"
#include "sha256.h"
#include "templatefields.h"
#include "templatefile.h"
#include "templateprocedure.h"
#include "timezonechoice.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

#include <ctime>

namespace {

// Limits the differing text lines listed for the whole report, not for each page. The result stays
// a failure however many lines are left out.
constexpr int MaxLinesShown = 10;

QString native(const QString &fileName)
{
    return QuotedText::shortened(QDir::toNativeSeparators(fileName));
}

QString quoted(const QString &text)
{
    return QStringLiteral("\"%1\"").arg(QuotedText::shortened(text, 120));
}

// Serves both the PDF under test and the one made again, so the message says "its pages" and the
// caller adds which report is meant where that is needed.
bool pageLines(const QString &pdfFile, QVector<QStringList> *pages, QString *errorString)
{
    QString why;
    if (PdfPageText::read(pdfFile, pages, &why))
        return true;
    *errorString = VerifyRunner::tr("its pages cannot be read: %1").arg(why);
    return false;
}

// The name comes from the PDF's record and is joined to the temporary folder's path, so it must be
// a single path component. A separator or ".." would let the extracted file land outside that
// folder.
bool safeName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && name.size() <= 255;
}

} // namespace

int VerifyRunner::run(const CommandLine &commandLine, QTextStream &out, QTextStream &err)
{
    const QString pdf = commandLine.verify;
    // Returns the exit code, so a caller can write "return refuse(...)". It is for conditions that
    // leave nothing to compare; findings about the report go into the lists below instead.
    const auto refuse = [&](const QString &why) {
        err << "tracebook: " << QDir::toNativeSeparators(pdf) << ": " << why << Qt::endl;
        return 1;
    };

    AttachedFiles files;
    QString error;
    if (!files.open(pdf, &error))
        return refuse(error);
    QByteArray json;
    if (!files.readAll(QString::fromLatin1(ReportRecord::AttachmentName), ReportRecord::MaxBytes,
                       &json, &error))
        return refuse(tr("it carries no record of how it was made, so it cannot be verified (%1)")
                          .arg(error));
    ReportRecord record;
    if (!ReportRecord::fromJson(json, &record, &error))
        return refuse(error);
    if (!safeName(record.recordingName))
        return refuse(tr("its record names the recording %1, which is no file name")
                          .arg(quoted(record.recordingName)));

    // Only differences decides the exit code. A line in notChecked is printed but leaves the
    // result at 0.
    QStringList matched;
    QStringList differences;
    QStringList notChecked;
    out << tr("%1: report %2, made from %3 with the template %4")
               .arg(QDir::toNativeSeparators(pdf), record.reportId, record.recordingName,
                    record.templateName)
        << Qt::endl;

    // The embedded recording, written out for making the report again, and hashed on the way.
    QTemporaryDir folder;
    if (!folder.isValid())
        return refuse(tr("cannot make a temporary folder: %1").arg(folder.errorString()));
    const QString recordingFile = folder.filePath(record.recordingName);
    QFile file(recordingFile);
    Sha256 hash;
    // The attachment is read only if the output file could be opened. Each block is hashed as it
    // is written, so the hash covers the same bytes that the report is later made from, and a
    // short write counts as failure.
    bool extracted =
        file.open(QIODevice::WriteOnly) && files.read(
                                               record.recordingName, RecordingArchive::MaxBytes,
                                               [&](const char *data, qint64 size) {
                                                   hash.add(data, size);
                                                   return file.write(data, size) == size;
                                               },
                                               &error);
    // QFile buffers its writes, so a full disk may show up only when the buffer is flushed.
    if (extracted && !file.flush())
        extracted = false, error = file.errorString();
    // Closed here because the recording reader opens the same file by name further down.
    file.close();
    // Stays empty when the extraction failed, so it cannot equal a recorded hash and the report is
    // not made again from a partial file.
    QByteArray sha256;
    if (!extracted) {
        differences << tr("the recording %1 cannot be taken out of the PDF: %2")
                           .arg(record.recordingName, error);
    } else {
        sha256 = hash.hex();
        if (sha256 != record.recordingSha256)
            differences << tr("the embedded recording %1 was changed: its SHA-256 is %2, the "
                              "report gives %3")
                               .arg(record.recordingName, QString::fromLatin1(sha256),
                                    QString::fromLatin1(record.recordingSha256));
        else
            matched << tr("the embedded recording %1 has the SHA-256 the report gives, %2")
                           .arg(record.recordingName, QString::fromLatin1(sha256));
    }

    // Worked out from the values in the record, not from the extracted file. A changed recording
    // and a report ID that does not fit are therefore separate findings.
    const QString reportId =
        ReportIdentity::reportId(record.recordingSha256, record.templateSha256, record.userFields);
    if (reportId != record.reportId)
        differences << tr("the report ID %1 does not follow from the recording, template and "
                          "fields the report names (that gives %2)")
                           .arg(record.reportId, reportId);
    // The record holds these two values both as members of their own and, possibly, among its
    // fields. Where the field is present the two must agree; where it is absent there is nothing
    // to compare.
    for (const auto &[field, value] :
         {std::pair(QString::fromLatin1(ReportProvenance::ReportIdField), record.reportId),
          std::pair(QString::fromLatin1(ReportProvenance::RecordingSha256Field),
                    QString::fromLatin1(record.recordingSha256))}) {
        if (record.fields.contains(field) && record.fields.value(field) != value)
            differences << tr("{{%1}} reads %2 in the record, not %3")
                               .arg(field, quoted(record.fields.value(field)), quoted(value));
    }

    // What the template printed must still stand in the page text.
    QVector<QStringList> pages;
    if (!pageLines(pdf, &pages, &error)) {
        differences << error;
    } else {
        // Without any blanks, as a long value (a SHA-256) may be broken over two lines.
        const auto squeezed = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("\\s+")));
            return text;
        };
        // The pages are run together into one string, so a value broken across a page boundary is
        // found as well.
        const QString text = [&] {
            QString all;
            for (const QStringList &page : qAsConst(pages))
                all += squeezed(page.join(QString()));
            return all;
        }();
        int found = 0;
        for (const QString &field : qAsConst(record.printed)) {
            // A printed field without a recorded value is skipped: it is neither counted as found
            // nor reported.
            if (!record.fields.contains(field))
                continue;
            const QString value = record.fields.value(field).simplified();
            // An empty value has nothing to search for and counts as found. A value such as "12.5
            // V" is sought as "12.5V", because the page text has lost its blanks too.
            if (value.isEmpty() || text.contains(squeezed(value)))
                ++found;
            else
                differences << tr("{{%1}} is %2, which the page text no longer shows")
                                   .arg(field, quoted(value));
        }
        if (found > 0)
            matched << tr("the page text shows the values of the %1 fields the template printed")
                           .arg(found);
    }

    // Made again, when the template is at hand as it was.
    const QString templatePath =
        commandLine.templatePath.isEmpty() ? record.templatePath : commandLine.templatePath;
    // An empty hash stands for a path that is not a regular file, which the first branch below
    // reports as a template not at hand.
    const QByteArray templateSha256 =
        QFileInfo(templatePath).isFile() ? ReportIdentity::fileSha256(templatePath) : QByteArray();
    if (templateSha256.isEmpty()) {
        notChecked << tr("the report was not made again: the template %1 is not at hand (give "
                         "it with --template)")
                          .arg(native(templatePath));
    } else if (templateSha256 != record.templateSha256) {
        notChecked << tr("the report was not made again: the template %1 is not the one it was "
                         "made with (its SHA-256 is %2, the report gives %3)")
                          .arg(native(templatePath), QString::fromLatin1(templateSha256),
                               QString::fromLatin1(record.templateSha256));
    } else if (sha256 != record.recordingSha256) {
        notChecked << tr("the report was not made again: its recording was changed");
    } else {
        // The times as they were printed, in the zone the report was made in.
        if (!record.timeZone.isEmpty() && QTimeZone(record.timeZone).isValid())
            TimeZoneChoice::choose(QString::fromUtf8(record.timeZone), nullptr);
        ReportDocument doc;
        QCPDocumentObject diagrams;
        // Qt's text layout draws custom objects only through a handler registered for their type,
        // so this has to be in place before the document is printed.
        doc.documentLayout()->registerHandler(QCPDocumentObject::PlotTextFormat, &diagrams);
        Recording recording;
        const QString again = folder.filePath(QStringLiteral("again.pdf"));
        // The && chain stops at the first failure, so error still holds the reason that is
        // reported below.
        bool made = TemplateFile::load(&doc, templatePath, &error) &&
                    RecordingReader::readFile(recordingFile, &recording, &error);
        TemplateFields::Values values;
        if (made) {
            const TestProcedure procedure = TemplateProcedure::of(&doc);
            const QString name = QFileInfo(record.recordingName).completeBaseName();
            // Must come before the redraw is constructed, which takes over the recording by
            // std::move.
            values = recordingFields(recording, name);
            DiagramRedraw redraw(std::move(recording), name,
                                 QCoreApplication::applicationVersion());
            const ProcedureResult result = redraw.judge(procedure);
            values.insert(procedureFields(procedure, result));
            // User fields go in after the computed ones and replace those of the same name. The
            // report ID and the recording's hash follow last, so a user field cannot stand in for
            // them.
            for (auto it = record.userFields.cbegin(); it != record.userFields.cend(); ++it)
                values.insert(it.key(), it.value());
            // The recomputed ID is used, not the recorded one, so a record with an ID that does
            // not follow also differs in this field.
            values.insert(QString::fromLatin1(ReportProvenance::ReportIdField), reportId);
            values.insert(QString::fromLatin1(ReportProvenance::RecordingSha256Field),
                          QString::fromLatin1(sha256));
            TemplateFields::fill(&doc, values);
            // A negative result from apply is a failure, while zero is accepted. The PDF is
            // printed only after the diagrams have been applied.
            made = redraw.apply(&doc, &error) >= 0 && PdfExport::print(&doc, again, &error, values);
        }
        if (!made) {
            differences << tr("the report cannot be made again: %1").arg(error);
        } else {
            // The keys of both sides are joined, so a field that only one of them has is reported
            // too. Sorting keeps the order of the output stable.
            QStringList keys = record.fields.keys();
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                if (!record.fields.contains(it.key()))
                    keys << it.key();
            keys.sort();
            int same = 0;
            for (const QString &key : qAsConst(keys)) {
                const QString before = record.fields.value(key);
                const QString now = values.value(key);
                // value() gives an empty string for a missing key, so the contains() calls are
                // needed to tell a missing field from an empty one.
                if (before == now && record.fields.contains(key) && values.contains(key))
                    ++same;
                else
                    differences << tr("{{%1}} reads %2 in the report, %3 made again")
                                       .arg(key, quoted(before), quoted(now));
            }
            QVector<QStringList> remade;
            if (!pageLines(again, &remade, &error)) {
                differences << tr("the report made again cannot be read: %1").arg(error);
            } else {
                if (remade.size() != pages.size())
                    differences << tr("the report has %1 pages, made again %2")
                                       .arg(pages.size())
                                       .arg(remade.size());
                int shown = 0;
                // Only pages that both reports have are compared line by line; surplus pages show
                // up in the page count above.
                for (int p = 0; p < qMin(pages.size(), remade.size()); ++p) {
                    const QStringList &a = pages.at(p);
                    const QStringList &b = remade.at(p);
                    for (int l = 0; l < qMax(a.size(), b.size()) && shown < MaxLinesShown; ++l) {
                        const QString printed = a.value(l);
                        const QString expected = b.value(l);
                        if (printed == expected)
                            continue;
                        differences << tr("page %1, line %2 reads %3, made again %4")
                                           .arg(p + 1)
                                           .arg(l + 1)
                                           .arg(quoted(printed), quoted(expected));
                        ++shown;
                    }
                }
                // Compares the whole text again, since the loop above stops listing at its limit
                // and leaves out surplus pages.
                if (remade == pages)
                    matched << (pages.size() == 1
                                    ? tr("made again with %1: %2 fields and the page's text "
                                         "are the same")
                                          .arg(native(templatePath))
                                          .arg(same)
                                    : tr("made again with %1: %2 fields and the text of all %3 "
                                         "pages are the same")
                                          .arg(native(templatePath))
                                          .arg(same)
                                          .arg(pages.size()));
            }
        }
    }

    for (const QString &line : qAsConst(matched))
        out << "  " << tr("ok: %1").arg(line) << Qt::endl;
    for (const QString &line : qAsConst(notChecked))
        out << "  " << tr("not checked: %1").arg(line) << Qt::endl;
    for (const QString &line : qAsConst(differences))
        out << "  " << tr("DIFFERS: %1").arg(line) << Qt::endl;
    // A report that was not made again can still end here with 0, provided the other checks found
    // no difference.
    if (differences.isEmpty()) {
        out << tr("Verified: nothing differs.") << Qt::endl;
        return 0;
    }
    out << (differences.size() == 1 ? tr("Not verified: 1 difference.")
                                    : tr("Not verified: %1 differences.").arg(differences.size()))
        << Qt::endl;
    return 1;
}
