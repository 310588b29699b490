#ifndef PICTUREIMPORT_H
#define PICTUREIMPORT_H

#include <QCoreApplication>
#include <QString>
#include <QTextCursor>

// Brings a picture file into basePath/templates so templates can refer to it
// by a relative name, and inserts such a reference into a report.
class PictureImport
{
    Q_DECLARE_TR_FUNCTIONS(PictureImport)

public:
    static QString import(const QString &sourcePath, const QString &basePath, QString *errorString);
    static void insertPicture(QTextCursor cursor, const QString &reference);

private:
    PictureImport() = delete;
};

#endif // PICTUREIMPORT_H
