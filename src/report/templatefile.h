#ifndef TEMPLATEFILE_H
#define TEMPLATEFILE_H

#include <QCoreApplication>
#include <QString>

class QTextDocument;
class QTextEdit;

// Reads and writes report templates: HTML files whose embedded diagrams are
// kept beside them as QPicture files in basePath/templates.
class TemplateFile
{
    Q_DECLARE_TR_FUNCTIONS(TemplateFile)

public:
    static bool save(const QTextDocument *doc, const QString &fileName, const QString &basePath,
                     QString *errorString);
    static bool load(QTextEdit *edit, const QString &fileName, const QString &basePath,
                     QString *errorString);

private:
    TemplateFile() = delete;
};

#endif // TEMPLATEFILE_H
