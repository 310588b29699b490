#ifndef FIGUREMARKUP_H
#define FIGUREMARKUP_H

#include <QString>

// HTML5 figures, as pandoc writes a picture with a caption (<figure><img><figcaption>), which
// Qt's HTML reading does not know: it would pull the picture into the paragraph or list item
// before it. Read as blocks instead, the picture stands on its own with its caption below.
class FigureMarkup
{
public:
    static QString asBlocks(const QString &html);

private:
    FigureMarkup() = delete;
};

#endif // FIGUREMARKUP_H
