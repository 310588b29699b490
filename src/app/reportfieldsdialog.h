#ifndef REPORTFIELDSDIALOG_H
#define REPORTFIELDSDIALOG_H

#include "reportsettings.h"

#include <QDialog>
#include <QSet>

class QCheckBox;
class QLineEdit;
class QTableWidget;

// The report's own fields with their default values (customer, item, serial number...), its
// header line and whether its pages carry their furniture. OK refuses a name that is no field
// name, is given twice, or is one the program fills itself, and says which.
class ReportFieldsDialog : public QDialog
{
    Q_OBJECT

public:
    ReportFieldsDialog(const ReportSettings &settings, const QSet<QString> &reserved,
                       QWidget *parent = nullptr);

    ReportSettings settings() const;
    // Why the fields as entered cannot be kept; empty when they can.
    QString problem() const;

public slots:
    void accept() override;
    void addField();
    void removeField();

private:
    QSet<QString> m_reserved;
    QCheckBox *m_furniture;
    QLineEdit *m_header;
    QTableWidget *m_table;
};

#endif // REPORTFIELDSDIALOG_H
