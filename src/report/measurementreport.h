#ifndef MEASUREMENTREPORT_H
#define MEASUREMENTREPORT_H

#include <QColor>
#include <QString>
#include <QVector>

class MeasurementTable;
class QTextCursor;
class QTextDocument;
class QTextTable;

// Writes a measurement into the report as text: a caption line, then a table with a header row
// of column titles and one row per measured quantity, its title in the given colour. Being text,
// it can be edited, goes into templates and can be found in the PDF.
class MeasurementReport
{
public:
    // Replaces a selection, starts a new paragraph unless the cursor stands at the start of one,
    // and leaves the cursor in the paragraph after the table.
    static QTextTable *insert(QTextCursor &cursor, const QString &caption,
                              const MeasurementTable &table, const QVector<QColor> &rowColors);

    // The caption line above a measurement of that recording. A recording that ended early says
    // so in it: its measurements cover only the samples it holds.
    static QString caption(const QString &recording, const QString &startTime,
                           qint64 samplesMissing = 0, qint64 samplesDeclared = 0);

    // The measurement tables insert() wrote into doc, in document order, recognised by their
    // titles.
    static QVector<QTextTable *> tables(QTextDocument *doc);
    // The times of a table's cursors A and B in milliseconds; 0, 1 or 2 of them. insert() keeps
    // them as data at the start of the time cells (named anchors, which the HTML of a template
    // keeps), so a time text edited after its first character does not lose them; tables
    // without them (saved by version 1.0) are read from the time row's text.
    static QVector<double> cursorTimes(QTextTable *table);
    // Writes another measurement into a table insert() made, and its caption into the line
    // above it, keeping their formats.
    static void refill(QTextTable *textTable, const QString &caption,
                       const MeasurementTable &table);

private:
    MeasurementReport() = delete;
};

#endif // MEASUREMENTREPORT_H
