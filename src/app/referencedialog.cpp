/*
 * Turns a set of reference settings into a form and reads the form back into a new set. The
 * constructor fills the widgets from the settings it is given and keeps a copy of them, because
 * some parts have no widget and must survive an edit. Choosing and clearing a file only change the
 * pending choice held here; nothing is read from disk or written to the report. The caller runs
 * the dialog and, once it is accepted, asks for the result and the chosen file.
 */
#include "referencedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The order of the setters matters: a fresh QDoubleSpinBox has two decimals and a range of 0 to
// 99.99, so setting the value first would turn 250 into 99.99 and 0.125 into a two-decimal number.
QDoubleSpinBox *spinBox(const QString &name, double value, const QString &suffix, QWidget *parent,
                        double minimum = 0)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(3);
    box->setRange(minimum, 1e9);
    box->setValue(value);
    box->setSuffix(suffix);
    // Qt shows this text in place of the number when the box stands at its minimum. With a minimum
    // of 0 a zero therefore reads "none"; boxes that reach down to -1e9 get an empty text, which
    // switches the feature off.
    box->setSpecialValueText(minimum == 0 ? QObject::tr("none") : QString());
    return box;
}

} // namespace

ReferenceDialog::ReferenceDialog(const ReferenceSettings &reference, const QStringList &units,
                                 const QString &folder, QWidget *parent)
    : QDialog(parent), m_initial(reference), m_folder(folder)
{
    setObjectName(QStringLiteral("referenceDialog"));
    setWindowTitle(tr("Reference run"));
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    // Shows the bare file name only. The full path stays in m_initial or m_chosen, so this field
    // must not be used to find the file.
    m_file = new QLineEdit(QFileInfo(reference.file).fileName(), this);
    m_file->setObjectName(QStringLiteral("referenceFile"));
    m_file->setReadOnly(true);
    m_file->setPlaceholderText(tr("no reference"));
    auto *choose = new QPushButton(tr("Choose..."), this);
    choose->setObjectName(QStringLiteral("referenceChoose"));
    auto *clearButton = new QPushButton(tr("Clear"), this);
    clearButton->setObjectName(QStringLiteral("referenceClear"));
    fileRow->addWidget(new QLabel(tr("Recording:"), this));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(choose);
    fileRow->addWidget(clearButton);
    layout->addLayout(fileRow);

    auto *alignment = new QGroupBox(tr("Alignment"), this);
    auto *form = new QFormLayout(alignment);
    m_align = new QComboBox(alignment);
    m_align->setObjectName(QStringLiteral("referenceAlign"));
    // The position is the meaning: index 1 is read as "by event" in updateEnabled() and
    // reference(), so new entries must not shift it.
    m_align->addItems({tr("start on start"), tr("by an event in both")});
    m_align->setCurrentIndex(reference.byEvent ? 1 : 0);
    form->addRow(tr("Align:"), m_align);
    auto *eventRow = new QHBoxLayout;
    m_eventChannel = new QComboBox(alignment);
    m_eventChannel->setObjectName(QStringLiteral("referenceEventChannel"));
    m_eventChannel->addItems({"P1", "P2", "P3", "P4"});
    // Item positions double as channel numbers 0 to 3. A channel outside that range is clamped, so
    // 7 selects P4 rather than leaving the box without a selection.
    m_eventChannel->setCurrentIndex(qBound(0, reference.event.channel, 3));
    m_eventDirection = new QComboBox(alignment);
    m_eventDirection->setObjectName(QStringLiteral("referenceEventDirection"));
    // Index 0 stands for rising, here and when reference() reads the box back.
    m_eventDirection->addItems({tr("rises to"), tr("falls to")});
    m_eventDirection->setCurrentIndex(reference.event.rising ? 0 : 1);
    m_eventLevel = spinBox(QStringLiteral("referenceEventLevel"), reference.event.level, QString(),
                           alignment, -1e9);
    eventRow->addWidget(m_eventChannel);
    eventRow->addWidget(m_eventDirection);
    eventRow->addWidget(m_eventLevel, 1);
    form->addRow(tr("Event:"), eventRow);
    m_offset =
        spinBox(QStringLiteral("referenceOffset"), reference.offsetMs, tr(" ms"), alignment, -1e9);
    m_offset->setToolTip(tr("How much later the reference lies on the recording's time"));
    form->addRow(tr("Offset:"), m_offset);
    layout->addWidget(alignment);

    auto *bands = new QGroupBox(tr("Tolerance band (± the largest of those given)"), this);
    auto *grid = new QGridLayout(bands);
    grid->addWidget(new QLabel(tr("absolute"), bands), 0, 1);
    grid->addWidget(new QLabel(tr("% of full scale"), bands), 0, 2);
    grid->addWidget(new QLabel(tr("% of reference"), bands), 0, 3);
    for (int i = 0; i < 4; ++i) {
        const ToleranceBand &band = reference.bands[i];
        // QStringList::value() gives an empty string past the end of the list, so fewer than four
        // units, or none, simply leave the suffix off.
        const QString unit = units.value(i);
        grid->addWidget(new QLabel(QStringLiteral("P%1").arg(i + 1), bands), i + 1, 0);
        m_absolute[i] = spinBox(QStringLiteral("bandAbsolute%1").arg(i + 1), band.absolute,
                                unit.isEmpty() ? QString() : QLatin1Char(' ') + unit, bands);
        m_fullScale[i] = spinBox(QStringLiteral("bandFullScale%1").arg(i + 1),
                                 band.percentFullScale, QStringLiteral(" %"), bands);
        m_relative[i] = spinBox(QStringLiteral("bandReference%1").arg(i + 1), band.percentReference,
                                QStringLiteral(" %"), bands);
        grid->addWidget(m_absolute[i], i + 1, 1);
        grid->addWidget(m_fullScale[i], i + 1, 2);
        grid->addWidget(m_relative[i], i + 1, 3);
    }
    layout->addWidget(bands);
    layout->addWidget(new QLabel(tr("Add a check of \"outside\" (share outside the band, %) with "
                                    "an upper limit of 0 in Procedure... to judge each run by "
                                    "its band."),
                                 this));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, &ReferenceDialog::chooseFile);
    connect(clearButton, &QPushButton::clicked, this, &ReferenceDialog::clear);
    connect(m_align, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ReferenceDialog::updateEnabled);
    // The alignment index was set before the signal was connected, so the first enabled state has
    // to be applied by hand.
    updateEnabled();
}

// Public, so a path can also be set without the file dialog. The file is not opened here:
// ReferenceControls reads it after the dialog is accepted and refuses it there if it is
// unreadable.
void ReferenceDialog::setChosenFile(const QString &path)
{
    m_chosen = QFileInfo(path).absoluteFilePath();
    // Choosing a file after "Clear" takes the clearing back; otherwise reference() would still
    // return empty settings.
    m_cleared = false;
    m_file->setText(QFileInfo(path).fileName());
}

void ReferenceDialog::chooseFile()
{
    // A cancelled file dialog returns an empty path, and the earlier choice or clearing then stays
    // as it was.
    const QString path = QFileDialog::getOpenFileName(this, tr("Reference recording"), m_folder,
                                                      tr("Recordings (*.csv *.CSV)"));
    if (!path.isEmpty())
        setChosenFile(path);
}

void ReferenceDialog::clear()
{
    // Alignment and bands keep their values on screen. reference() ignores them while m_cleared is
    // set, and they count again as soon as another file is chosen.
    m_chosen.clear();
    m_cleared = true;
    m_file->clear();
}

void ReferenceDialog::updateEnabled()
{
    const bool byEvent = m_align->currentIndex() == 1;
    m_eventChannel->setEnabled(byEvent);
    m_eventDirection->setEnabled(byEvent);
    m_eventLevel->setEnabled(byEvent);
}

ReferenceSettings ReferenceDialog::reference() const
{
    ReferenceSettings reference;
    if (m_cleared)
        return reference;
    // A newly chosen file wins over the initial one. Its absolute path is provisional:
    // ReferenceControls replaces it with the name under which the report's procedure holds the
    // file.
    reference.file = m_chosen.isEmpty() ? m_initial.file : m_chosen;
    reference.byEvent = m_align->currentIndex() == 1;
    // When aligning start on start, the initial event is carried through, so switching the
    // alignment does not lose it; edits made in the disabled event boxes are dropped.
    reference.event = reference.byEvent ? TimePoint::crossing(m_eventChannel->currentIndex(),
                                                              m_eventDirection->currentIndex() == 0,
                                                              m_eventLevel->value())
                                        : m_initial.event;
    // The form has no field for an event's "after" part, and the event built above knows only
    // channel, direction and level. If those three are unchanged, the initial event is put back
    // whole: a chained "P2 rises to 5" survives an edit of the offset, while changing the level to
    // 6 replaces it with the plain event.
    if (reference.byEvent && m_initial.byEvent && m_initial.event.after &&
        m_initial.event.channel == reference.event.channel &&
        m_initial.event.rising == reference.event.rising &&
        m_initial.event.level == reference.event.level)
        reference.event = m_initial.event; // one chained in the file stays as it was
    reference.offsetMs = m_offset->value();
    for (int i = 0; i < 4; ++i) {
        reference.bands[i].absolute = m_absolute[i]->value();
        reference.bands[i].percentFullScale = m_fullScale[i]->value();
        reference.bands[i].percentReference = m_relative[i]->value();
    }
    return reference;
}
