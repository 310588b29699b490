#ifndef PROCEDUREDIALOG_H
#define PROCEDUREDIALOG_H

#include "testprocedure.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;

// Adds, edits and removes a test procedure's windows and checks. A window can be made from the
// measurement's two cursors with one button. Limits are typed in the measurement's unit, which
// the table shows beside them. OK refuses a procedure that would not save, and says why.
class ProcedureDialog : public QDialog
{
    Q_OBJECT

public:
    // units: the loaded recording's channel units (P1 to P4).
    ProcedureDialog(const TestProcedure &procedure, const QStringList &units,
                    QWidget *parent = nullptr);

    // Enables "Window from cursors", for a window from fromMs to toMs.
    void setCursorSpan(double fromMs, double toMs);

    // What the tables hold now; valid only once accepted.
    TestProcedure procedure() const { return m_procedure; }

    // The window columns and check columns, for tests and the README.
    enum WindowColumn { WindowName, WindowStart, WindowEnd };
    enum CheckColumn {
        CheckName,
        CheckWindow,
        CheckChannel,
        CheckMeasurement,
        CheckLevel,
        CheckLower,
        CheckUpper,
        CheckUnit
    };

public slots:
    void accept() override;

private:
    void addWindowRow(const ProcedureWindow &window);
    void addCheckRow(const ProcedureCheck &check);
    void editTimePoint(int row, int column);
    void refreshWindowChoices();
    void refreshUnit(int row);
    // Reads the tables; false with the reason when they do not make a procedure.
    bool read(TestProcedure *procedure, QString *why) const;

    QStringList m_units;
    QVector<TimePoint> m_starts; // per window row
    QVector<TimePoint> m_ends;
    TestProcedure m_procedure;
    double m_cursorFrom = 0;
    double m_cursorTo = 0;
    QTableWidget *m_windows;
    QTableWidget *m_checks;
    QPushButton *m_fromCursors;
    QLabel *m_error;
};

#endif // PROCEDUREDIALOG_H
