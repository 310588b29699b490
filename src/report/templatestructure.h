#ifndef TEMPLATESTRUCTURE_H
#define TEMPLATESTRUCTURE_H

#include <QCoreApplication>
#include <QString>

class QTextDocument;

// A look at a template's HTML before Qt parses it, in one pass over the text.
// Qt's parser and layout take time that grows far faster than the file with
// some structures (each level of nested tables doubles it, list items and
// deep nesting are quadratic, so is printing a paragraph that runs over many
// pages, one long unbroken word is near quadratic, and a table's cell grid is
// allocated rows times columns); beyond these bounds
// a template is refused before Qt sees it. They sit well below where the cost
// explodes, and far above what any report needs.
class TemplateStructure
{
    Q_DECLARE_TR_FUNCTIONS(TemplateStructure)

public:
    static constexpr int MaxDepth = 64;          // elements inside each other
    static constexpr int MaxTableDepth = 8;      // tables inside tables
    static constexpr int MaxElements = 50000;    // start tags in all
    static constexpr int MaxListItems = 2000;    // in all lists together
    static constexpr int MaxSpan = 256;          // colspan and rowspan
    static constexpr int MaxTableCells = 200000; // rows x columns, all tables together
    static constexpr int MaxCharacters = 500000; // text outside tags
    static constexpr int MaxParagraph = 50000;   // characters of one paragraph
    static constexpr int MaxWordLength = 10000;  // characters without a space

    // True when html stays within the bounds; else false and *why says which
    // bound it exceeds, in words for the user.
    static bool check(const QString &html, QString *why);
    // The same bounds for a template of plain text.
    static bool checkPlainText(const QString &text, QString *why);
    // The bounds again on what Qt's parser made of a template that passed
    // check(), before it is laid out: Qt adds tables for stray cells and
    // nests them in ways the text alone does not show.
    static bool checkParsed(const QTextDocument *doc, QString *why);

private:
    TemplateStructure() = delete;
};

#endif // TEMPLATESTRUCTURE_H
