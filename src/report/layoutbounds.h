#ifndef LAYOUTBOUNDS_H
#define LAYOUTBOUNDS_H

class QTextDocument;

// Keeps every length of a parsed document within what fits on an A4 page, before anything is
// laid out. Qt lays out a table cell padded by 1e8 pixels page by page, so a 78-byte template
// would keep the program busy for hours. Fixed widths and heights, vertical margins and font
// sizes beyond a page are cut down to it, a paragraph's side margins and indent so that text
// stays on the page; what tables, frames and cells put around their content
// (borders, paddings, spacings, margins), which nested tables add up, to a tenth of a page.
// Anything within these bounds stays exactly as written.
class LayoutBounds
{
public:
    // A little more than an A4 page is high at 96 dpi (1123 px).
    static constexpr double MaxLength = 1200;
    // Left and right margins and indents of a paragraph: both together leave
    // more than a fifth of an A4 page's text width (643 px) to the text.
    static constexpr double MaxIndent = 250;
    // Borders, paddings, spacings and margins of tables, frames and cells:
    // nested tables add them up level by level.
    static constexpr double MaxFrameLength = 100;
    static constexpr double MaxFontPointSize = 500;
    static constexpr int MaxIndentLevels = 16;
    static constexpr double MaxPercent = 1000;

    // Clamps doc's formats in place; returns how many formats were changed. Meant for a
    // document without a layout (a parsed template), where each change costs no layout.
    static int clamp(QTextDocument *doc);

private:
    LayoutBounds() = delete;
};

#endif // LAYOUTBOUNDS_H
