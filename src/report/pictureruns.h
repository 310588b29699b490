#ifndef PICTURERUNS_H
#define PICTURERUNS_H

#include <QString>

class QTextDocument;

// Qt's HTML import steps its cursor back over every picture it inserts,
// which analyses the whole paragraph again: 10 000 pictures in one paragraph
// take seconds, 20 000 near a minute. split() ends the paragraph invisibly
// after each picture that another follows, so Qt imports short paragraphs;
// join() puts them together again after the import, in one edit.
namespace PictureRuns {

QString split(const QString &html);
// Returns how many paragraphs were joined.
int join(QTextDocument *doc);

} // namespace PictureRuns

#endif // PICTURERUNS_H
