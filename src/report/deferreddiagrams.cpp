/*
 * Parses a document's diagrams in a background thread, then puts a placeholder image where one
 * could not be parsed. The constructor collects the pictures and starts the thread; its end brings
 * control to parsed(), which runs in the thread this object lives in, edits the text and emits
 * finished() with one line per problem. The worker sees only its own copy of the picture list and
 * never the document, so the text is changed from the object's thread alone.
 */
#include "deferreddiagrams.h"

#include "qcpdocumentobject.h"
#include "resourcefolder.h"
#include "templatefile.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The diagrams of doc loaded to be parsed later (some may have been drawn meanwhile), each once,
// in the order of the text.
QVector<DiagramPicture> deferred(const QTextDocument *doc)
{
    QVector<DiagramPicture> pictures;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            const DiagramPicture picture = QCPDocumentObject::picture(format);
            // A valid source format marks a picture that still waits to be parsed; the others are
            // left alone.
            if (!picture.isNull() && QCPDocumentObject::source(format).isValid() &&
                !pictures.contains(picture))
                pictures.append(picture);
        }
    }
    return pictures;
}

} // namespace

DeferredDiagrams::DeferredDiagrams(QTextDocument *doc, QObject *parent)
    : QObject(parent), m_doc(doc), m_pictures(deferred(doc))
{
    if (m_pictures.isEmpty()) {
        // Still after the caller has connected to finished().
        QTimer::singleShot(0, this, &DeferredDiagrams::parsed);
        return;
    }
    // Captured by value, so the worker uses neither this object nor its members.
    const QVector<DiagramPicture> pictures = m_pictures;
    m_thread = QThread::create([pictures] {
        // Behind the window's own work (painting, reading a recording) on a busy machine, but
        // never starved: the window does not wait for it.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
        for (const DiagramPicture &picture : pictures) {
            // Looked at between pictures only: a parse under way runs to its end, so the
            // destructor waits for one picture at most.
            if (QThread::currentThread()->isInterruptionRequested())
                return;
            picture.parse();
        }
    });
    connect(m_thread, &QThread::finished, this, &DeferredDiagrams::parsed);
    m_thread->start();
}

DeferredDiagrams::~DeferredDiagrams()
{
    if (m_thread) {
        m_thread->requestInterruption();
        // A QThread must not be deleted while it runs, so the worker has to be waited for first.
        m_thread->wait();
        delete m_thread;
    }
}

void DeferredDiagrams::parsed()
{
    // The work is done and finished() emitted once; a further call returns here.
    if (m_finished)
        return;
    m_finished = true;
    QStringList problems;
    QVector<DiagramPicture> failedPictures;
    for (const DiagramPicture &picture : qAsConst(m_pictures)) {
        QString why;
        // The worker dropped the outcome of parse(), so it is asked for again here.
        if (!picture.parse(&why))
            failedPictures.append(picture);
    }
    // Without a document or without failures, finished() still goes out, with an empty list.
    if (m_doc && !failedPictures.isEmpty()) {
        struct LeftOut
        {
            int position;
            QTextImageFormat image;
            QString why;
        };
        // Places are gathered first and changed afterwards, because setting a format alters the
        // fragments being walked. The positions stay valid, since only formats change and no text.
        QVector<LeftOut> leftOut;
        QStringList reported;
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const DiagramPicture picture = QCPDocumentObject::picture(fragment.charFormat());
                if (picture.isNull() || !failedPictures.contains(picture))
                    continue;
                const QTextImageFormat image = QCPDocumentObject::source(fragment.charFormat());
                QString why;
                picture.parse(&why);
                const QString text = fragment.text();
                // Neighbouring images with the same format share one fragment, one character each:
                // a fragment at position 40 holding two of them yields 40 and 41.
                for (int i = 0; i < text.size(); ++i) {
                    if (text.at(i) == QChar::ObjectReplacementCharacter)
                        leftOut.append({fragment.position() + i, image, why});
                }
            }
        }
        // A change of the load's, not of the user's: no undo step of its own when there is none
        // yet, and the modified mark as it was.
        const bool modified = m_doc->isModified();
        const bool undo = m_doc->isUndoRedoEnabled();
        // Switching undo off clears the undo history, so it is done only when there is nothing to
        // lose.
        if (m_doc->availableUndoSteps() == 0 && m_doc->availableRedoSteps() == 0)
            m_doc->setUndoRedoEnabled(false);
        QTextCursor cursor(m_doc);
        cursor.beginEditBlock();
        for (const LeftOut &entry : qAsConst(leftOut)) {
            // Registered under the image's name before the format naming it is set, so the layout
            // finds the placeholder.
            m_doc->addResource(QTextDocument::ImageResource, QUrl(entry.image.name()),
                               ResourceFolder::placeholder());
            cursor.setPosition(entry.position);
            cursor.setPosition(entry.position + 1, QTextCursor::KeepAnchor);
            cursor.setCharFormat(entry.image);
            const QString line = TemplateFile::leftOut(entry.image.name(), entry.why);
            // An image used in several places is replaced in each but reported once.
            if (!reported.contains(line))
                reported.append(line);
        }
        cursor.endEditBlock();
        m_doc->setUndoRedoEnabled(undo);
        // Restored last, as the edits above mark the document modified.
        m_doc->setModified(modified);
        problems = reported;
    }
    emit finished(problems);
}
