#ifndef PICTUREIMPORT_H
#define PICTUREIMPORT_H

#include <QCoreApplication>
#include <QString>
#include <QTextCursor>

// Brings a picture file into a report's folder so templates can refer to it
// by a relative name, and inserts such a reference into a report. Only PNG
// and JPEG pictures within PictureLimits are imported; the file is copied
// unchanged and never overwrites another picture.
class PictureImport
{
    Q_DECLARE_TR_FUNCTIONS(PictureImport)

public:
    // Into basePath/templates; returns "templates/" and the name there.
    static QString import(const QString &sourcePath, const QString &basePath, QString *errorString);
    // Into folder; returns the name relative to folder.
    static QString importInto(const QString &sourcePath, const QString &folder,
                              QString *errorString);
    // The copying part of importInto, for any file: a file below folder is
    // used where it is, an identical one there is reused, else the file is
    // copied under the first free name (*copied then is true).
    static QString copyInto(const QString &sourcePath, const QString &folder, QString *errorString,
                            bool *copied = nullptr);
    static void insertPicture(QTextCursor cursor, const QString &reference);

private:
    PictureImport() = delete;
};

#endif // PICTUREIMPORT_H
