#include "framefitter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace {

bool showsText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w);
}

} // namespace

FrameFitter::FrameFitter(QWidget *frame, QObject *parent)
    : QObject(parent), frame(frame), formMinimum(frame->minimumSize())
{
    for (QObject *child : frame->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && !w->isWindow())
            placements.append({w, w->geometry()});
    }
    std::stable_sort(
        placements.begin(), placements.end(),
        [](const Placement &a, const Placement &b) { return a.geometry.x() < b.geometry.x(); });
    frame->installEventFilter(this);
    fit();
}

void FrameFitter::fit()
{
    if (!frame)
        return;
    QVector<QRect> fitted;
    fitted.reserve(placements.size());
    int shift = 0;
    int top = 0;
    int formRight = 0;
    int formBottom = 0;
    for (const Placement &p : qAsConst(placements)) {
        QRect r = p.geometry;
        formRight = std::max(formRight, r.right());
        formBottom = std::max(formBottom, r.bottom());
        QSize need = r.size();
        if (p.widget && showsText(p.widget))
            need = need.expandedTo(p.widget->minimumSizeHint());
        const int wider = need.width() - r.width();
        // Grow about the vertical centre, so the row stays aligned.
        r = QRect(r.x() + shift, r.center().y() - (need.height() - 1) / 2, need.width(),
                  need.height());
        shift += wider;
        top = std::min(top, r.top());
        fitted.append(r);
    }
    int right = 0;
    int bottom = 0;
    for (int i = 0; i < placements.size(); ++i) {
        const QRect r = fitted.at(i).translated(0, -top);
        right = std::max(right, r.right());
        bottom = std::max(bottom, r.bottom());
        if (placements.at(i).widget)
            placements.at(i).widget->setGeometry(r);
    }
    frame->setMinimumSize(formMinimum.width() + std::max(0, right - formRight),
                          formMinimum.height() + std::max(0, bottom - formBottom));
}

bool FrameFitter::eventFilter(QObject *watched, QEvent *event)
{
    // Refit once the children have taken on the new font or style.
    if (watched == frame && !refitPending &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        refitPending = true;
        QMetaObject::invokeMethod(
            this,
            [this]() {
                refitPending = false;
                fit();
            },
            Qt::QueuedConnection);
    }
    return false;
}
