#include "templatestructure.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

// Tags are compared in lower case; names longer than this are no HTML element.
constexpr int MaxTagName = 16;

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
    RawText,
};

struct Tag
{
    char name[MaxTagName + 1] = {};
    int length = 0;
};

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
        {"style", RawText},
        {"script", RawText},
        {"title", RawText},
    };
    for (const Entry &entry : entries) {
        if (qstrcmp(entry.name, tag.name) == 0)
            return entry.kind;
    }
    return Other;
}

QString paragraphTooLong()
{
    return TemplateStructure::tr("it holds a paragraph of more than %L1 characters")
        .arg(TemplateStructure::MaxParagraph);
}

bool isSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':') ||
           c == QLatin1Char('_');
}

struct OpenElement
{
    Tag tag;
    Element kind;
};

struct OpenTable
{
    qint64 rows = 0;
    qint64 columns = 0;
    qint64 cellsInRow = 0;
};

class Scanner
{
public:
    explicit Scanner(const QString &html) : m_text(html.constData()), m_size(html.size()) {}

    bool run(QString *why);

private:
    bool text(QChar c);
    bool startTag(const Tag &tag, int colspan, int rowspan);
    void endTag(const Tag &tag);
    void push(const Tag &tag, Element kind);
    void pop();
    // Closes elements down to and including the nearest one of kind, unless
    // one of stoppers comes first.
    void closeTo(Element kind, std::initializer_list<Element> stoppers);
    int readTag(int i, Tag *tag, bool *selfClosing, int *colspan, int *rowspan) const;
    bool fail(const QString &message)
    {
        m_why = message;
        return false;
    }

    const QChar *m_text;
    int m_size;
    QString m_why;
    QVarLengthArray<OpenElement, TemplateStructure::MaxDepth + 1> m_open;
    QVarLengthArray<OpenTable, TemplateStructure::MaxTableDepth + 1> m_tables;
    int m_elements = 0;
    int m_listItems = 0;
    qint64 m_tableCells = 0;
    int m_characters = 0;
    int m_paragraph = 0;
    int m_word = 0;
};

bool Scanner::run(QString *why)
{
    int i = 0;
    bool ok = true;
    while (ok && m_why.isEmpty() && i < m_size) {
        const QChar c = m_text[i];
        if (c != QLatin1Char('<') || i + 1 >= m_size) {
            ok = text(c);
            ++i;
            continue;
        }
        const QChar next = m_text[i + 1];
        if (next == QLatin1Char('!') || next == QLatin1Char('?')) {
            // Comments, document types and processing instructions show nothing.
            const bool comment = i + 3 < m_size && m_text[i + 2] == QLatin1Char('-') &&
                                 m_text[i + 3] == QLatin1Char('-');
            int j = i + 2;
            if (comment) {
                j = i + 4;
                while (j + 2 < m_size &&
                       !(m_text[j] == QLatin1Char('-') && m_text[j + 1] == QLatin1Char('-') &&
                         m_text[j + 2] == QLatin1Char('>')))
                    ++j;
                j += 3;
            } else {
                while (j < m_size && m_text[j] != QLatin1Char('>'))
                    ++j;
                ++j;
            }
            i = j;
            m_word = 0;
            continue;
        }
        const bool closing = next == QLatin1Char('/');
        const int nameStart = closing ? i + 2 : i + 1;
        if (nameStart >= m_size || !m_text[nameStart].isLetter()) {
            ok = text(c);
            ++i;
            continue;
        }
        Tag tag;
        bool selfClosing = false;
        int colspan = 1;
        int rowspan = 1;
        i = readTag(nameStart, &tag, &selfClosing, &colspan, &rowspan);
        if (closing) {
            endTag(tag);
            continue;
        }
        ok = startTag(tag, colspan, rowspan);
        if (ok && selfClosing && m_open.size() > 0 &&
            qstrcmp(m_open.last().tag.name, tag.name) == 0)
            pop();
        if (ok && kindOf(tag) == RawText) {
            // Style sheets and scripts are not laid out; skip to their end tag.
            const QString end = QStringLiteral("</") + QLatin1String(tag.name);
            const int at =
                QString::fromRawData(m_text, m_size).indexOf(end, i, Qt::CaseInsensitive);
            i = at < 0 ? m_size : at;
        }
    }
    // Whatever is still open ends with the file; its tables count too.
    while (!m_open.isEmpty())
        pop();
    ok = m_why.isEmpty();
    if (!ok && why)
        *why = m_why;
    return ok;
}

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

// Reads the tag's name and attributes from its name on; returns the index
// after its '>'. Quoted values may hold '>', as in Qt's own reading.
int Scanner::readTag(int i, Tag *tag, bool *selfClosing, int *colspan, int *rowspan) const
{
    while (i < m_size && isNameCharacter(m_text[i])) {
        if (tag->length < MaxTagName)
            tag->name[tag->length] = char(m_text[i].toLower().toLatin1());
        ++tag->length;
        ++i;
    }
    if (tag->length > MaxTagName)
        tag->name[0] = '\0'; // no element of ours; counted, never matched
    else
        tag->name[tag->length] = '\0';

    while (i < m_size && m_text[i] != QLatin1Char('>')) {
        if (isSpace(m_text[i])) {
            ++i;
            continue;
        }
        if (m_text[i] == QLatin1Char('/')) {
            *selfClosing = i + 1 < m_size && m_text[i + 1] == QLatin1Char('>');
            ++i;
            continue;
        }
        const int nameBegin = i;
        while (i < m_size && !isSpace(m_text[i]) && m_text[i] != QLatin1Char('=') &&
               m_text[i] != QLatin1Char('>'))
            ++i;
        const QString name = QString::fromRawData(m_text + nameBegin, i - nameBegin);
        while (i < m_size && isSpace(m_text[i]))
            ++i;
        if (i >= m_size || m_text[i] != QLatin1Char('='))
            continue;
        ++i;
        while (i < m_size && isSpace(m_text[i]))
            ++i;
        int valueBegin = i;
        int valueEnd = i;
        if (i < m_size && (m_text[i] == QLatin1Char('"') || m_text[i] == QLatin1Char('\''))) {
            const QChar quote = m_text[i++];
            valueBegin = i;
            while (i < m_size && m_text[i] != quote)
                ++i;
            valueEnd = i;
            if (i < m_size)
                ++i;
        } else {
            while (i < m_size && !isSpace(m_text[i]) && m_text[i] != QLatin1Char('>'))
                ++i;
            valueEnd = i;
        }
        const bool isColspan = name.compare(QLatin1String("colspan"), Qt::CaseInsensitive) == 0;
        const bool isRowspan = name.compare(QLatin1String("rowspan"), Qt::CaseInsensitive) == 0;
        if (isColspan || isRowspan) {
            // Qt reads the leading digits; anything past the bound counts as past it.
            qint64 value = 0;
            for (int k = valueBegin; k < valueEnd && m_text[k].isDigit(); ++k)
                value = std::min<qint64>(value * 10 + m_text[k].digitValue(), 1 << 30);
            *(isColspan ? colspan : rowspan) = int(std::max<qint64>(value, 1));
        }
    }
    return i < m_size ? i + 1 : m_size;
}

bool Scanner::startTag(const Tag &tag, int colspan, int rowspan)
{
    if (++m_elements > TemplateStructure::MaxElements) {
        return fail(TemplateStructure::tr("it holds more than %L1 elements")
                        .arg(TemplateStructure::MaxElements));
    }
    m_word = 0;
    const Element kind = kindOf(tag);
    if (kind != Other && kind != Void && kind != RawText)
        m_paragraph = 0;
    // Ends that HTML leaves out and Qt supplies, so a page of unclosed
    // paragraphs or list items is not taken for deep nesting.
    switch (kind) {
    case P:
    case Block:
    case Table:
    case Ul:
    case Ol:
        if (!m_open.isEmpty() && m_open.last().kind == P)
            pop();
        break;
    case Li:
        closeTo(Li, {Ul, Ol, Table});
        break;
    case Dt:
    case Dd:
        if (!m_open.isEmpty() && (m_open.last().kind == Dt || m_open.last().kind == Dd))
            pop();
        break;
    case Td:
        closeTo(Td, {Tr, Table});
        break;
    case Tr:
        closeTo(Tr, {Table});
        break;
    default:
        break;
    }

    if (kind == Li && ++m_listItems > TemplateStructure::MaxListItems) {
        return fail(TemplateStructure::tr("it holds more than %L1 list items")
                        .arg(TemplateStructure::MaxListItems));
    }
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
            if (table.rows == 0)
                table.rows = 1;
            table.cellsInRow += colspan;
            table.columns = std::max(table.columns, table.cellsInRow);
            table.rows = std::max<qint64>(table.rows, table.rows - 1 + rowspan);
        }
    }
    if (kind == Void || kind == RawText)
        return true;
    if (kind == Table) {
        if (m_tables.size() >= TemplateStructure::MaxTableDepth) {
            return fail(TemplateStructure::tr("it nests tables more than %1 deep")
                            .arg(TemplateStructure::MaxTableDepth));
        }
        m_tables.append(OpenTable());
    }
    if (m_open.size() >= TemplateStructure::MaxDepth) {
        return fail(TemplateStructure::tr("it nests elements more than %1 deep")
                        .arg(TemplateStructure::MaxDepth));
    }
    push(tag, kind);
    return true;
}

void Scanner::endTag(const Tag &tag)
{
    m_word = 0;
    const Element kind = kindOf(tag);
    if (kind != Other && kind != Void && kind != RawText)
        m_paragraph = 0;
    for (int k = m_open.size() - 1; k >= 0; --k) {
        if (qstrcmp(m_open.at(k).tag.name, tag.name) == 0 && tag.name[0] != '\0') {
            while (m_open.size() > k)
                pop();
            return;
        }
    }
}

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

void Scanner::push(const Tag &tag, Element kind)
{
    m_open.append(OpenElement{tag, kind});
}

void Scanner::pop()
{
    if (m_open.last().kind == Table && !m_tables.isEmpty()) {
        const OpenTable table = m_tables.last();
        m_tables.removeLast();
        m_tableCells += table.rows * table.columns;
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
    if (text.size() > MaxCharacters) {
        if (why)
            *why = tr("it holds more than %L1 characters of text").arg(MaxCharacters);
        return false;
    }
    int word = 0;
    int line = 0;
    for (const QChar c : text) {
        word = isSpace(c) ? 0 : word + 1;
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
