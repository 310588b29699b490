/*
 * Edits a test procedure in two tables and gives back a changed copy only once read() accepts it.
 * The constructor fills the tables from the given procedure, and from then on the rows hold the
 * edits. Start and end points are the exception: their cells only show text, and the values live
 * in m_starts and m_ends at the index of their window row. Window changes reach the check rows
 * through refreshWindowChoices(), channel and measurement changes reach the unit cell through
 * refreshUnit(). accept() calls read(), then either stores the result and closes or shows the
 * reason and stays open.
 */
#include "proceduredialog.h"

#include "procedurefile.h"
#include "proceduretexts.h"
#include "timepointeditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// An unset limit becomes an empty cell, which readNumber() turns back into an unset limit. Twelve
// significant digits show 0.1 as 0.1, without the binary remainder.
QString numberText(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 12) : QString();
}

// Empty is "no limit"; anything else must be a finite number (C locale or the user's).
bool readNumber(const QString &text, std::optional<double> *value)
{
    // The C locale goes first, so 1.5 means the same for every user; only text it refuses, such as
    // 1,5, is tried in the user's locale. With a German locale 1.500 is therefore 1.5 and not
    // 1500.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        value->reset();
        return true;
    }
    bool ok = false;
    double v = trimmed.toDouble(&ok);
    if (!ok)
        v = QLocale().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

ProcedureDialog::ProcedureDialog(const TestProcedure &procedure, const QStringList &units,
                                 QWidget *parent)
    : QDialog(parent), m_units(units), m_procedure(procedure)
{
    setObjectName(QStringLiteral("procedureDialog"));
    setWindowTitle(tr("Test procedure"));
    resize(820, 560);
    auto *layout = new QVBoxLayout(this);

    layout->addWidget(new QLabel(tr("Windows (double-click a start or end to change it)"), this));
    m_windows = new QTableWidget(0, 3, this);
    m_windows->setObjectName(QStringLiteral("windowsTable"));
    m_windows->setHorizontalHeaderLabels({tr("Name"), tr("Start"), tr("End")});
    m_windows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Has to follow the call for all sections, which would otherwise set this column back to
    // stretching.
    m_windows->horizontalHeader()->setSectionResizeMode(WindowName, QHeaderView::ResizeToContents);
    layout->addWidget(m_windows);
    auto *windowButtons = new QHBoxLayout;
    auto *addWindow = button(this, "addWindow", tr("Add window"));
    m_fromCursors = button(this, "windowFromCursors", tr("Window from cursors"));
    // Stays disabled until setCursorSpan() supplies a span; until then m_cursorFrom and m_cursorTo
    // are both 0.
    m_fromCursors->setEnabled(false);
    m_fromCursors->setToolTip(tr("Place two cursors in the diagram first"));
    auto *removeWindow = button(this, "removeWindow", tr("Remove window"));
    windowButtons->addWidget(addWindow);
    windowButtons->addWidget(m_fromCursors);
    windowButtons->addWidget(removeWindow);
    windowButtons->addStretch();
    layout->addLayout(windowButtons);

    layout->addWidget(new QLabel(tr("Checks (limits inclusive; leave one empty for none)"), this));
    m_checks = new QTableWidget(0, 8, this);
    m_checks->setObjectName(QStringLiteral("checksTable"));
    m_checks->setHorizontalHeaderLabels({tr("Name"), tr("Window"), tr("Channel"), tr("Measurement"),
                                         tr("Level"), tr("Lower"), tr("Upper"), tr("Unit")});
    m_checks->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_checks);
    auto *checkButtons = new QHBoxLayout;
    auto *addCheck = button(this, "addCheck", tr("Add check"));
    auto *removeCheck = button(this, "removeCheck", tr("Remove check"));
    checkButtons->addWidget(addCheck);
    checkButtons->addWidget(removeCheck);
    checkButtons->addStretch();
    layout->addLayout(checkButtons);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("procedureError"));
    m_error->setStyleSheet(QStringLiteral("color: #b01c1c;"));
    m_error->setWordWrap(true);
    layout->addWidget(m_error);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // OK goes to the override, which can refuse to close. Cancel skips read(), so m_procedure
    // stays as the constructor got it.
    connect(buttons, &QDialogButtonBox::accepted, this, &ProcedureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Both helpers append at the end, so row r of a table starts out as entry r of the procedure's
    // list.
    for (const ProcedureWindow &window : procedure.windows)
        addWindowRow(window);
    for (const ProcedureCheck &check : procedure.checks)
        addCheckRow(check);

    connect(addWindow, &QPushButton::clicked, this, [this] {
        ProcedureWindow window;
        // The number follows the row count, so the third window is proposed as w3. It is no search
        // for a free name; read() is where uniqueness is tested.
        window.name = QStringLiteral("w%1").arg(m_windows->rowCount() + 1);
        addWindowRow(window);
    });
    connect(m_fromCursors, &QPushButton::clicked, this, [this] {
        ProcedureWindow window;
        window.name = QStringLiteral("w%1").arg(m_windows->rowCount() + 1);
        // setCursorSpan() has already put the two times in order, so the start is never after the
        // end.
        window.start = TimePoint::fixed(m_cursorFrom);
        window.end = TimePoint::fixed(m_cursorTo);
        addWindowRow(window);
    });
    connect(removeWindow, &QPushButton::clicked, this, [this] {
        const int row = m_windows->currentRow();
        // currentRow() is -1 when no cell is current.
        if (row < 0)
            return;
        // The row and its two points must go together: leave one list alone and each later row
        // would show one time and save another. Removing a row does not emit itemChanged, so the
        // choices are refreshed by hand. A check that used the window keeps its name and is
        // refused by read() until it is changed.
        m_windows->removeRow(row);
        m_starts.remove(row);
        m_ends.remove(row);
        refreshWindowChoices();
    });
    connect(addCheck, &QPushButton::clicked, this, [this] {
        ProcedureCheck check;
        check.name = tr("check %1").arg(m_checks->rowCount() + 1);
        // Proposes the first window's name as it stands in the table now; with no windows the
        // field starts empty.
        if (m_windows->rowCount() > 0 && m_windows->item(0, WindowName))
            check.window = m_windows->item(0, WindowName)->text();
        addCheckRow(check);
    });
    connect(removeCheck, &QPushButton::clicked, this, [this] {
        if (m_checks->currentRow() >= 0)
            m_checks->removeRow(m_checks->currentRow());
    });
    connect(m_windows, &QTableWidget::cellDoubleClicked, this, &ProcedureDialog::editTimePoint);
    // Renaming a window updates the lists offered, not the checks that use it: after w1 becomes
    // hold, a check set to w1 still says w1. The column test skips the text changes that
    // editTimePoint() makes.
    connect(m_windows, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == WindowName)
            refreshWindowChoices();
    });
}

void ProcedureDialog::setCursorSpan(double fromMs, double toMs)
{
    // The cursors may come in either order: 5 and 2 give a span from 2 to 5.
    m_cursorFrom = std::min(fromMs, toMs);
    m_cursorTo = std::max(fromMs, toMs);
    m_fromCursors->setEnabled(true);
    m_fromCursors->setToolTip(
        tr("A window from %1 to %2")
            .arg(TestProcedure::timeText(m_cursorFrom), TestProcedure::timeText(m_cursorTo)));
}

void ProcedureDialog::addWindowRow(const ProcedureWindow &window)
{
    const int row = m_windows->rowCount();
    m_starts.append(window.start);
    m_ends.append(window.end);
    // setItem() emits itemChanged, and the name cell's would refresh the choices in the middle of
    // building the row. It is held back here, and the refresh is done once at the end.
    const QSignalBlocker blocker(m_windows);
    m_windows->insertRow(row);
    m_windows->setItem(row, WindowName, new QTableWidgetItem(window.name));
    for (int column : {WindowStart, WindowEnd}) {
        const TimePoint &point = column == WindowStart ? window.start : window.end;
        auto *item = new QTableWidgetItem(ProcedureTexts::timePoint(point, m_units));
        // Without the editable flag a double-click cannot open a text field in the cell; it leads
        // to editTimePoint() instead, so text and stored point cannot drift apart.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_windows->setItem(row, column, item);
    }
    refreshWindowChoices();
}

void ProcedureDialog::editTimePoint(int row, int column)
{
    if (column != WindowStart && column != WindowEnd)
        return;
    const bool isEnd = column == WindowEnd;
    // The editor also gets the window's start, whichever end is edited. Its point is taken over
    // only when it is accepted, first into the list that read() uses and then into the cell.
    TimePointEditor editor(isEnd ? m_ends.at(row) : m_starts.at(row), isEnd, m_starts.at(row),
                           m_units, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    (isEnd ? m_ends : m_starts)[row] = editor.point();
    m_windows->item(row, column)->setText(ProcedureTexts::timePoint(editor.point(), m_units));
}

void ProcedureDialog::addCheckRow(const ProcedureCheck &check)
{
    const int row = m_checks->rowCount();
    m_checks->insertRow(row);
    m_checks->setItem(row, CheckName, new QTableWidgetItem(check.name));
    auto *window = new QComboBox(m_checks);
    window->setEditable(true); // a window may be named before it exists
    window->setCurrentText(check.window);
    m_checks->setCellWidget(row, CheckWindow, window);
    auto *channel = new QComboBox(m_checks);
    for (int i = 0; i < 4; ++i)
        channel->addItem(QStringLiteral("P%1").arg(i + 1));
    // A channel outside 0 to 3 is pulled to the nearest one: 7 selects P4 and -1 selects P1.
    channel->setCurrentIndex(qBound(0, check.channel, 3));
    m_checks->setCellWidget(row, CheckChannel, channel);
    auto *measurement = new QComboBox(m_checks);
    measurement->addItems(WindowMeasurement::names());
    // The position in the list stands for the measurement kind, and read() casts it back, so
    // names() has to keep the order of the Kind values.
    measurement->setCurrentIndex(check.measurement);
    m_checks->setCellWidget(row, CheckMeasurement, measurement);
    m_checks->setItem(row, CheckLevel, new QTableWidgetItem(QString::number(check.level, 'g', 12)));
    m_checks->setItem(row, CheckLower, new QTableWidgetItem(numberText(check.lower)));
    m_checks->setItem(row, CheckUpper, new QTableWidgetItem(numberText(check.upper)));
    auto *unit = new QTableWidgetItem;
    unit->setFlags(Qt::ItemIsEnabled);
    m_checks->setItem(row, CheckUnit, unit);
    // The unit follows the row's channel and measurement, wherever the row has moved to.
    auto follow = [this, channel] {
        // The combo box identifies the row because a row number captured here would go stale: once
        // row 0 is removed, the former row 2 is row 1.
        for (int r = 0; r < m_checks->rowCount(); ++r)
            if (m_checks->cellWidget(r, CheckChannel) == channel)
                refreshUnit(r);
    };
    connect(channel, QOverload<int>::of(&QComboBox::currentIndexChanged), this, follow);
    connect(measurement, QOverload<int>::of(&QComboBox::currentIndexChanged), this, follow);
    refreshWindowChoices();
    window->setCurrentText(check.window);
    // The initial indexes were set before the signals were connected, so the unit needs this first
    // fill.
    refreshUnit(row);
}

void ProcedureDialog::refreshUnit(int row)
{
    const auto *channel = qobject_cast<QComboBox *>(m_checks->cellWidget(row, CheckChannel));
    const auto *measurement =
        qobject_cast<QComboBox *>(m_checks->cellWidget(row, CheckMeasurement));
    if (!channel || !measurement || !m_checks->item(row, CheckUnit))
        return;
    // value() gives an empty string where m_units has no entry for the channel, so a short or
    // empty list of units is allowed.
    m_checks->item(row, CheckUnit)
        ->setText(WindowMeasurement::unit(WindowMeasurement::Kind(measurement->currentIndex()),
                                          m_units.value(channel->currentIndex())));
}

void ProcedureDialog::refreshWindowChoices()
{
    QStringList names;
    for (int r = 0; r < m_windows->rowCount(); ++r)
        if (const QTableWidgetItem *item = m_windows->item(r, WindowName))
            names << item->text();
    for (int r = 0; r < m_checks->rowCount(); ++r) {
        auto *combo = qobject_cast<QComboBox *>(m_checks->cellWidget(r, CheckWindow));
        if (!combo)
            continue;
        // Filling an emptied combo box selects its first entry, so the text is saved and put back.
        // With windows w1 and w2, a check that says hold would otherwise silently turn into w1.
        // This also keeps names that match no window yet.
        const QString current = combo->currentText();
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(names);
        combo->setCurrentText(current);
    }
}

bool ProcedureDialog::read(TestProcedure *procedure, QString *why) const
{
    // Everything is gathered in a local procedure, and *procedure is written only at the very end,
    // so a refusal leaves the caller's copy untouched. Windows come first because the checks are
    // looked up among them.
    TestProcedure read;
    for (int r = 0; r < m_windows->rowCount(); ++r) {
        ProcedureWindow window;
        window.name = m_windows->item(r, WindowName)->text().trimmed();
        window.start = m_starts.at(r);
        window.end = m_ends.at(r);
        if (!ProcedureFile::isValidWindowName(window.name)) {
            *why = tr("Window %1: a name is letters, digits, '_' or '-', starting with a letter "
                      "(it names the window's fields, as in {{%2.P1.max}}).")
                       .arg(r + 1)
                       .arg(window.name.isEmpty() ? QStringLiteral("hold") : window.name);
            return false;
        }
        // Tested before the window is appended, so it meets only earlier rows, and the message
        // names the later of two equal ones.
        if (read.windowIndex(window.name) >= 0) {
            *why = tr("Window %1: the name \"%2\" is used twice.").arg(r + 1).arg(window.name);
            return false;
        }
        read.windows.append(window);
    }
    for (int r = 0; r < m_checks->rowCount(); ++r) {
        ProcedureCheck check;
        check.name = m_checks->item(r, CheckName)->text().trimmed();
        check.window = qobject_cast<QComboBox *>(m_checks->cellWidget(r, CheckWindow))
                           ->currentText()
                           .trimmed();
        check.channel =
            qobject_cast<QComboBox *>(m_checks->cellWidget(r, CheckChannel))->currentIndex();
        check.measurement = WindowMeasurement::Kind(
            qobject_cast<QComboBox *>(m_checks->cellWidget(r, CheckMeasurement))->currentIndex());
        // The level goes through an optional because readNumber() accepts an empty cell; an empty
        // level then counts as 0, while an empty limit stays unset.
        std::optional<double> level;
        if (!readNumber(m_checks->item(r, CheckLevel)->text(), &level) ||
            !readNumber(m_checks->item(r, CheckLower)->text(), &check.lower) ||
            !readNumber(m_checks->item(r, CheckUpper)->text(), &check.upper)) {
            *why = tr("Check %1: level and limits must be numbers.").arg(r + 1);
            return false;
        }
        check.level = level.value_or(0);
        if (check.name.isEmpty() || check.name.size() > ProcedureFile::MaxNameLength) {
            *why = tr("Check %1 needs a name of 1 to %2 characters.")
                       .arg(r + 1)
                       .arg(ProcedureFile::MaxNameLength);
            return false;
        }
        if (read.windowIndex(check.window) < 0) {
            *why = tr("Check %1: there is no window named \"%2\".").arg(r + 1).arg(check.window);
            return false;
        }
        if (!check.lower && !check.upper) {
            *why = tr("Check %1 needs a lower or an upper limit.").arg(r + 1);
            return false;
        }
        // Equal limits pass: 5 and 5 accept exactly 5, as limits are inclusive.
        if (check.lower && check.upper && *check.lower > *check.upper) {
            *why = tr("Check %1: its lower limit is above its upper limit.").arg(r + 1);
            return false;
        }
        read.checks.append(check);
    }
    // What saves must load again: the file's own rules decide.
    QString fileWhy;
    // Only the verdict of this round trip counts: the reloaded copy is dropped and the caller gets
    // what was read from the tables.
    TestProcedure again;
    if (!ProcedureFile::fromJson(ProcedureFile::toJson(read), &again, &fileWhy)) {
        *why = fileWhy;
        return false;
    }
    *procedure = read;
    return true;
}

void ProcedureDialog::accept()
{
    QString why;
    TestProcedure procedure;
    if (!read(&procedure, &why)) {
        m_error->setText(why);
        return;
    }
    // Stored before the base class closes the dialog, because whoever reacts to the acceptance may
    // ask for procedure() at once.
    m_procedure = procedure;
    QDialog::accept();
}
