/*
 * Scales the editor's view by giving the document's layout a paint device of another resolution.
 * Every way of zooming ends in setFactor(), which limits the factor, lays the document out again,
 * saves the value and updates the button and actions. Menu, shortcuts and Ctrl+wheel move through
 * a fixed list of steps, while setFactor() itself takes values between them.
 */
#include "editorzoom.h"
#include "windowactions.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The steps of a browser or an office program, so a few presses reach any size.
constexpr qreal steps[] = {0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Tolerance for comparing factors when stepping; a tenth of it decides whether two factors count
// as equal.
constexpr qreal closeEnough = 0.005;
const char settingsKey[] = "editor/zoom";

} // namespace

EditorZoom::EditorZoom(QWidget *window, QToolBar *bar, QTextEdit *editor)
    : QObject(window), m_editor(editor), m_viewport(editor->viewport()),
      m_device(1, 1, QImage::Format_RGB32)
{
    m_in = new QAction(tr("Zoom In"), window);
    m_in->setObjectName(QStringLiteral("actionZoomIn"));
    QList<QKeySequence> inKeys =
        WindowActions::standardKeys(QKeySequence::ZoomIn, Qt::CTRL | Qt::Key_Plus);
    // "+" needs Shift on most keyboards; "=" is the same key without it.
    inKeys.append(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    m_in->setShortcuts(inKeys);
    m_out = new QAction(tr("Zoom Out"), window);
    m_out->setObjectName(QStringLiteral("actionZoomOut"));
    m_out->setShortcuts(
        WindowActions::standardKeys(QKeySequence::ZoomOut, Qt::CTRL | Qt::Key_Minus));
    m_reset = new QAction(tr("Actual Size"), window);
    m_reset->setObjectName(QStringLiteral("actionZoomReset"));
    m_reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(m_in, &QAction::triggered, this, &EditorZoom::zoomIn);
    connect(m_out, &QAction::triggered, this, &EditorZoom::zoomOut);
    connect(m_reset, &QAction::triggered, this, &EditorZoom::reset);
    window->addActions({m_in, m_out, m_reset});

    auto *menu = new QMenu(window);
    menu->addActions({m_in, m_out, m_reset});
    m_button = new QToolButton(bar);
    m_button->setObjectName(QStringLiteral("zoomButton"));
    m_button->setMenu(menu);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolTip(tr("Zoom the report's view; the report and its PDF keep their size "
                            "(Ctrl+wheel, %1, %2, %3)")
                             .arg(m_in->shortcut().toString(QKeySequence::NativeText),
                                  m_out->shortcut().toString(QKeySequence::NativeText),
                                  m_reset->shortcut().toString(QKeySequence::NativeText)));
    bar->addWidget(m_button);

    m_viewport->installEventFilter(this);
    // Restoring comes after the button and actions exist, because setFactor() updates them.
    setFactor(QSettings().value(QLatin1String(settingsKey), 1.0).toReal());
    // Needed when the saved factor is 1.0: that equals the initial value, so setFactor() returns
    // before labelling the button.
    showFactor();
}

void EditorZoom::setFactor(qreal factor)
{
    // A NaN from the settings would pass through the clamp unchanged, so anything not finite
    // becomes 1.0.
    if (!std::isfinite(factor))
        factor = 1.0;
    factor = std::clamp(factor, minimum, maximum);
    if (std::abs(factor - m_factor) < closeEnough / 10)
        return;
    m_factor = factor;

    QAbstractTextDocumentLayout *layout = m_editor->document()->documentLayout();
    if (std::abs(factor - 1.0) < closeEnough / 10) {
        // Without a device of its own the layout goes back to its default resolution.
        layout->setPaintDevice(nullptr);
    } else {
        // Only the resolution counts: the layout turns points into pixels with it.
        const qreal inchesPerMetre = 1 / 0.0254;
        // At 96 dpi and a factor of 1.5 this is 144 dpi, or 5669 dots per metre after rounding.
        m_device.setDotsPerMeterX(qRound(m_editor->logicalDpiX() * factor * inchesPerMetre));
        m_device.setDotsPerMeterY(qRound(m_editor->logicalDpiY() * factor * inchesPerMetre));
        layout->setPaintDevice(&m_device);
    }
    QTextDocument *doc = m_editor->document();
    // Changing the device does not by itself start a new layout; marking the whole text as changed
    // does.
    doc->markContentsDirty(0, doc->characterCount());
    m_editor->ensureCursorVisible();

    QSettings().setValue(QLatin1String(settingsKey), m_factor);
    showFactor();
    emit factorChanged(m_factor);
}

void EditorZoom::zoomIn()
{
    step(1);
}

void EditorZoom::zoomOut()
{
    step(-1);
}

void EditorZoom::reset()
{
    setFactor(1.0);
}

void EditorZoom::step(int direction)
{
    // The limit is the answer when no step lies further in that direction.
    qreal next = direction > 0 ? maximum : minimum;
    if (direction > 0) {
        // The steps ascend, so the first one above the factor is the nearest: 1.0 goes to 1.1, and
        // 1.3 to 1.5. The tolerance keeps a factor a hair below a step from landing on that same
        // step.
        const auto *found = std::find_if(std::begin(steps), std::end(steps),
                                         [this](qreal s) { return s > m_factor + closeEnough; });
        if (found != std::end(steps))
            next = *found;
    } else {
        // Going down, the last match is the nearest one below, so 1.3 goes to 1.25.
        for (qreal s : steps)
            if (s < m_factor - closeEnough)
                next = s;
    }
    setFactor(next);
}

void EditorZoom::showFactor()
{
    m_button->setText(tr("%1 %").arg(qRound(m_factor * 100)));
    m_in->setEnabled(m_factor < maximum - closeEnough);
    m_out->setEnabled(m_factor > minimum + closeEnough);
    m_reset->setEnabled(std::abs(m_factor - 1.0) >= closeEnough / 10);
}

bool EditorZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_viewport || event->type() != QEvent::Wheel)
        return false;
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!(wheel->modifiers() & Qt::ControlModifier))
        return false;
    // Small turns add up until they make a notch: three of 50 give 150, which is one step with 30
    // left over. The loop takes several notches from one event.
    m_wheelAngle += wheel->angleDelta().y();
    const int notch = 120;
    while (std::abs(m_wheelAngle) >= notch) {
        step(m_wheelAngle > 0 ? 1 : -1);
        m_wheelAngle -= m_wheelAngle > 0 ? notch : -notch;
    }
    // Consumed even when no step was due, or the editor would apply its own Ctrl+wheel font zoom.
    return true;
}
