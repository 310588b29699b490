#ifndef REPORTDOCUMENT_H
#define REPORTDOCUMENT_H

#include <QHash>
#include <QTextDocument>
#include <QUrl>

// The report being edited. Pictures come only from its ResourceFolder (the
// folder of the template it was loaded from, else the working folder), within
// PictureLimits, whether they arrive with a template, an import or a paste;
// a picture that cannot be shown gets a placeholder and a recorded reason.
class ReportDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit ReportDocument(QObject *parent = nullptr);

    // Why the picture of that name is not shown; empty when it is.
    QString problem(const QUrl &name) const { return m_problems.value(name); }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    QHash<QUrl, QString> m_problems;
};

#endif // REPORTDOCUMENT_H
