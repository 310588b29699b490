#ifndef DEFERREDDIAGRAMS_H
#define DEFERREDDIAGRAMS_H

#include "diagrampicture.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QTextDocument;
class QThread;

// Parses the diagrams of a document loaded with DiagramPicture::ParseWhenDrawn on a thread of
// their own, in the order of the text, so the template shows before its diagrams are read. What
// is painted first is parsed by the painter itself; the rest is ready by the time it is scrolled
// to. A diagram whose parse fails becomes the mark of a picture left out, as a load parsing at
// once would have made it, and finished() names it with its reason.
class DeferredDiagrams : public QObject
{
    Q_OBJECT

public:
    // Starts on the diagrams doc holds now.
    explicit DeferredDiagrams(QTextDocument *doc, QObject *parent = nullptr);
    // Waits for at most the diagram being parsed.
    ~DeferredDiagrams() override;

    bool isFinished() const { return m_finished; }

signals:
    // Lines as TemplateFile::load lists its problems; empty when every diagram parsed.
    void finished(const QStringList &problems);

private:
    void parsed();

    QPointer<QTextDocument> m_doc;
    QVector<DiagramPicture> m_pictures;
    QThread *m_thread = nullptr;
    bool m_finished = false;
};

#endif // DEFERREDDIAGRAMS_H
