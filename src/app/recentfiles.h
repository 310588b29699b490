#ifndef RECENTFILES_H
#define RECENTFILES_H

#include <QObject>
#include <QStringList>

class QMenu;
class QWidget;

// The templates and recordings opened or saved last (ten of each, newest first), kept in
// QSettings, and a menu that offers them again. Files that are gone are left out of the menu.
class RecentFiles : public QObject
{
    Q_OBJECT

public:
    enum Kind { Templates, Recordings };
    static constexpr int MaxFiles = 10;

    explicit RecentFiles(QWidget *parent);

    static void add(Kind kind, const QString &filePath);
    static QStringList files(Kind kind);

    // Filled afresh each time it opens.
    QMenu *menu() const { return m_menu; }

signals:
    void templateChosen(const QString &path);
    void recordingChosen(const QString &path);

private:
    void fill();

    QMenu *m_menu;
};

#endif // RECENTFILES_H
