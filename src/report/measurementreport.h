#ifndef MEASUREMENTREPORT_H
#define MEASUREMENTREPORT_H

#include <QColor>
#include <QString>
#include <QVector>

class MeasurementTable;
class QTextCursor;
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

private:
    MeasurementReport() = delete;
};

#endif // MEASUREMENTREPORT_H
