/*
 * Walks the HTML by index with a stack of open elements and a second stack of open tables, and
 * stops once a bound is exceeded. For each start tag, run() reads the name and spans, then
 * startTag() closes what the new element ends implicitly, counts it and pushes it. A table's cells
 * join the total in pop(), when its size is final. Plain text has a simpler loop of its own,
 * without Scanner. checkParsed() works on the frames and blocks of a finished document instead, so
 * it has to run after Qt's parser.
 */
#include "templatestructure.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Tags are compared in lower case; names longer than this are no HTML element.
constexpr int MaxTagName = 16;

// Kinds decide which open elements a new tag ends and which counters it touches. Elements with the
// same effect share one, as td and th do.
enum Element : quint8 {
    Other,
    Table,
    Tr,
    Td,
    Li,
    P,
    Dt,
    Dd,
    Ul,
    Ol,
    Block, // starts a block, so it ends an open paragraph
    Void,  // has no content and no end tag
};

// A name longer than the buffer is stored as an empty string, while length keeps its real size.
struct Tag
{
    char name[MaxTagName + 1] = {};
    int length = 0;
};

// Expects the name in lower case, as readWord() leaves it. Unknown and overlong names come out as
// Other, which is still pushed and counts towards depth.
Element kindOf(const Tag &tag)
{
    struct Entry
    {
        const char *name;
        Element kind;
    };
    static const Entry entries[] = {
        {"table", Table},
        {"tr", Tr},
        {"td", Td},
        {"th", Td},
        {"li", Li},
        {"p", P},
        {"dt", Dt},
        {"dd", Dd},
        {"ul", Ul},
        {"ol", Ol},
        {"div", Block},
        {"h1", Block},
        {"h2", Block},
        {"h3", Block},
        {"h4", Block},
        {"h5", Block},
        {"h6", Block},
        {"pre", Block},
        {"blockquote", Block},
        {"dl", Block},
        {"center", Block},
        {"br", Void},
        {"img", Void},
        {"hr", Void},
        {"meta", Void},
        {"link", Void},
        {"input", Void},
        {"col", Void},
        {"base", Void},
        {"area", Void},
        {"param", Void},
        {"wbr", Void},
        {"embed", Void},
        {"source", Void},
        {"track", Void},
    };
    for (const Entry &entry : entries) {
        if (qstrcmp(entry.name, tag.name) == 0)
            return entry.kind;
    }
    return Other;
}

QString deepNesting()
{
    return TemplateStructure::tr("it nests elements more than %1 deep")
        .arg(TemplateStructure::MaxDepth);
}

QString paragraphTooLong()
{
    return TemplateStructure::tr("it holds a paragraph of more than %L1 characters")
        .arg(TemplateStructure::MaxParagraph);
}

// Narrower than QChar::isSpace() on purpose of the word count: a no-break space (U+00A0) gives no
// place to break a line, so words joined by it count as one.
bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

struct OpenElement
{
    Tag tag;
    Element kind;
};

// 64 bits, because the product is taken before it is checked: 1000 rows by 10,240,000 columns
// (40,000 cells of colspan 256) is 10,240,000,000, past the range of int.
struct OpenTable
{
    qint64 rows = 0;
    qint64 columns = 0;
    qint64 cellsInRow = 0;
};

// Good for one run() only, as the counters are not reset. It points into the caller's string
// without copying it, so that string must outlive the scanner and stay unchanged.
class Scanner
{
public:
    explicit Scanner(const QString &html) : m_text(html.constData()), m_size(html.size()) {}

    bool run(QString *why);

private:
    bool text(QChar c);
    bool startTag(const Tag &tag, int colspan, int rowspan);
    bool openTable(const Tag &tag);
    void endTag(const Tag &tag);
    void push(const Tag &tag, Element kind);
    void pop();
    // Closes elements down to and including the nearest one of kind, unless
    // one of stoppers comes first.
    void closeTo(Element kind, std::initializer_list<Element> stoppers);
    int skipSpace(int i) const;
    int readWord(int i, Tag *word, bool quoted = false) const;
    int readAttributes(int i, int *colspan, int *rowspan) const;
    // Returns false so that a caller can record the reason and leave in one statement.
    bool fail(const QString &message)
    {
        m_why = message;
        return false;
    }

    const QChar *m_text;
    int m_size;
    // Empty as long as no bound is exceeded. The loop in run() tests it, which is how failures
    // inside text() and endTag() stop the scan although their callers look at no result.
    QString m_why;
    QVarLengthArray<OpenElement, TemplateStructure::MaxDepth + 1> m_open;
    // Holds one entry for each Table in m_open, in the same order. openTable() adds to both and
    // pop() removes from both.
    QVarLengthArray<OpenTable, TemplateStructure::MaxTableDepth + 1> m_tables;
    int m_elements = 0;
    int m_listItems = 0;
    qint64 m_tableCells = 0;
    // Counts UTF-16 units as written, white space included; an entity such as "&amp;" counts as
    // five.
    int m_characters = 0;
    // Restarts at start and end tags of the listed non-void kinds. Inline elements and void ones
    // such as br leave it running.
    int m_paragraph = 0;
    int m_word = 0;
};

bool Scanner::run(QString *why)
{
    int i = 0;
    while (m_why.isEmpty() && i < m_size) {
        if (m_text[i] != QLatin1Char('<')) {
            text(m_text[i]);
            ++i;
            continue;
        }
        // Every '<' starts a tag for Qt, "a < b" included, so it does here too.
        int j = skipSpace(i + 1);
        if (j < m_size && m_text[j] == QLatin1Char('!')) {
            // Comments and declarations show nothing.
            const QString all = QString::fromRawData(m_text, m_size);
            // j is past any white space, so "< !--" opens a comment as well. A comment or
            // declaration that is never closed takes the rest of the text with it.
            if (all.midRef(j, 3) == QLatin1String("!--")) {
                const int end = all.indexOf(QLatin1String("-->"), j + 3);
                i = end < 0 ? m_size : end + 3;
            } else {
                const int end = all.indexOf(QLatin1Char('>'), j);
                i = end < 0 ? m_size : end + 1;
            }
            m_word = 0;
            continue;
        }
        Tag tag;
        if (j < m_size && m_text[j] == QLatin1Char('/')) {
            // An end tag runs to the next '>', quotes or not.
            j = readWord(skipSpace(j + 1), &tag);
            const int end = QString::fromRawData(m_text, m_size).indexOf(QLatin1Char('>'), j);
            i = end < 0 ? m_size : end + 1;
            endTag(tag);
            continue;
        }
        j = readWord(j, &tag);
        int colspan = 1;
        int rowspan = 1;
        j = readAttributes(j, &colspan, &rowspan);
        // Whatever the attributes leave, quotes and '<' included, runs to the next '>'.
        const int end = QString::fromRawData(m_text, m_size).indexOf(QLatin1Char('>'), j);
        // end is -1 when no '>' follows, so the test also keeps the index valid.
        const bool selfClosing = end > 0 && m_text[end - 1] == QLatin1Char('/');
        i = end < 0 ? m_size : end + 1;
        // A void element is not pushed, so the name is compared first: without that, "<br/>"
        // inside a div would close the div.
        if (startTag(tag, colspan, rowspan) && selfClosing && !m_open.isEmpty() &&
            qstrcmp(m_open.last().tag.name, tag.name) == 0)
            pop();
    }
    // Whatever is still open ends with the file; its tables count too.
    while (!m_open.isEmpty())
        pop();
    // Read only after the pops above, since closing a table left open can itself exceed the cell
    // bound.
    if (!m_why.isEmpty() && why)
        *why = m_why;
    return m_why.isEmpty();
}

int Scanner::skipSpace(int i) const
{
    while (i < m_size && m_text[i].isSpace())
        ++i;
    return i;
}

// A word as Qt's parser reads one: up to '>', "/>", '<', '=' or white space;
// a value in quotes up to the closing quote (or the end of the text).
int Scanner::readWord(int i, Tag *word, bool quoted) const
{
    // Returns the index where reading goes on, which is past the closing quote of a quoted value,
    // while word gets the text without quotes. At a delimiter the word is empty and the index does
    // not move.
    int begin = i;
    int end = i;
    if (quoted && i < m_size && (m_text[i] == QLatin1Char('"') || m_text[i] == QLatin1Char('\''))) {
        const QChar quote = m_text[i];
        begin = end = ++i;
        while (i < m_size && m_text[i] != quote)
            ++i;
        end = i;
        if (i < m_size)
            ++i;
    } else {
        while (i < m_size) {
            const QChar c = m_text[i];
            if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') ||
                c.isSpace() ||
                (c == QLatin1Char('/') && i + 1 < m_size && m_text[i + 1] == QLatin1Char('>')))
                break;
            ++i;
        }
        end = i;
    }
    if (word) {
        word->length = end - begin;
        // The buffer has room for 16 characters and the final zero, so a name of exactly 16 still
        // fits.
        if (word->length > MaxTagName) {
            word->name[0] = '\0'; // no element of ours; counted, never matched
        } else {
            for (int k = 0; k < word->length; ++k) {
                // A character outside ASCII becomes '?', which is in none of the names kindOf()
                // knows.
                const QChar c = m_text[begin + k].toLower();
                word->name[k] = c.unicode() < 128 ? char(c.unicode()) : '?';
            }
            word->name[word->length] = '\0';
        }
    }
    return i;
}

// Attributes as Qt's parser reads them, up to where the tag ends: '>', '/'
// or a word that is empty (at a '<', which starts the next tag).
int Scanner::readAttributes(int i, int *colspan, int *rowspan) const
{
    for (;;) {
        i = skipSpace(i);
        if (i >= m_size || m_text[i] == QLatin1Char('>') || m_text[i] == QLatin1Char('/'))
            return i;
        const int keyBegin = i;
        i = readWord(i, nullptr);
        // No progress means a delimiter stands where a key should, as in "<td =3>". Going on would
        // loop forever.
        if (i == keyBegin)
            return i;
        const QString key = QString::fromRawData(m_text + keyBegin, i - keyBegin);
        i = skipSpace(i);
        // An attribute without a value, such as nowrap; the next word is a key again.
        if (i >= m_size || m_text[i] != QLatin1Char('='))
            continue;
        i = skipSpace(i + 1);
        int valueBegin = i;
        i = readWord(i, nullptr, true);
        int valueEnd = i;
        // Drops the quotes readWord() stepped over: for "12" in quotes at index 20 the range 20 to
        // 24 becomes 21 to 23. The inner test keeps a lone quote at the end of the text from being
        // taken as its own closing quote.
        if (valueBegin < valueEnd &&
            (m_text[valueBegin] == QLatin1Char('"') || m_text[valueBegin] == QLatin1Char('\''))) {
            ++valueBegin;
            if (valueEnd > valueBegin && m_text[valueEnd - 1] == m_text[valueBegin - 1])
                --valueEnd;
        }
        const bool isColspan = key.compare(QLatin1String("colspan"), Qt::CaseInsensitive) == 0;
        const bool isRowspan = key.compare(QLatin1String("rowspan"), Qt::CaseInsensitive) == 0;
        if (isColspan || isRowspan) {
            // Qt reads the leading digits; anything past the bound counts as past it.
            qint64 value = 0;
            // Clamping at every digit keeps the product far inside 64 bits however many digits
            // follow. "12px" gives 12, a value without leading digits gives 0 and is raised to 1,
            // and a huge number stays at 1 << 30, which startTag() then refuses.
            for (int k = valueBegin; k < valueEnd && m_text[k].isDigit(); ++k)
                value = std::min<qint64>(value * 10 + m_text[k].digitValue(), 1 << 30);
            *(isColspan ? colspan : rowspan) = int(std::max<qint64>(value, 1));
        }
    }
}

// The bounds are inclusive: the character that goes one past a limit is the one that fails.
bool Scanner::text(QChar c)
{
    if (++m_characters > TemplateStructure::MaxCharacters) {
        return fail(TemplateStructure::tr("it holds more than %L1 characters of text")
                        .arg(TemplateStructure::MaxCharacters));
    }
    if (++m_paragraph > TemplateStructure::MaxParagraph)
        return fail(paragraphTooLong());
    if (isSpace(c)) {
        m_word = 0;
    } else if (++m_word > TemplateStructure::MaxWordLength) {
        return fail(TemplateStructure::tr("it holds a word of more than %L1 characters without a "
                                          "space, which cannot be broken into lines")
                        .arg(TemplateStructure::MaxWordLength));
    }
    return true;
}

// The order matters: implied ends come first, so the depth and table checks see the stack as it
// will be when this element is pushed. True means within bounds, not that something was pushed.
bool Scanner::startTag(const Tag &tag, int colspan, int rowspan)
{
    if (++m_elements > TemplateStructure::MaxElements) {
        return fail(TemplateStructure::tr("it holds more than %L1 elements")
                        .arg(TemplateStructure::MaxElements));
    }
    m_word = 0;
    const Element kind = kindOf(tag);
    if (kind != Other && kind != Void)
        m_paragraph = 0;
    // Ends that HTML leaves out and Qt supplies, so a page of unclosed
    // paragraphs or list items is not taken for deep nesting.
    switch (kind) {
    case P:
    case Block:
    case Table:
    case Ul:
    case Ol:
        // Only the innermost element is looked at, so a paragraph with an inline element still
        // open inside it stays open.
        if (!m_open.isEmpty() && m_open.last().kind == P)
            pop();
        break;
    case Li:
        // Stopping at a list keeps nested lists whole: in "<ul><li>a<ul><li>b" the second item
        // meets the inner ul first and leaves the outer item open.
        closeTo(Li, {Ul, Ol, Table});
        break;
    case Dt:
    case Dd:
        if (!m_open.isEmpty() && (m_open.last().kind == Dt || m_open.last().kind == Dd))
            pop();
        break;
    case Td:
        // A new cell ends the previous one of its own row; the row or table stops the search
        // before it reaches a cell of an outer table.
        closeTo(Td, {Tr, Table});
        break;
    case Tr:
        closeTo(Tr, {Table});
        // Takes the old row's open cell along: "<tr><td>a<tr>" closes both the td and the tr.
        break;
    default:
        break;
    }

    // A cell or row outside any table gets a table of its own from Qt.
    if ((kind == Td || kind == Tr) &&
        std::none_of(m_open.cbegin(), m_open.cend(),
                     [](const OpenElement &open) { return open.kind == Table; })) {
        // Stays on the stack like a written table, so further stray cells join it, and "</table>"
        // or the end of the text closes it.
        Tag implied;
        qstrcpy(implied.name, "table");
        implied.length = 5;
        if (!openTable(implied))
            return false;
    }
    if (kind == Li && ++m_listItems > TemplateStructure::MaxListItems) {
        return fail(TemplateStructure::tr("it holds more than %L1 list items")
                        .arg(TemplateStructure::MaxListItems));
    }
    // Comes before the spans are added up, so one cell can widen a row by at most MaxSpan columns.
    if (colspan > TemplateStructure::MaxSpan || rowspan > TemplateStructure::MaxSpan) {
        return fail(TemplateStructure::tr("a table cell spans %L1 columns or rows; at most %L2 "
                                          "are allowed")
                        .arg(std::max(colspan, rowspan))
                        .arg(TemplateStructure::MaxSpan));
    }
    if (!m_tables.isEmpty()) {
        OpenTable &table = m_tables.last();
        if (kind == Tr) {
            ++table.rows;
            table.cellsInRow = 0;
        } else if (kind == Td) {
            // A cell directly inside a table, without a tr, still needs a row to stand in.
            if (table.rows == 0)
                table.rows = 1;
            table.cellsInRow += colspan;
            table.columns = std::max(table.columns, table.cellsInRow);
            // A rowspan of 5 in the first row makes it max(1, 1 - 1 + 5) = 5 rows, and the next tr
            // makes it 6. Spans can therefore raise the row count above the real one, never below
            // it.
            table.rows = std::max<qint64>(table.rows, table.rows - 1 + rowspan);
        }
    }
    // Has no end tag to pop it, so it must not go on the stack; it has been counted as an element
    // already.
    if (kind == Void)
        return true;
    if (kind == Table)
        return openTable(tag);
    // 64 elements may be open at once; the one after that is refused.
    if (m_open.size() >= TemplateStructure::MaxDepth)
        return fail(deepNesting());
    push(tag, kind);
    return true;
}

// Makes both checks before it changes either stack, so a refusal leaves them in step.
bool Scanner::openTable(const Tag &tag)
{
    if (m_tables.size() >= TemplateStructure::MaxTableDepth) {
        return fail(TemplateStructure::tr("it nests tables more than %1 deep")
                        .arg(TemplateStructure::MaxTableDepth));
    }
    if (m_open.size() >= TemplateStructure::MaxDepth)
        return fail(deepNesting());
    m_tables.append(OpenTable());
    push(tag, Table);
    return true;
}

// Closes everything inside the matching element too: "</div>" after "<div><b><i>" pops i, b and
// div. An end tag with no open partner closes nothing.
void Scanner::endTag(const Tag &tag)
{
    m_word = 0;
    const Element kind = kindOf(tag);
    if (kind != Other && kind != Void)
        m_paragraph = 0;
    for (int k = m_open.size() - 1; k >= 0; --k) {
        // Compares names, not kinds, so "</th>" does not close a td. Overlong names are all stored
        // empty and would match one another, hence the second test.
        if (qstrcmp(m_open.at(k).tag.name, tag.name) == 0 && tag.name[0] != '\0') {
            while (m_open.size() > k)
                pop();
            return;
        }
    }
}

// Closes nothing when it meets a stopper or finds no element of this kind.
void Scanner::closeTo(Element kind, std::initializer_list<Element> stoppers)
{
    for (int k = m_open.size() - 1; k >= 0; --k) {
        const Element open = m_open.at(k).kind;
        if (std::find(stoppers.begin(), stoppers.end(), open) != stoppers.end())
            return;
        if (open == kind) {
            while (m_open.size() > k)
                pop();
            return;
        }
    }
}

// For elements other than tables; a Table must come through openTable(), or m_tables would miss
// its entry.
void Scanner::push(const Tag &tag, Element kind)
{
    m_open.append(OpenElement{tag, kind});
}

// Needs at least one open element; the callers see to that.
void Scanner::pop()
{
    if (m_open.last().kind == Table && !m_tables.isEmpty()) {
        const OpenTable table = m_tables.last();
        m_tables.removeLast();
        m_tableCells += table.rows * table.columns;
        // Keeps the first reason, as one end tag or the end of the text can close several tables
        // in a row.
        if (m_tableCells > TemplateStructure::MaxTableCells && m_why.isEmpty()) {
            m_why = TemplateStructure::tr("its tables hold more than %L1 cells (rows times "
                                          "columns) together")
                        .arg(TemplateStructure::MaxTableCells);
        }
    }
    m_open.removeLast();
}

} // namespace

bool TemplateStructure::check(const QString &html, QString *why)
{
    return Scanner(html).run(why);
}

bool TemplateStructure::checkPlainText(const QString &text, QString *why)
{
    // Checked first, so the loop below runs over at most MaxCharacters characters.
    if (text.size() > MaxCharacters) {
        if (why)
            *why = tr("it holds more than %L1 characters of text").arg(MaxCharacters);
        return false;
    }
    int word = 0;
    int line = 0;
    for (const QChar c : text) {
        word = isSpace(c) ? 0 : word + 1;
        // Each line counts as one paragraph. A newline is also white space, so it restarts both
        // counters.
        line = c == QLatin1Char('\n') ? 0 : line + 1;
        if (line > MaxParagraph) {
            if (why)
                *why = paragraphTooLong();
            return false;
        }
        if (word > MaxWordLength) {
            if (why)
                *why = tr("it holds a word of more than %L1 characters without a space, which "
                          "cannot be broken into lines")
                           .arg(MaxWordLength);
            return false;
        }
    }
    return true;
}

namespace {

struct ParsedCounts
{
    int deepestTable = 0;
    qint64 cells = 0;
};

// depth counts only the tables around frame; a frame that is no table passes it on unchanged. A
// table at depth MaxTableDepth + 1 is still recorded before the descent stops, and that is what
// lets checkParsed() see the excess.
void countTables(QTextFrame *frame, int depth, ParsedCounts *counts)
{
    for (QTextFrame *child : frame->childFrames()) {
        int childDepth = depth;
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            childDepth = depth + 1;
            counts->deepestTable = std::max(counts->deepestTable, childDepth);
            // Widened before multiplying, so the product is not computed in int.
            counts->cells += qint64(table->rows()) * table->columns();
        }
        // Deep enough to refuse: no need to go further down.
        if (childDepth <= TemplateStructure::MaxTableDepth)
            countTables(child, childDepth, counts);
    }
}

} // namespace

bool TemplateStructure::checkParsed(const QTextDocument *doc, QString *why)
{
    ParsedCounts counts;
    countTables(doc->rootFrame(), 0, &counts);
    QString reason;
    if (counts.deepestTable > MaxTableDepth)
        reason = tr("it nests tables more than %1 deep").arg(MaxTableDepth);
    else if (counts.cells > MaxTableCells)
        reason = tr("its tables hold more than %L1 cells (rows times columns) together")
                     .arg(MaxTableCells);
    // The walk over the blocks is made only when the tables passed.
    if (reason.isEmpty()) {
        int items = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            // Counts the blocks that belong to a list, so an item made of several such blocks
            // counts more than once.
            if (block.textList() && ++items > MaxListItems) {
                reason = tr("it holds more than %L1 list items").arg(MaxListItems);
                break;
            }
        }
    }
    if (!reason.isEmpty() && why)
        *why = reason;
    return reason.isEmpty();
}
