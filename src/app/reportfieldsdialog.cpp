/*
 * Shows a report's settings as a two-column table, a check box and a header line, and reads them
 * back from these widgets. The widgets are the one place the edited state lives: settings() builds
 * a new value from them at each call, and problem() examines that value. OK runs through the
 * accept() override, which closes the dialog only when problem() has nothing to say, so a caller
 * reads settings() after exec() returned Accepted.
 */
#include "reportfieldsdialog.h"

#include "userfields.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ReportFieldsDialog::ReportFieldsDialog(const ReportSettings &settings,
                                       const QSet<QString> &reserved, QWidget *parent)
    : QDialog(parent), m_reserved(reserved)
{
    setObjectName(QStringLiteral("reportFieldsDialog"));
    setWindowTitle(tr("Report Fields"));

    auto *intro =
        new QLabel(tr("Fields of this report, written {{name}} in its text. The values are the "
                      "defaults saved with the template; on the command line --set and --fields "
                      "replace them."),
                   this);
    intro->setWordWrap(true);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("fieldsTable"));
    m_table->setHorizontalHeaderLabels({tr("Field"), tr("Value")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    for (const ReportSettings::Field &field : settings.fields) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(field.first));
        m_table->setItem(row, 1, new QTableWidgetItem(field.second));
    }
    auto *add = new QPushButton(tr("Add"), this);
    add->setObjectName(QStringLiteral("addFieldButton"));
    auto *remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName(QStringLiteral("removeFieldButton"));
    connect(add, &QPushButton::clicked, this, &ReportFieldsDialog::addField);
    connect(remove, &QPushButton::clicked, this, &ReportFieldsDialog::removeField);
    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();

    m_furniture = new QCheckBox(
        tr("Every page with the report ID, \"Page x of y\" and the time zone; an end mark"), this);
    m_furniture->setObjectName(QStringLiteral("furnitureCheck"));
    m_furniture->setChecked(settings.pageFurniture);
    m_header = new QLineEdit(settings.header, this);
    m_header->setObjectName(QStringLiteral("headerEdit"));
    m_header->setPlaceholderText(tr("for example {{customer}}, item {{item}}"));
    // The box was set before the connection below is made, and toggled is emitted on changes only,
    // so the first state has to be carried over by hand.
    m_header->setEnabled(settings.pageFurniture);
    connect(m_furniture, &QCheckBox::toggled, m_header, &QWidget::setEnabled);
    auto *pages = new QFormLayout;
    pages->addRow(m_furniture);
    pages->addRow(tr("Header line:"), m_header);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReportFieldsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_table);
    layout->addLayout(rowButtons);
    layout->addLayout(pages);
    layout->addWidget(buttons);
    resize(560, 420);
}

ReportSettings ReportFieldsDialog::settings() const
{
    ReportSettings settings;
    settings.pageFurniture = m_furniture->isChecked();
    // Runs of white space shrink to one space, which keeps the header on one line. The text is
    // kept even while the furniture is off, so switching it on again brings the header back.
    settings.header = m_header->text().simplified();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        // A table cell can be without an item, so both pointers are checked. The name is trimmed
        // but the value stays as typed: "  serial " and " 42" give the field {"serial", " 42"}.
        const QTableWidgetItem *name = m_table->item(row, 0);
        const QTableWidgetItem *value = m_table->item(row, 1);
        const QString fieldName = name ? name->text().trimmed() : QString();
        const QString fieldValue = value ? value->text() : QString();
        // A value without a name is kept, so that problem() gets to judge the row instead of the
        // value vanishing unnoticed.
        if (fieldName.isEmpty() && fieldValue.isEmpty())
            continue; // a row added and left empty
        settings.fields.append({fieldName, fieldValue});
    }
    return settings;
}

QString ReportFieldsDialog::problem() const
{
    QSet<QString> seen;
    // The loop binds to a data member of the temporary that settings() returns, which keeps the
    // whole temporary alive; a getter function in its place might not. Rows are checked from the
    // top and the first problem ends the search.
    for (const ReportSettings::Field &field : settings().fields) {
        if (!UserFields::isValidName(field.first))
            return tr("\"%1\" is no field name: use letters, digits, '_', '.' and '-'.")
                .arg(field.first);
        if (m_reserved.contains(field.first))
            return tr("{{%1}} is filled by the program from the recording or the report; choose "
                      "another name.")
                .arg(field.first);
        // The comparison heeds case, so "Item" and "item" are two fields. With the rows item,
        // customer, item it is the third that is reported.
        if (seen.contains(field.first))
            return tr("{{%1}} is given twice.").arg(field.first);
        // size() counts UTF-16 units, so some characters, such as emoji, count as two or more. A
        // value of exactly MaxValueLength still passes.
        if (field.second.size() > UserFields::MaxValueLength)
            return tr("The value of {{%1}} is longer than %2 characters.")
                .arg(field.first)
                .arg(UserFields::MaxValueLength);
        seen.insert(field.first);
    }
    return QString();
}

void ReportFieldsDialog::accept()
{
    const QString why = problem();
    if (!why.isEmpty()) {
        // The dialog stays open with the entries as typed, so they can be corrected.
        QMessageBox::warning(this, windowTitle(), why);
        return;
    }
    QDialog::accept();
}

void ReportFieldsDialog::addField()
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // Both items are made at once, since editItem() below needs one to open the cell for typing.
    m_table->setItem(row, 0, new QTableWidgetItem);
    m_table->setItem(row, 1, new QTableWidgetItem);
    m_table->setCurrentCell(row, 0);
    m_table->editItem(m_table->item(row, 0));
}

void ReportFieldsDialog::removeField()
{
    const int row = m_table->currentRow();
    // The current row is -1 when no cell is current, as in an empty table; Remove then does
    // nothing.
    if (row >= 0)
        m_table->removeRow(row);
}
