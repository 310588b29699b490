#ifndef REPORTSETTINGS_H
#define REPORTSETTINGS_H

#include "templatefields.h"

#include <QCoreApplication>
#include <QPair>
#include <QString>
#include <QVector>

class QTextDocument;

// What a template says about its report besides its text: whether its pages carry their
// furniture (a footer with the report's ID, "Page x of y" and the zone of its times, the header
// line, the end mark), the header line, and the report's own fields (customer, serial number,
// operator...) with their default values. It travels with the document and is stored in the
// template's head as a JSON block:
//
//   <script type="application/json" id="tracebook-report">{"pageFurniture": true, ...}</script>
//
// A template saved before there were such settings has none and gets the furniture: it is drawn
// in the page margins, so no page of such a report breaks elsewhere than before, and a report
// that names every page and its end is what a record needs.
struct ReportSettings
{
    Q_DECLARE_TR_FUNCTIONS(ReportSettings)

public:
    using Field = QPair<QString, QString>; // name, default value

    bool pageFurniture = true;
    QString header;        // may hold {{fields}}; empty for none
    QVector<Field> fields; // in the order the user gave them

    TemplateFields::Values fieldValues() const;
    bool operator==(const ReportSettings &other) const;
    bool operator!=(const ReportSettings &other) const { return !(*this == other); }

    static ReportSettings of(const QTextDocument *doc);
    static void set(QTextDocument *doc, const ReportSettings &settings);

    // The HTML with the settings' block in its head; unchanged for the defaults.
    static QString embed(const QString &html, const ReportSettings &settings);
    // Takes the settings' block out of html. Without one, the defaults; a broken one gives the
    // defaults too, with the reason in *problem.
    static ReportSettings extract(QString *html, QString *problem);
};

Q_DECLARE_METATYPE(ReportSettings)

#endif // REPORTSETTINGS_H
