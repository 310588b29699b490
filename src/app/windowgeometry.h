#ifndef WINDOWGEOMETRY_H
#define WINDOWGEOMETRY_H

class QWidget;

// Remembers a top-level window's size and place in QSettings between runs.
class WindowGeometry
{
public:
    // Applies the stored geometry, if any and if it is usable; otherwise the
    // window keeps the size its form gives it.
    static bool restore(QWidget *window);
    static void save(const QWidget *window);

private:
    WindowGeometry() = delete;
};

#endif // WINDOWGEOMETRY_H
