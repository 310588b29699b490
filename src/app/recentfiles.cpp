/*
 * Keeps one list of paths per kind in the settings and builds the menu from them. add() only
 * writes the settings; the menu picks the change up when it next opens, and choosing an entry
 * emits the signal for its kind.
 */
#include "recentfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace {

QString key(RecentFiles::Kind kind)
{
    return kind == RecentFiles::Templates ? QStringLiteral("recent/templates")
                                          : QStringLiteral("recent/recordings");
}

} // namespace

RecentFiles::RecentFiles(QWidget *parent) : QObject(parent), m_menu(new QMenu(parent))
{
    m_menu->setObjectName(QStringLiteral("recentMenu"));
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFiles::fill);
    fill();
}

void RecentFiles::add(Kind kind, const QString &filePath)
{
    const QString path = QFileInfo(filePath).absoluteFilePath();
    QStringList list = files(kind);
    // Removing before prepending moves a known path to the front instead of listing it twice:
    // adding B to A, B, C gives B, A, C.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > MaxFiles)
        list.removeLast();
    QSettings().setValue(key(kind), list);
}

QStringList RecentFiles::files(Kind kind)
{
    return QSettings().value(key(kind)).toStringList();
}

void RecentFiles::fill()
{
    m_menu->clear();
    const struct
    {
        Kind kind;
        QString title;
    } sections[] = {{Templates, tr("Templates")}, {Recordings, tr("Recordings")}};
    for (const auto &section : sections) {
        m_menu->addSection(section.title);
        int shown = 0;
        for (const QString &path : files(section.kind)) {
            // Skipped here but left in the settings, so a file on a drive that comes back is
            // offered again.
            if (!QFileInfo(path).isFile())
                continue;
            QAction *action =
                m_menu->addAction(QStringLiteral("%1  (%2)")
                                      .arg(QFileInfo(path).fileName(),
                                           QDir::toNativeSeparators(QFileInfo(path).path())));
            // The handler runs long after this loop, so it captures copies and not the local
            // section.
            const Kind kind = section.kind;
            connect(action, &QAction::triggered, this, [this, kind, path] {
                if (kind == Templates)
                    emit templateChosen(path);
                else
                    emit recordingChosen(path);
            });
            ++shown;
        }
        if (shown == 0)
            m_menu->addAction(tr("none yet"))->setEnabled(false);
    }
}
