/*
 * Keeps a window's geometry under one QSettings key; restoring returns false when nothing is
 * stored or Qt rejects the bytes.
 */
#include "windowgeometry.h"

#include <QSettings>
#include <QWidget>

namespace {
const char key[] = "window/geometry";
}

bool WindowGeometry::restore(QWidget *window)
{
    const QByteArray stored = QSettings().value(QLatin1String(key)).toByteArray();
    return !stored.isEmpty() && window->restoreGeometry(stored);
}

void WindowGeometry::save(const QWidget *window)
{
    QSettings().setValue(QLatin1String(key), window->saveGeometry());
}
