#include "legibleheaders.h"

#include "legiblecolor.h"

#include <QEvent>
#include <QTableWidget>

LegibleHeaders::LegibleHeaders(QTableWidget *table) : QObject(table), m_table(table)
{
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *item = table->verticalHeaderItem(r);
        m_meant.append(item ? item->foreground().color() : QColor());
    }
    table->installEventFilter(this);
    apply();
}

bool LegibleHeaders::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_table && event->type() == QEvent::PaletteChange)
        apply();
    return false;
}

void LegibleHeaders::apply()
{
    // On a light style the channels keep their own colours; a dark one gets lighter shades.
    const QColor background = m_table->palette().color(QPalette::Button);
    const bool dark = LegibleColor::isDark(background);
    for (int r = 0; r < m_meant.size() && r < m_table->rowCount(); ++r)
        if (QTableWidgetItem *item = m_table->verticalHeaderItem(r);
            item && m_meant.at(r).isValid())
            item->setForeground(dark ? LegibleColor::against(m_meant.at(r), background)
                                     : m_meant.at(r));
}
