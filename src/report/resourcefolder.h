#ifndef RESOURCEFOLDER_H
#define RESOURCEFOLDER_H

#include "diagrampicture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QString>
#include <QUrl>

class QTextDocument;

// Where the pictures and diagrams of a report may come from: regular files
// inside one folder (subfolders allowed), and data: URLs. Names with "..",
// absolute paths, other URL schemes, symbolic links leading out of the
// folder, FIFOs and devices are refused without being opened.
class ResourceFolder
{
    Q_DECLARE_TR_FUNCTIONS(ResourceFolder)

public:
    explicit ResourceFolder(const QString &folder);

    // The folder whose files a document may show: the one of the template it
    // was loaded from, else the working folder.
    static QString folderOf(const QTextDocument *doc);
    // The template doc was loaded from; empty for a new report.
    static QString templateFile(const QTextDocument *doc);
    static void setTemplateFile(QTextDocument *doc, const QString &fileName);

    QString folder() const { return m_folder; }

    enum Kind { DataUrl, File, Refused };
    // For File, *path is the absolute path the name stands for (which need
    // not exist); for Refused, *why says why.
    Kind resolve(const QUrl &name, QString *path, QString *why) const;

    // Opens a regular file inside the folder for reading, without blocking.
    bool open(const QString &path, QFile *file, QString *why) const;
    // Opens any regular file for reading; FIFOs, devices and folders are
    // refused without blocking.
    static bool openRegular(const QString &path, QFile *file, QString *why);

    // A picture within PictureLimits, or a null image and the reason; see
    // PictureLimits::read for pixelBudget.
    QImage picture(const QUrl &name, QString *why, qint64 *pixelBudget = nullptr) const;
    // A stored diagram, or a null picture and the reason. With byteBudget, a
    // file larger than what is left in it is refused unread, and one that is
    // read takes its size from it.
    DiagramPicture diagram(const QUrl &name, QString *why, qint64 *byteBudget = nullptr,
                           DiagramPicture::Parsing parsing = DiagramPicture::ParseNow) const;
    // The file a name stands for, as it is on disk (links followed); empty
    // for data: URLs and names that are refused or missing.
    QString canonicalPath(const QUrl &name) const;

    // Names of the diagram files templates keep beside them.
    static bool isDiagramName(const QUrl &name);
    // The mark shown in place of a picture that is missing or refused.
    static QImage placeholder();

private:
    QString m_folder;
    QString m_canonical;
};

#endif // RESOURCEFOLDER_H
