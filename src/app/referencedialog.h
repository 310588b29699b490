#ifndef REFERENCEDIALOG_H
#define REFERENCEDIALOG_H

#include "testprocedure.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

// Chooses the reference run of a procedure, how it is aligned with each recording and the
// tolerance band of each channel. The file itself is chosen in a file dialog; "Clear" takes the
// reference away.
class ReferenceDialog : public QDialog
{
    Q_OBJECT

public:
    // units: the loaded recording's channel units (P1 to P4); folder: where to start looking.
    ReferenceDialog(const ReferenceSettings &reference, const QStringList &units,
                    const QString &folder, QWidget *parent = nullptr);

    ReferenceSettings reference() const;
    // The file chosen in this dialog; empty when the reference is kept or cleared.
    QString chosenFile() const { return m_chosen; }
    void setChosenFile(const QString &path);

private:
    void chooseFile();
    void clear();
    void updateEnabled();

    ReferenceSettings m_initial;
    QString m_chosen;
    QString m_folder;
    bool m_cleared = false;
    QLineEdit *m_file;
    QComboBox *m_align;
    QComboBox *m_eventChannel;
    QComboBox *m_eventDirection;
    QDoubleSpinBox *m_eventLevel;
    QDoubleSpinBox *m_offset;
    QDoubleSpinBox *m_absolute[4];
    QDoubleSpinBox *m_fullScale[4];
    QDoubleSpinBox *m_relative[4];
};

#endif // REFERENCEDIALOG_H
