/*
 * Brings the lengths and sizes stored in a document's formats into the ranges of LayoutBounds,
 * changing formats but no text. clamp() first walks blocks and fragments and collects the
 * corrected formats, then applies them through a cursor, and after that handles the lists and the
 * tree of frames with their table cells. Each format goes through clampFormat(), which reports
 * whether it altered anything, so untouched formats are not set again. The result counts the
 * corrections, and 0 means the document was left as it was.
 */
#include "layoutbounds.h"

#include <QPen>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// Lengths in pixels, wherever Qt keeps them in a format: around a frame or a
// cell (each level of nested tables adds them again), ...
const int frameLengthProperties[] = {
    QTextFormat::FrameBorder,
    QTextFormat::FrameMargin,
    QTextFormat::FramePadding,
    QTextFormat::FrameTopMargin,
    QTextFormat::FrameBottomMargin,
    QTextFormat::FrameLeftMargin,
    QTextFormat::FrameRightMargin,
    QTextFormat::TableCellSpacing,
    QTextFormat::TableCellPadding,
    QTextFormat::TableCellTopPadding,
    QTextFormat::TableCellBottomPadding,
    QTextFormat::TableCellLeftPadding,
    QTextFormat::TableCellRightPadding,
    QTextFormat::TableCellTopBorder,
    QTextFormat::TableCellBottomBorder,
    QTextFormat::TableCellLeftBorder,
    QTextFormat::TableCellRightBorder,
};

// ... across the page, where they take room from the text beside them ...
const int horizontalLengthProperties[] = {
    QTextFormat::BlockLeftMargin,
    QTextFormat::BlockRightMargin,
    QTextFormat::TextIndent,
};

// ... and everywhere else.
const int lengthProperties[] = {
    QTextFormat::BlockTopMargin,  QTextFormat::BlockBottomMargin, QTextFormat::FontPixelSize,
    QTextFormat::FontWordSpacing, QTextFormat::ImageWidth,        QTextFormat::ImageHeight,
};

// QTextLength properties: fixed ones are pixels, percentages are of the page.
const int textLengthProperties[] = {
    QTextFormat::FrameWidth,
    QTextFormat::FrameHeight,
    QTextFormat::BlockTrailingHorizontalRulerWidth,
};

// Returns whether the property was changed. One that is not set stays unset, so no format gains a
// property here.
bool clampNumber(QTextFormat *format, int property, double lower, double upper)
{
    const QVariant value = format->property(property);
    if (!value.isValid())
        return false;
    const double number = value.toDouble();
    if (std::isfinite(number) && number >= lower && number <= upper)
        return false;
    // NaN and infinity become 0 instead of a limit, so the range passed in has to include 0.
    const double clamped = std::isfinite(number) ? std::clamp(number, lower, upper) : 0.0;
    // The stored type is kept because QTextFormat's typed getters check it: intProperty() gives 0
    // for a property holding a double.
    if (value.type() == QVariant::Int)
        format->setProperty(property, int(clamped));
    else
        format->setProperty(property, clamped);
    return true;
}

QTextLength clampedLength(const QTextLength &length, bool *changed)
{
    // A percentage of 250 becomes 100, while a fixed length of 250 is measured against MaxLength.
    const double upper =
        length.type() == QTextLength::PercentageLength ? 100.0 : LayoutBounds::MaxLength;
    const double value = length.rawValue();
    if (std::isfinite(value) && value >= 0 && value <= upper)
        return length;
    *changed = true;
    return QTextLength(length.type(), std::isfinite(value) ? std::clamp(value, 0.0, upper) : 0.0);
}

bool clampFormat(QTextFormat *format)
{
    // Gathered with |=, which does not short-circuit, so the later properties are still clamped
    // after a first change.
    bool changed = false;
    const double maxLength = LayoutBounds::MaxLength;
    for (int property : lengthProperties)
        changed |= clampNumber(format, property, -maxLength, maxLength);
    for (int property : horizontalLengthProperties)
        changed |= clampNumber(format, property, -LayoutBounds::MaxIndent, LayoutBounds::MaxIndent);
    for (int property : frameLengthProperties)
        changed |= clampNumber(format, property, 0, LayoutBounds::MaxFrameLength);
    changed |= clampNumber(format, QTextFormat::FontPointSize, 0, LayoutBounds::MaxFontPointSize);
    changed |= clampNumber(format, QTextFormat::BlockIndent, 0, LayoutBounds::MaxIndentLevels);
    changed |= clampNumber(format, QTextFormat::ListIndent, 0, LayoutBounds::MaxIndentLevels);

    // Line heights and letter spacing are pixels or percentages, by a type beside them.
    const bool proportionalLine =
        format->intProperty(QTextFormat::LineHeightType) == QTextBlockFormat::ProportionalHeight;
    // A proportional height is a percentage and cannot go below 0; the other types are pixels and
    // may be negative within the limit.
    changed |= clampNumber(format, QTextFormat::LineHeight, proportionalLine ? 0 : -maxLength,
                           proportionalLine ? LayoutBounds::MaxPercent : maxLength);
    // A format that does not name the type is treated as holding a percentage.
    const bool percentSpacing =
        !format->hasProperty(QTextFormat::FontLetterSpacingType) ||
        format->intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing;
    changed |= clampNumber(format, QTextFormat::FontLetterSpacing, percentSpacing ? 0 : -maxLength,
                           percentSpacing ? LayoutBounds::MaxPercent : maxLength);

    for (int property : textLengthProperties) {
        if (!format->hasProperty(property))
            continue;
        const QTextLength length = format->lengthProperty(property);
        bool lengthChanged = false;
        const QTextLength clamped = clampedLength(length, &lengthChanged);
        if (lengthChanged) {
            format->setProperty(property, clamped);
            changed = true;
        }
    }
    // The column widths are one property, so a single bad width means writing the whole vector
    // back.
    if (format->hasProperty(QTextFormat::TableColumnWidthConstraints)) {
        QVector<QTextLength> lengths =
            format->lengthVectorProperty(QTextFormat::TableColumnWidthConstraints);
        bool lengthChanged = false;
        for (QTextLength &length : lengths)
            length = clampedLength(length, &lengthChanged);
        if (lengthChanged) {
            format->setProperty(QTextFormat::TableColumnWidthConstraints, lengths);
            changed = true;
        }
    }
    if (format->hasProperty(QTextFormat::TextOutline)) {
        QPen pen = format->penProperty(QTextFormat::TextOutline);
        // Written as a negation so that NaN is caught too. NaN and infinity become 0, and a width
        // of 25 becomes 10.
        if (!(pen.widthF() >= 0 && pen.widthF() <= 10)) {
            pen.setWidthF(std::isfinite(pen.widthF()) ? 10 : 0);
            format->setProperty(QTextFormat::TextOutline, pen);
            changed = true;
        }
    }
    return changed;
}

// Handles this frame, its cells if it is a table, and then its child frames by recursion; returns
// how many formats were changed.
int clampFrames(QTextFrame *frame)
{
    int changed = 0;
    QTextFrameFormat format = frame->frameFormat();
    if (clampFormat(&format)) {
        frame->setFrameFormat(format);
        ++changed;
    }
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // cellAt() gives the same cell for each position it covers, so a cell spanning two
                // rows and two columns is handled once instead of four times.
                if (cell.row() != row || cell.column() != column)
                    continue; // a spanned cell, seen at its first row and column
                QTextCharFormat cellFormat = cell.format();
                if (clampFormat(&cellFormat)) {
                    cell.setFormat(cellFormat);
                    ++changed;
                }
            }
        }
    }
    // Reaches tables nested in cells too, as these are child frames of the outer table.
    for (QTextFrame *child : frame->childFrames())
        changed += clampFrames(child);
    return changed;
}

} // namespace

int LayoutBounds::clamp(QTextDocument *doc)
{
    // Changes wait until the walk is done: a new character format can merge fragments under
    // the iterator.
    struct Change
    {
        int position;
        int length; // 0 for a block's formats
        QTextBlockFormat blockFormat;
        QTextCharFormat charFormat;
        bool blockChanged;
        bool charChanged;
    };
    QVector<Change> changes;
    // One list usually has several blocks; the set makes sure it is clamped and counted once.
    QSet<QTextList *> lists;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // A fragment has at least one character, so length 0 is free to mark an entry for the
        // block itself.
        Change change{block.position(), 0, block.blockFormat(), block.charFormat(), false, false};
        change.blockChanged = clampFormat(&change.blockFormat);
        change.charChanged = clampFormat(&change.charFormat);
        if (change.blockChanged || change.charChanged)
            changes.append(change);
        if (QTextList *list = block.textList())
            lists.insert(list);
        // Images are characters with a format of their own, so their width and height are reached
        // here as well.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (clampFormat(&format))
                changes.append(
                    Change{fragment.position(), fragment.length(), {}, format, false, true});
        }
    }

    // A block whose two formats both changed counts as one.
    int changed = changes.size();
    QTextCursor cursor(doc);
    for (const Change &change : qAsConst(changes)) {
        // Moves the anchor too, which drops the selection of the previous change. The positions
        // collected above still hold, because setting formats does not move text.
        cursor.setPosition(change.position);
        if (change.length == 0) {
            if (change.blockChanged)
                cursor.setBlockFormat(change.blockFormat);
            if (change.charChanged)
                cursor.setBlockCharFormat(change.charFormat);
            continue;
        }
        // Selects the fragment, so that the format below applies to exactly its characters.
        cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(change.charFormat);
    }
    for (QTextList *list : qAsConst(lists)) {
        QTextListFormat format = list->format();
        if (clampFormat(&format)) {
            list->setFormat(format);
            ++changed;
        }
    }
    // The root frame contains the others, so this one call covers the whole tree.
    changed += clampFrames(doc->rootFrame());
    return changed;
}
