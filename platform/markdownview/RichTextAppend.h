#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// A row's rich text (as MarkdownBlockBuilder writes it) that grows while an answer streams mostly
// gains plain characters at the end of its last line. This tells when the document of `next` is
// exactly the document of `previous` with some plain text typed at its end, in the format of the
// character before it: then that text is returned, and the document can be extended in place
// instead of being read again from HTML and laid out whole. Anything less certain (a tag or entity
// added, a format closing, whitespace that HTML would fold, a character that starts a line of its
// own) returns nothing.
std::optional<QString> richTextAppendedAtEnd(QStringView previous, QStringView next);

class QTextDocument;

// Types a new row's rich text into `document`, which holds nothing yet, as the HTML reader would
// give it: an inline row (a paragraph or heading: text in bold, italic, strike, code and link
// spans) in its spans' character formats, a block of kept white space (code, a plain row) line by
// line in its block's formats. A new row is then made without reading HTML. False, with the
// document untouched, where typing might not give the reader's document (another tag, a line
// break, white space it would fold, a document that holds anything).
bool typeInlineRichText(QTextDocument& document, QStringView html);

// An inline row (a paragraph, heading or list item: one block of text with bold, italic, strike,
// code and link spans) whose end changed as its Markdown grew: a span opened or closed, literal
// `**` became bold. Its document keeps the characters of the start the two rich texts share, and
// the rest is typed anew in the character formats the HTML reader gives each span.
struct RichTextTail {
    QString kept;                 // the characters kept, as the document must hold them
    struct Run {
        QString text;
        QString openTags;         // the tags it lies within, as written
    };
    QList<Run> runs;
};

// The tail of `next` after what it shares with `previous`, or nothing where typing it might not
// give the document HTML would (another tag, a line break, white space the reader would fold).
std::optional<RichTextTail> richTextTailReplaced(QStringView previous, QStringView next);

// Replaces the end of `document` (one block, read from the previous rich text) with the tail, in
// one edit; false, with the document untouched, when it does not hold the characters kept.
bool replaceTail(QTextDocument& document, const RichTextTail& tail);

// A table row (as MarkdownBlockBuilder writes it) that grew while its Markdown streamed: cells
// typed into, rows added at its end. The cells that changed, and those of the rows added, are
// typed anew whole, with the character formats the HTML reader gives them, and the cells of the
// table's last rows get the cell and block formats the reader gives them.
struct RichTextTableEdit {
    struct Cell {
        int row = 0;
        int column = 0;
        QString context;          // the table's and the cell's opening tags, as written
        QList<RichTextTail::Run> runs;
    };
    int rows = 0;                 // of the table the document holds
    int columns = 0;
    int addedRows = 0;
    QList<Cell> cells;
    // The table's last rows from `sampleFrom` on, as HTML, for the formats of their cells.
    int sampleFrom = 0;
    QString sample;
};

// The edit from the table of `previous` to that of `next`, or nothing where it might not give the
// document HTML would: another table, fewer rows or another number of columns, a cell whose tags
// changed, white space the reader would fold.
std::optional<RichTextTableEdit> richTextTableGrown(QStringView previous, QStringView next);

// Applies the edit to `document` (read from the previous rich text) in one edit; false, with the
// document untouched, when it does not hold one table of the size the edit starts from.
bool applyTableEdit(QTextDocument& document, const RichTextTableEdit& edit);
