/*
 * A dialog that translates a TimePoint into form fields and back. The constructor builds the
 * fields and fills them from the given point, updateEnabled greys out those the chosen kind does
 * not use, and point() builds a new TimePoint from what the fields show. The original point and
 * the window's start are kept as copies, because point() needs them for search origins that the
 * fields themselves cannot express.
 */
#include "timepointeditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

namespace {

// Stored as item data and looked up with findData, since the entries differ between a start and an
// end and a list position alone would not be a reliable key.
enum Kind { KindTime, KindEvent, KindDuration };
// FromKeptChain is offered only when the given point has a search origin that the other entries
// cannot show.
enum From { FromRecordingStart, FromTime, FromWindowStart, FromKeptChain };

QDoubleSpinBox *spinBox(QWidget *parent, const char *name, const QString &suffix)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(-1e12, 1e12);
    // Values are rounded to three decimals when set, so a level of 12.34567 is shown, and returned
    // by point(), as 12.346.
    box->setDecimals(3);
    box->setSuffix(suffix);
    return box;
}

} // namespace

TimePointEditor::TimePointEditor(const TimePoint &point, bool isEnd, const TimePoint &windowStart,
                                 const QStringList &units, QWidget *parent)
    : QDialog(parent), m_original(point), m_windowStart(windowStart), m_isEnd(isEnd)
{
    setObjectName(QStringLiteral("timePointEditor"));
    setWindowTitle(isEnd ? tr("Window end") : tr("Window start"));
    auto *form = new QFormLayout(this);

    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("kind"));
    m_kind->addItem(tr("at a time"), KindTime);
    m_kind->addItem(tr("at an event"), KindEvent);
    if (isEnd)
        m_kind->addItem(tr("a duration after the start"), KindDuration);
    form->addRow(tr("Kind"), m_kind);

    m_time = spinBox(this, "time", tr(" ms"));
    form->addRow(tr("Time or duration"), m_time);

    m_channel = new QComboBox(this);
    m_channel->setObjectName(QStringLiteral("channel"));
    // The index of an entry is the channel number in the TimePoint: P1 is channel 0 and P4 is
    // channel 3.
    for (int i = 0; i < 4; ++i)
        m_channel->addItem(QStringLiteral("P%1").arg(i + 1));
    form->addRow(tr("Channel"), m_channel);
    m_direction = new QComboBox(this);
    m_direction->setObjectName(QStringLiteral("direction"));
    m_direction->addItem(tr("rises to"));
    m_direction->addItem(tr("falls to"));
    form->addRow(tr("First time it"), m_direction);
    m_level = spinBox(this, "level", QString());
    form->addRow(tr("Level (channel's unit)"), m_level);
    // The form made this label from the row's text; it is fetched so the unit can follow the
    // channel.
    auto *levelLabel = qobject_cast<QLabel *>(form->labelForField(m_level));
    connect(m_channel, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [levelLabel, units](int channel) {
                // value() gives an empty string for a channel beyond the list, so a short list of
                // units leads to the plain label.
                const QString unit = units.value(channel);
                levelLabel->setText(unit.isEmpty() ? tr("Level") : tr("Level (%1)").arg(unit));
            });

    m_from = new QComboBox(this);
    m_from->setObjectName(QStringLiteral("from"));
    m_from->addItem(tr("the recording's start"), FromRecordingStart);
    m_from->addItem(tr("a time"), FromTime);
    if (isEnd)
        m_from->addItem(tr("the window's start"), FromWindowStart);
    form->addRow(tr("Searched from"), m_from);
    m_fromTime = spinBox(this, "fromTime", tr(" ms"));
    form->addRow(tr("Search from time"), m_fromTime);
    m_offset = spinBox(this, "offset", tr(" ms"));
    form->addRow(tr("Plus offset"), m_offset);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // Show the point.
    m_kind->setCurrentIndex(m_kind->findData(point.kind == TimePoint::Crossing ? KindEvent
                                             : point.kind == TimePoint::Duration && isEnd
                                                 ? KindDuration
                                                 : KindTime));
    // One field serves both the fixed time and the duration; the kind decides how point() reads
    // it.
    m_time->setValue(point.timeMs);
    // A channel outside the four entries is drawn to the nearest one: 7 shows as P4, and point()
    // then returns 3.
    m_channel->setCurrentIndex(qBound(0, point.channel, 3));
    // Setting index 0 on a box already at 0 emits nothing, so the signal is sent by hand to give
    // the level label its unit from the start.
    emit m_channel->currentIndexChanged(m_channel->currentIndex());
    m_direction->setCurrentIndex(point.rising ? 0 : 1);
    m_level->setValue(point.level);
    m_offset->setValue(point.offsetMs);
    // The order of these tests matters. With a window start fixed at 500 ms, a search from 500 ms
    // shows as the window's start and not as a time, because that comparison comes first.
    if (!point.after) {
        m_from->setCurrentIndex(m_from->findData(FromRecordingStart));
    } else if (isEnd && *point.after == windowStart) {
        m_from->setCurrentIndex(m_from->findData(FromWindowStart));
    } else if (point.after->kind == TimePoint::Fixed) {
        m_from->setCurrentIndex(m_from->findData(FromTime));
        m_fromTime->setValue(point.after->timeMs);
    } else {
        // A chain this editor cannot show is kept as it is.
        m_from->addItem(tr("an earlier event (kept as stored)"), FromKeptChain);
        // The entry was just appended, so it is the last one.
        m_from->setCurrentIndex(m_from->count() - 1);
    }
    // Connected only after the fields are filled, so one call at the end sets the enabled state
    // instead of one for each change.
    connect(m_kind, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TimePointEditor::updateEnabled);
    connect(m_from, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TimePointEditor::updateEnabled);
    updateEnabled();
}

void TimePointEditor::updateEnabled()
{
    // Disabled fields keep their values, so switching the kind and back loses no input.
    const bool event = m_kind->currentData().toInt() == KindEvent;
    m_time->setEnabled(!event);
    for (QWidget *w : {static_cast<QWidget *>(m_channel), static_cast<QWidget *>(m_direction),
                       static_cast<QWidget *>(m_level), static_cast<QWidget *>(m_from),
                       static_cast<QWidget *>(m_offset)})
        w->setEnabled(event);
    // Needs both conditions: the search time matters only for an event, and then only when the
    // search starts from a time.
    m_fromTime->setEnabled(event && m_from->currentData().toInt() == FromTime);
}

TimePoint TimePointEditor::point() const
{
    const int kind = m_kind->currentData().toInt();
    if (kind == KindTime)
        return TimePoint::fixed(m_time->value());
    // The field accepts negative numbers, but a duration does not go below zero: -5 gives 0, an
    // end at the start itself.
    if (kind == KindDuration)
        return TimePoint::duration(std::max(0.0, m_time->value()));
    TimePoint point =
        TimePoint::crossing(m_channel->currentIndex(), m_direction->currentIndex() == 0,
                            m_level->value(), m_offset->value());
    // For the recording's start nothing is assigned to after, which is how the constructor
    // recognises that choice when the point is edited again.
    switch (m_from->currentData().toInt()) {
    case FromTime:
        point.after = std::make_shared<TimePoint>(TimePoint::fixed(m_fromTime->value()));
        break;
    case FromWindowStart:
        // A copy of the start as it was when the dialog opened; a later change of the window's
        // start does not reach it.
        point.after = std::make_shared<TimePoint>(m_windowStart);
        break;
    case FromKeptChain:
        // Handed on unchanged, so editing the level or the offset of such a point does not lose
        // its chain.
        point.after = m_original.after;
        break;
    default:
        break;
    }
    return point;
}
