/*
 * Checks four ways of bringing a QTextDocument from one row's rich text to the next, each against
 * a document read whole from the next text with setHtml: appending plain text at the end,
 * replacing a formatted tail, editing a table in place, and typing a new row into an empty
 * document. The helpers turn Markdown into rich text through MarkdownDocument::parse and
 * MarkdownBlockBuilder::build. difference compares two documents table by table and then block by
 * block. Each parameterised suite reads an EditCase pair; when an edit is expected but none is
 * given, the test stops after that assertion.
 */
#include "MarkdownBlockBuilder.h"
#include "MarkdownDocument.h"
#include "RichTextAppend.h"

#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Parses the Markdown, builds its rows with an empty second argument, and keeps the last row's
// rich text; a text that yields no rows gives an empty QString.
QString richTextOf(const char* markdown) {
    const MarkdownDocument document = MarkdownDocument::parse(QString::fromUtf8(markdown));
    const QList<MarkdownBlock> rows = MarkdownBlockBuilder::build(document.root(), {}).rows;
    return rows.isEmpty() ? QString() : rows.last().text;
}

// The rich text of the first table of `markdown`.
QString tableOf(const QString& markdown) {
    // Scans the built rows in order and returns the first row of type table; a text with no table
    // gives an empty string.
    const MarkdownDocument document = MarkdownDocument::parse(markdown);
    for (const MarkdownBlock& row : MarkdownBlockBuilder::build(document.root(), {}).rows) {
        if (row.type == BlockType::table)
            return row.text;
    }
    return {};
}

// The first row plainRows makes of the text; value(0) gives an empty row's text when it makes
// none.
QString plainRowOf(const char* text) {
    return MarkdownBlockBuilder::plainRows(QString::fromUtf8(text)).value(0).text;
}

// Takes literal rich text as UTF-8, so a case can give markup directly instead of building it from
// Markdown.
QString html(const char* text) {
    return QString::fromUtf8(text);
}

// Where two documents' tables differ in their size or formats, or their cells' ("" if nowhere).
std::string tableDifference(const QTextDocument& a, const QTextDocument& b) {
    // Only the root frame's direct child frames are compared, pairwise by index, so the two lists
    // must line up frame for frame.
    const QList<QTextFrame*> x = a.rootFrame()->childFrames(), y = b.rootFrame()->childFrames();
    if (x.size() != y.size())
        return "frame count " + std::to_string(x.size()) + " against " + std::to_string(y.size());
    for (qsizetype i = 0; i < x.size(); ++i) {
        auto* s = qobject_cast<QTextTable*>(x[i]);
        auto* t = qobject_cast<QTextTable*>(y[i]);
        // When neither frame at this index is a table, the function returns empty at once; when
        // only one is, that mismatch is reported.
        if (!s || !t)
            return s || t ? "a table against another frame" : std::string();
        if (s->rows() != t->rows() || s->columns() != t->columns())
            return "table of " + std::to_string(s->rows()) + "x" + std::to_string(s->columns()) + " against "
                   + std::to_string(t->rows()) + "x" + std::to_string(t->columns());
        // Format equality compares every property set on the table format, so an attribute the
        // edit loses or adds shows up here.
        if (s->format() != t->format())
            return "table format";
        for (int row = 0; row < s->rows(); ++row) {
            for (int column = 0; column < s->columns(); ++column) {
                const QTextTableCell c = s->cellAt(row, column), d = t->cellAt(row, column);
                const std::string at = "cell " + std::to_string(row) + "," + std::to_string(column) + ": ";
                if (c.format() != d.format())
                    return at + "cell format";
                // Positions are compared as well as formats, so a cell holding a different amount
                // of text, or one placed after differently sized cells, is reported here.
                if (c.firstPosition() != d.firstPosition() || c.lastPosition() != d.lastPosition())
                    return at + "its place";
            }
        }
    }
    return {};
}

// Where two documents differ in what decides how they look, block by block ("" if nowhere).
std::string difference(const QTextDocument& a, const QTextDocument& b) {
    // Tables are compared first, so a table mismatch is named as such instead of surfacing later
    // as a block count or text difference.
    if (const std::string tables = tableDifference(a, b); !tables.empty())
        return tables;
    if (a.blockCount() != b.blockCount())
        return "block count " + std::to_string(a.blockCount()) + " against " + std::to_string(b.blockCount());
    // Block counts are equal past this point, so y runs out exactly when x does.
    for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
        const std::string at = "block " + std::to_string(x.blockNumber()) + ": ";
        if (x.text() != y.text())
            return at + "text [" + x.text().toStdString() + "] against [" + y.text().toStdString() + "]";
        if (x.blockFormat() != y.blockFormat())
            return at + "block format";
        if (x.charFormat() != y.charFormat())
            return at + "block's character format";
        // textFormats lists the layout's character format ranges, so bold, links or code spans
        // starting or ending at other offsets are caught even when the text and the block's own
        // character format agree.
        if (x.textFormats() != y.textFormats())
            return at + "character formats";
    }
    return {};
}

// The document is the one read from `html`: the same words, and the same formats block by block.
void expectSameAsReadAnew(const QTextDocument& typed, const QString& html) {
    QTextDocument anew;
    anew.setHtml(html);
    // Plain text is compared on its own so that a mismatch prints both texts in full, while
    // difference names the first place where structure or formats part.
    EXPECT_EQ(typed.toPlainText(), anew.toPlainText());
    EXPECT_EQ(difference(typed, anew), "");
}

// One edit of a row's rich text, from the previous text to the next.
struct EditCase {
    // Becomes the test's name through caseName, so it must be unique within its suite and use only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    QString previous;
    QString next;
    // Both flags default to true, so most cases give only a name and two texts; applies is read
    // only by the tail suite, where a tail can be given yet refused.
    bool taken = true; // an edit is given
    bool applies = true; // and the document holds what it keeps
};

// Passed to INSTANTIATE_TEST_SUITE_P so that each case is reported by its own name instead of an
// index.
std::string caseName(const ::testing::TestParamInfo<EditCase>& info) {
    return info.param.name;
}

class RichTextAppend : public ::testing::TestWithParam<EditCase> {};

// When the text is taken, typing it at the end of the previous document gives exactly the document
// of the next rich text; the cases not taken are those where it would not, or might not.
TEST_P(RichTextAppend, TypedTextGivesTheSameDocumentAsReadingItAnew) {
    const EditCase& c = GetParam();
    // The function gives plain text to insert or nullopt; whether one is given must match taken,
    // and on a mismatch the message prints both texts.
    const std::optional<QString> appended = richTextAppendedAtEnd(c.previous, c.next);
    ASSERT_EQ(appended.has_value(), c.taken) << c.previous.toStdString() << "\n -> " << c.next.toStdString();
    if (!appended)
        return;
    // The previous text is read as it would be shown, and then the given text is typed at its very
    // end with a cursor.
    QTextDocument typed;
    typed.setHtml(c.previous);
    QTextCursor end(&typed);
    end.movePosition(QTextCursor::End);
    // A cursor at the end inserts with the character format of the character before it, so text
    // typed right after a bold span comes out bold.
    end.insertText(*appended);
    expectSameAsReadAnew(typed, c.next);
}

// A two-column table whose last row is still open inside its second cell; string-literal
// concatenation appends more cell text to it.
#define TABLE "| a | b |\n|---|---|\n| 1 | cell"

// Taken cases grow plain words, text after a finished link, headings, escaped characters, a whole
// surrogate pair, code lines and code blank lines, and a plain row's new line. Refused cases
// include text right after a formatted span, a closing emphasis, new tags or other entities,
// doubled spaces, tabs, no-break spaces, a trailing space, a lone surrogate, a line separator, a
// table cell, the first character of an empty code block, and replaced or shrunk text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextAppend,
    ::testing::Values(
        EditCase{"words", richTextOf("Plain words"), richTextOf("Plain words and more"), true},
        EditCase{"afterBold", richTextOf("Some **bold** and"), richTextOf("Some **bold** and more"), true},
        EditCase{"rightAfterBold", richTextOf("Some **bold**"), richTextOf("Some **bold** more"), false},
        EditCase{"insideALink", html("<a href=\"https://example.com\">the gui</a>"),
                   html("<a href=\"https://example.com\">the guide</a>"), true},
        EditCase{"afterALink", richTextOf("See [it](https://example.com) for"),
                   richTextOf("See [it](https://example.com) for more"), true},
        EditCase{"emphasisClosing", richTextOf("Some **bold"), richTextOf("Some **bold**"), false},
        EditCase{"heading", richTextOf("## Sect"), richTextOf("## Section"), true},
        EditCase{"escapes", richTextOf("a"), richTextOf("a < b & \"c\" > d"), true},
        EditCase{"otherEntity", html("a"), html("a&nbsp;b"), false},
        EditCase{"codeEscapes", richTextOf("```\nday.add("), richTextOf("```\nday.add(\"<focus> & more\")"), true},
        EditCase{"tagAdded", html("a"), html("a<b>b</b>"), false},
        EditCase{"afterAnEntity", richTextOf("a <"), richTextOf("a < b"), true},
        EditCase{"twoSpaces", richTextOf("a and"), richTextOf("a and  two"), false},
        EditCase{"tab", richTextOf("a and"), richTextOf("a and\tb"), false},
        EditCase{"noBreakSpace", richTextOf("a and"), richTextOf("a and\u00a0b"), false},
        EditCase{"trailingSpace", html("a word"), html("a word "), false},
        EditCase{"afterASpace", html("a word "), html("a word b"), false},
        EditCase{"surrogatePair", richTextOf("smile"), richTextOf("smile \U0001F600 and"), true},
        EditCase{"halfAPair", html("smile"), QStringLiteral(u"smile \xD83D"), false},
        EditCase{"afterHalfAPair", QStringLiteral(u"smile \xD83D"), QStringLiteral(u"smile \xD83D\xDE00"), false},
        EditCase{"lineSeparator", richTextOf("a"), html("a\u2028b"), false},
        EditCase{"codeLine", richTextOf("```\nfirst li"), richTextOf("```\nfirst line"), true},
        EditCase{"codeNewLine", richTextOf("```\nfirst line"), richTextOf("```\nfirst line\nsecond"), true},
        EditCase{"codeSpacesAndTabs", richTextOf("```\nfirst"), richTextOf("```\nfirst  \t x"), true},
        EditCase{"codeBlankLine", richTextOf("```\nfirst\n\n"), richTextOf("```\nfirst\n\nthird"), true},
        EditCase{"codeFirstCharacter", richTextOf("```\n"), richTextOf("```\na"), false},
        EditCase{"plainRowNewLine", plainRowOf("first"), plainRowOf("first\nsecond"), true},
        EditCase{"plainRowLineFeedLast", html("<div style=\"white-space:pre-wrap\">first</div>"),
                   html("<div style=\"white-space:pre-wrap\">first\n</div>"), false},
        EditCase{"tableCell", richTextOf(TABLE), richTextOf(TABLE " wide"), false},
        EditCase{"inlineCodeEnd", html("a <code style=\"white-space:pre-wrap\">x</code>"),
                   html("a <code style=\"white-space:pre-wrap\">xy</code>"), true},
        EditCase{"insideATag", html("<b>a</b>"), html("<b style=\"\">a</b>"), false},
        EditCase{"replaced", richTextOf("Plain words"), richTextOf("Other words here"), false},
        EditCase{"shrunk", richTextOf("Plain words"), richTextOf("Plain"), false}),
    caseName);

class RichTextTailReplaced : public ::testing::TestWithParam<EditCase> {};

// When a tail is given and the document takes it, the document is exactly the one read from the
// next rich text; when it does not take it, it is left as it was.
TEST_P(RichTextTailReplaced, TypedTailGivesTheSameDocumentAsReadingItAnew) {
    const EditCase& c = GetParam();
    // Whether a tail is given is checked against taken, and whether the document accepts it is
    // checked against applies.
    const std::optional<RichTextTail> tail = richTextTailReplaced(c.previous, c.next);
    ASSERT_EQ(tail.has_value(), c.taken) << c.previous.toStdString() << "\n -> " << c.next.toStdString();
    if (!tail)
        return;
    QTextDocument typed;
    typed.setHtml(c.previous);
    ASSERT_EQ(replaceTail(typed, *tail), c.applies);
    // A refused tail is compared with previous, so replaceTail must leave the document untouched
    // when it returns false.
    expectSameAsReadAnew(typed, c.applies ? c.next : c.previous);
}

// A sentence using bold, italic, a code span and strikethrough that ends in a space, so the text
// joined to it starts a new word; it also makes rows long enough to wrap.
#define PARAGRAPH "A good plan is **small**, *repeatable* and easy to keep; `habits` beat ~~willpower~~. "

// Every case not marked otherwise expects a tail that the document takes, including spanUndone,
// where a finished bold span shrinks back to an open one. foldedSpacesKept is the only case that
// is given but refused: setHtml folds the double space of previous, so what the document holds
// differs from the text the tail keeps.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTailReplaced,
    ::testing::Values(
        EditCase{"boldClosing", richTextOf("Some **bol"), richTextOf("Some **bold** and")},
        EditCase{"boldOpeningAfterText", richTextOf("Some"), richTextOf("Some **bo")},
        EditCase{"italicOpening", richTextOf("A good *"), richTextOf("A good *plan* to")},
        EditCase{"codeClosing", richTextOf("Run `ma"), richTextOf("Run `make all` now")},
        EditCase{"strikeClosing", richTextOf("beat ~~wil"), richTextOf("beat ~~willpower~~. See")},
        EditCase{"linkClosing", richTextOf("See [the gu"), richTextOf("See [the guide](https://example.com/guide) for")},
        EditCase{"autolinkGrowingIntoALink", richTextOf("See [the guide](https://exampl"),
                 richTextOf("See [the guide](https://example.com/guide) for more.")},
        EditCase{"nested", richTextOf("a ***b"), richTextOf("a ***bold italic*** and **[a `link`](https://e.com)**")},
        EditCase{"wholeParagraph", richTextOf(PARAGRAPH "See [the"),
                 richTextOf(PARAGRAPH "See [the guide](https://example.com) for more.")},
        EditCase{"escapesInTheTail", richTextOf("a **b"), richTextOf("a **b & <c> \"d\"** e")},
        EditCase{"afterASurrogatePair", richTextOf("smile \U0001F600 **b"), richTextOf("smile \U0001F600 **bo** \U0001F603")},
        EditCase{"pairChangedInItsLowHalf", html("a <b>\U0001F600</b>"), html("a <b>\U0001F603 c</b>")},
        EditCase{"heading", richTextOf("## Sect **b"), richTextOf("## Sect **bold**")},
        EditCase{"spanUndone", richTextOf("Some **bold**"), richTextOf("Some **bo")},
        EditCase{"lineBreakBefore", richTextOf("a\\\nb **c"), richTextOf("a\\\nb **c**")},
        EditCase{"lineBreakInTheTail", richTextOf("a **b"), richTextOf("a **b**\\\nc"), false},
        EditCase{"twoSpaces", html("a <b>b"), html("a <b>b</b>  c"), false},
        EditCase{"spaceAfterASpace", html("a b "), html("a b <i> c</i>"), false},
        EditCase{"spaceLast", html("a <b>b"), html("a <b>b</b> "), false},
        EditCase{"spaceLastOfWhatIsKept", html("a b *c"), html("a b "), false},
        EditCase{"noBreakSpace", richTextOf("a **b"), richTextOf("a **b**\u00a0c"), false},
        EditCase{"otherTag", html("a b"), html("a <u>b</u>"), false},
        EditCase{"unclosedTag", html("a b"), html("a <b>b"), false},
        EditCase{"replacedFromTheStart", richTextOf("Plain"), richTextOf("Other **words**"), false},
        EditCase{"same", richTextOf("Some **bold**"), richTextOf("Some **bold**"), false},
        EditCase{"table", richTextOf(TABLE), richTextOf(TABLE " **wide**"), false},
        EditCase{"code", richTextOf("```\nfirst"), richTextOf("```\nfirst *x*"), false},
        // What the reader folded is not what the document holds: it is read anew.
        EditCase{"foldedSpacesKept", html("a  b *c"), html("a  b <i>c</i>"), true, false}),
    caseName);

// The document as it is drawn at a width that wraps some cells.
QImage drawn(QTextDocument& document) {
    // A fixed width of 180 makes line wrapping, and so where each line falls, part of what the
    // images compare.
    document.setTextWidth(180);
    // The size is at least one by one, so an empty document still yields a valid image; filling
    // with white gives both documents the same background, so QImage equality compares only what
    // drawContents painted.
    QImage image(document.size().toSize().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    document.drawContents(&painter);
    return image;
}

class RichTextTableGrown : public ::testing::TestWithParam<EditCase> {};

// When an edit is given, the table it makes of the previous document is the one read from the next
// rich text: its cells, their formats and places, and every pixel it draws.
TEST_P(RichTextTableGrown, EditedTableIsTheOneReadAnew) {
    const EditCase& c = GetParam();
    // When an edit is given, applyTableEdit must accept it on the document read from previous
    // before the result is compared with next.
    const std::optional<RichTextTableEdit> edit = richTextTableGrown(c.previous, c.next);
    ASSERT_EQ(edit.has_value(), c.taken) << c.previous.toStdString() << "\n -> " << c.next.toStdString();
    if (!edit)
        return;
    QTextDocument typed;
    typed.setHtml(c.previous);
    ASSERT_TRUE(applyTableEdit(typed, *edit));
    expectSameAsReadAnew(typed, c.next);
    QTextDocument anew;
    anew.setHtml(c.next);
    // The pixel comparison catches layout differences that the format checks miss, such as cell
    // text wrapping at another place at the fixed width.
    EXPECT_EQ(drawn(typed), drawn(anew));
}

// A header with left, centred and right aligned columns and one complete row, so the cases type
// into each kind of aligned cell.
#define WEEK "| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing | 90 |\n"
// Builds one td with the given align value; both arguments must be string literals for the
// concatenation to compile.
#define CELL(align, text) "<td align=\"" align "\">" text "</td>"
// Wraps rows in a table tag with fixed spacing, padding, border and border colour, for cases
// written directly as HTML.
#define HTML_TABLE(rows) "<table cellspacing=\"0\" cellpadding=\"6\" border=\"1\" style=\"border-color:#ccc\">" rows "</table>"

// Taken cases grow a cell, type into an empty cell, add rows after full, empty or header-only
// rows, type a header cell, or empty a cell. Refused cases change the column count or an
// alignment, remove a row, leave the table unchanged, add doubled or leading spaces, a line break
// or another tag, rewrite each '#' of the next markup, mix row lengths, or involve no table at
// all.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTableGrown,
    ::testing::Values(
        EditCase{"cellGrows", richTextOf(WEEK "| Tue | Rev"), richTextOf(WEEK "| Tue | Review")},
        EditCase{"emptyCentredCellTyped", richTextOf(WEEK "| Tue |"), richTextOf(WEEK "| Tue | R")},
        EditCase{"emptyRightCellTyped", richTextOf(WEEK "| Tue | Review |"), richTextOf(WEEK "| Tue | Review | 4")},
        EditCase{"cellGetsBold", richTextOf(WEEK "| Tue | **Rev"), richTextOf(WEEK "| Tue | **Review** x")},
        EditCase{"codeLinkAndEscapes", richTextOf(WEEK "| Tue | a"),
                  richTextOf(WEEK "| Tue | a `x < y` & [the guide](https://example.com) \"q\" \U0001F600")},
        EditCase{"rowAdded", richTextOf(WEEK), richTextOf(WEEK "| Tue | Review |")},
        EditCase{"rowsAddedAndCellTyped", richTextOf(WEEK "| Tue | Rev"),
                  richTextOf(WEEK "| Tue | Review | 45 |\n| Wed | Planning | 30 |\n| Thu")},
        EditCase{"rowAddedAfterEmptyCells", richTextOf(WEEK "| Tue |"), richTextOf(WEEK "| Tue |\n| W")},
        EditCase{"rowAddedAfterAnEmptyRow", richTextOf(WEEK "| |"), richTextOf(WEEK "| |\n| W")},
        EditCase{"cellStartingWithCode", richTextOf(WEEK "| Tue |"), richTextOf(WEEK "| Tue | `a` b | [c](https://e.com)")},
        EditCase{"firstRowUnderTheHeader", richTextOf("| Day | Focus |\n|---|---|\n"),
                  richTextOf("| Day | Focus |\n|---|---|\n| a")},
        EditCase{"headerCellTyped", html(HTML_TABLE("<tr><th align=\"left\">D</th></tr>")),
                  html(HTML_TABLE("<tr><th align=\"left\">Day</th></tr>"))},
        EditCase{"cellEmptied", html(HTML_TABLE("<tr>" CELL("right", "x") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("right", "") "</tr>"))},
        EditCase{"columnAdded", richTextOf("| a |\n|---|\n| 1"), richTextOf("| a | b |\n|---|---|\n| 1"), false},
        EditCase{"alignmentChanged", html(HTML_TABLE("<tr>" CELL("left", "x") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("center", "xy") "</tr>")), false},
        EditCase{"rowRemoved", richTextOf(WEEK "| Tue |"), richTextOf(WEEK), false},
        EditCase{"same", richTextOf(WEEK), richTextOf(WEEK), false},
        EditCase{"twoSpacesInACell", richTextOf(WEEK "| Tue | a"), richTextOf(WEEK "| Tue | a  b"), false},
        EditCase{"foldedSpaces", html(HTML_TABLE("<tr>" CELL("left", "a") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("left", "a  b") "</tr>")), false},
        EditCase{"leadingSpace", html(HTML_TABLE("<tr>" CELL("left", "a") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("left", " a") "</tr>")), false},
        EditCase{"lineBreak", html(HTML_TABLE("<tr>" CELL("left", "a") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("left", "a<br/>b") "</tr>")), false},
        EditCase{"otherTag", html(HTML_TABLE("<tr>" CELL("left", "a") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("left", "<u>a</u>") "</tr>")), false},
        EditCase{"otherTableTag", richTextOf(WEEK),
                  QString(richTextOf(WEEK "| Tue |")).replace(QLatin1StringView("#"), QLatin1StringView("#0")), false},
        EditCase{"rowsOfOtherLengths", html(HTML_TABLE("<tr>" CELL("left", "a") "</tr>")),
                  html(HTML_TABLE("<tr>" CELL("left", "a") "</tr><tr>" CELL("left", "b") CELL("left", "c") "</tr>")),
                  false},
        EditCase{"notATable", richTextOf("Plain"), richTextOf("Plain words"), false}),
    caseName);

// A table streamed a few characters at a time is edited in place at each step once its header is
// complete, and ends as the table read whole.
TEST(RichTextTableGrown, StreamedTableIsEditedInPlaceToTheEnd) {
    const QString markdown = QStringLiteral(WEEK "| Tue | Review **now** | 45 |\n| Wed | `plan` & [see](https://e.com) | 30 |\n"
                                                 "| Thu | *rest* ~~work~~ | 0 |\n");
    // The prefix before "| Mon" holds only the header and delimiter lines, so the first document
    // is a header-only table.
    const qsizetype headerEnd = markdown.indexOf(QLatin1StringView("| Mon"));
    QString previous = tableOf(markdown.left(headerEnd));
    QTextDocument typed;
    typed.setHtml(previous);
    // Each step rebuilds the table from a prefix three characters longer than the last, stopping
    // once the next prefix would pass the end of the markdown.
    for (qsizetype i = headerEnd + 3; i <= markdown.size(); i += 3) {
        const QString next = tableOf(markdown.left(i));
        // A prefix that adds nothing the table shows yet leaves the rich text unchanged and is
        // skipped, since an unchanged table gives no edit, as the "same" case expects.
        if (next == previous)
            continue;
        const std::optional<RichTextTableEdit> edit = richTextTableGrown(previous, next);
        ASSERT_TRUE(edit.has_value()) << previous.toStdString() << "\n -> " << next.toStdString();
        ASSERT_TRUE(applyTableEdit(typed, *edit));
        // The next edit is computed from this text, so previous and the document advance together.
        previous = next;
    }
    expectSameAsReadAnew(typed, tableOf(markdown));
}

// An edit meets a document that does not hold the table it starts from (another text was read):
// it is refused and the document left as it was.
TEST(RichTextTableGrown, EditOfAnotherTableLeavesTheDocumentAlone) {
    // The edit starts from the one-row table and adds a row that has only begun.
    const std::optional<RichTextTableEdit> edit = richTextTableGrown(richTextOf(WEEK), richTextOf(WEEK "| Tue"));
    ASSERT_TRUE(edit.has_value());
    // Each held text differs from the edit's starting table: one with a further row, a different
    // table, and no table at all.
    for (const QString& held : {richTextOf(WEEK "| Tue |\n| Wed"), richTextOf("| a | b |\n|---|---|\n| 1"),
                                richTextOf("Plain words")}) {
        QTextDocument document;
        document.setHtml(held);
        EXPECT_FALSE(applyTableEdit(document, *edit));
        // A refused edit must leave the document exactly as setHtml read it.
        expectSameAsReadAnew(document, held);
    }
}

class RichTextTypedNew : public ::testing::TestWithParam<EditCase> {};

// A new row typed into its empty document is the row read from its rich text: its words, its
// block and character formats, and every pixel it draws. A text it does not take, or a document
// that holds something, is left as it was.
TEST_P(RichTextTypedNew, TypedRowIsTheOneReadAnew) {
    const EditCase& c = GetParam();
    // held is a second reading of the same text, left untouched to compare against after a
    // refusal; an empty previous leaves both documents empty.
    QTextDocument typed, held;
    if (!c.previous.isEmpty()) {
        typed.setHtml(c.previous);
        held.setHtml(c.previous);
    }
    // The result must match taken; after a refusal the document must equal held in text and
    // formats, and after success it must match next read anew and draw the same pixels.
    ASSERT_EQ(typeInlineRichText(typed, c.next), c.taken) << c.next.toStdString();
    if (!c.taken) {
        EXPECT_EQ(typed.toPlainText(), held.toPlainText());
        EXPECT_EQ(difference(typed, held), "");
        return;
    }
    expectSameAsReadAnew(typed, c.next);
    QTextDocument anew;
    anew.setHtml(c.next);
    EXPECT_EQ(drawn(typed), drawn(anew));
}

// Typed cases cover words, text that starts bold or with a link, code spans, nesting, escapes,
// headings, wrapped rows, mixed scripts, code lines, a plain row and a raw HTML block. Refused
// cases include line breaks, leading, doubled or trailing spaces, spaces in code, other entities
// or tags, an unclosed tag, tags with no text, code blocks whose first or last line is blank, an
// empty code block, a control character, a table, and documents that already hold text or a
// formatted empty block.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTypedNew,
    ::testing::Values(
        EditCase{"words", {}, richTextOf("Plain words")},
        EditCase{"startsBold", {}, richTextOf("**Bold** start")},
        EditCase{"startsWithALink", {}, richTextOf("[the guide](https://example.com/guide) for more.")},
        EditCase{"codeSpan", {}, richTextOf("Run `make all` now")},
        EditCase{"nested", {}, richTextOf("a ***bold italic*** and ~~gone~~ **[a `link`](https://e.com)**")},
        EditCase{"escapes", {}, richTextOf("a < b & \"c\" > d")},
        EditCase{"heading", {}, richTextOf("## Section 1: planning the week")},
        EditCase{"wrappedParagraph", {}, richTextOf(PARAGRAPH "See [the guide](https://example.com) for more.")},
        EditCase{"scriptsAndEmoji", {}, richTextOf("smile \U0001F600 \u05e9\u05dc\u05d5\u05dd and \u6f22\u5b57 **\u0627\u0644\u0639**")},
        EditCase{"lineBreak", {}, richTextOf("a\\\nb"), false},
        EditCase{"spaceFirst", {}, html(" a"), false},
        EditCase{"twoSpaces", {}, html("a  b"), false},
        EditCase{"spaceLast", {}, html("a <b>b</b> "), false},
        EditCase{"spacesInCode", {}, richTextOf("`a  b`"), false},
        EditCase{"otherEntity", {}, html("a&nbsp;b"), false},
        EditCase{"otherTag", {}, html("a <u>b</u>"), false},
        EditCase{"unclosedTag", {}, html("a <b>b"), false},
        EditCase{"onlyTags", {}, html("<b></b>"), false},
        EditCase{"codeLine", {}, richTextOf("```python\ndef plan(week):")},
        EditCase{"codeLines", {}, richTextOf("```\nfor day in week:\n\tif day.free:\n        day.add(\"focus <b> & more\")\n```")},
        EditCase{"codeBlankLines", {}, richTextOf("```\nfirst\n\n\nfourth  \n```")},
        EditCase{"codeWrapped", {}, richTextOf("```\n" PARAGRAPH "\U0001F600 \u6f22\u5b57\n```")},
        EditCase{"codeBlankFirstLine", {}, richTextOf("```\n\nsecond\n```"), false},
        EditCase{"codeBlankLastLine", {}, richTextOf("```\nfirst\n\n```"), false},
        EditCase{"codeEmpty", {}, richTextOf("```\n"), false},
        EditCase{"codeControlCharacter", {}, richTextOf("```\na\u0001b\n```"), false},
        EditCase{"plainRow", {}, plainRowOf("first  line\n  second")},
        EditCase{"rawHtmlBlock", {}, richTextOf("<div>\n*a*\n</div>")},
        EditCase{"table", {}, richTextOf(TABLE), false},
        EditCase{"documentHoldsText", richTextOf("Held **words**"), richTextOf("Plain words"), false},
        EditCase{"emptyBlockWithItsFormat", html("<p align=\"center\"></p>"), richTextOf("Plain words"), false}),
    caseName);

} // namespace
