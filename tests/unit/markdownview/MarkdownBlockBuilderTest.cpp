/*
 * Checks how MarkdownBlockBuilder turns a parsed cmark tree into a flat list of MarkdownBlock rows
 * (paragraphs, headings, list items, quotes, code blocks, rules, tables), each carrying Qt rich
 * text and per-kind fields. rowsOf parses with MarkdownDocument and builds with an empty second
 * argument; onlyRow also expects exactly one row. The parameterised cases pin the exact escaped
 * rich text for inline markup and links, including which link targets survive. Through
 * QTextDocument, they also pin which code whitespace is still there once Qt reads the HTML back.
 * The other tests cover list markers and depths, task states, quote nesting, tables, hostile
 * nesting and plainRows.
 */
#include "MarkdownBlockBuilder.h"
#include "MarkdownDocument.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The document is destroyed when this returns, yet the returned rows are used afterwards.
QList<MarkdownBlock> rowsOf(const QString& markdown) {
    const MarkdownDocument document = MarkdownDocument::parse(markdown);
    return MarkdownBlockBuilder::build(document.root(), {}).rows;
}

MarkdownBlock onlyRow(const QString& markdown) {
    const QList<MarkdownBlock> rows = rowsOf(markdown);
    // A wrong count is reported without stopping the test; value(0) then returns a default
    // MarkdownBlock, so the caller's checks still run.
    EXPECT_EQ(rows.size(), 1) << markdown.toStdString();
    return rows.value(0);
}

struct InlineCase {
    const char* markdown;
    const char* richText;
};

class InlineRichText : public ::testing::TestWithParam<InlineCase> {};

TEST_P(InlineRichText, RendersEscapedRichText) {
    const MarkdownBlock row = onlyRow(QString::fromUtf8(GetParam().markdown));
    EXPECT_EQ(row.type, BlockType::paragraph);
    // Compared as std::string so a failure prints readable text.
    EXPECT_EQ(row.text.toStdString(), GetParam().richText);
}

// Emphasis maps to i, b and s tags, and a code span escapes "<". A soft break becomes a space and
// a hard break becomes <br/>, while raw HTML and "&" are escaped as text. Hrefs escape "&" and
// quotes. http and https in any case, www autolinks and mailto keep their link; javascript, file,
// data, relative, smb, sftp and custom schemes keep only the words. An image becomes a link to its
// source with the alt text.
INSTANTIATE_TEST_SUITE_P(
    Cases, InlineRichText,
    ::testing::Values(
        InlineCase{"*a* **b** ~~c~~", "<i>a</i> <b>b</b> <s>c</s>"},
        InlineCase{"`x < y`", "<code style=\"white-space:pre-wrap; background-color:#1f808080\">x &lt; y</code>"},
        InlineCase{"a\nb  \nc", "a b<br/>c"},
        // Text that looks like a tag is shown, never swallowed.
        InlineCase{"Use <b>bold</b> & <script>alert(1)</script>",
                   "Use &lt;b&gt;bold&lt;/b&gt; &amp; &lt;script&gt;alert(1)&lt;/script&gt;"},
        InlineCase{"[site](https://example.com/?a=1&b=\"2\")",
                   "<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\" style=\"color:#0a84ff\">site</a>"},
        InlineCase{"www.example.org", "<a href=\"http://www.example.org\" style=\"color:#0a84ff\">www.example.org</a>"},
        InlineCase{"[mail](mailto:a@b.c)", "<a href=\"mailto:a@b.c\" style=\"color:#0a84ff\">mail</a>"},
        // Targets that must not be opened lose the link, keep the words.
        InlineCase{"[run](javascript:alert(1))", "run"},
        InlineCase{"[file](file:///etc/passwd)", "file"},
        InlineCase{"[data](data:text/html;base64,PHNjcmlwdD4=)", "data"},
        InlineCase{"[relative](docs/readme.md)", "relative"},
        InlineCase{"[share](smb://host/share)", "share"},
        InlineCase{"[key](sftp://host/key)", "key"},
        InlineCase{"[app](myapp:do-something)", "app"},
        InlineCase{"[png](data:image/png;base64,iVBORw0K)", "png"},
        InlineCase{"[upper](HTTPS://example.com)", "<a href=\"HTTPS://example.com\" style=\"color:#0a84ff\">upper</a>"},
        InlineCase{"![a cat](https://example.com/cat.png)",
                   "<a href=\"https://example.com/cat.png\" style=\"color:#0a84ff\">a cat</a>"},
        InlineCase{"&lt;b&gt; &amp;", "&lt;b&gt; &amp;"}));

TEST(MarkdownBlockBuilder, BlockKindsAndNesting) {
    const QList<MarkdownBlock> rows = rowsOf(QStringLiteral(
        "## Title\n\n"
        "3) three\n4) four\n   - inner\n\n"
        "- [x] done\n- [ ] open\n\n"
        "> quoted\n> > deeper\n\n"
        "```py\nif a < b:\n    pass\n```\n\n"
        "---\n\n"
        "<div>\nhi\n</div>\n"));
    // Eleven rows: the heading, two ordered items and their nested bullet, two tasks, two quote
    // levels, the code block, the rule and the HTML block.
    ASSERT_EQ(rows.size(), 11);

    EXPECT_EQ(rows[0].type, BlockType::heading);
    EXPECT_EQ(rows[0].headingLevel, 2);
    EXPECT_EQ(rows[0].text, QStringLiteral("Title"));

    // An ordered list keeps the source's start number and its ")" delimiter.
    EXPECT_EQ(rows[1].listMarker, QStringLiteral("3)"));
    EXPECT_EQ(rows[1].listDepth, 1);
    EXPECT_TRUE(rows[1].tight);
    EXPECT_EQ(rows[2].listMarker, QStringLiteral("4)"));
    // A bullet nested at depth 2 takes U+25E6 as its marker; depth 1 bullets use U+2022, as the
    // next test shows.
    EXPECT_EQ(rows[3].listMarker, QStringLiteral("\u25E6"));
    EXPECT_EQ(rows[3].listDepth, 2);
    EXPECT_EQ(rows[3].text, QStringLiteral("inner"));

    // "[x]" and "[ ]" become taskState and are removed from the item's text.
    EXPECT_EQ(rows[4].taskState, TaskState::done);
    EXPECT_EQ(rows[4].text, QStringLiteral("done"));
    EXPECT_EQ(rows[5].taskState, TaskState::open);

    // Each ">" level adds one quote depth, and the inner quote gets its own row instead of joining
    // its parent's text.
    EXPECT_EQ(rows[6].quoteDepth, 1);
    EXPECT_EQ(rows[6].text, QStringLiteral("quoted"));
    EXPECT_EQ(rows[7].quoteDepth, 2);

    EXPECT_EQ(rows[8].type, BlockType::codeBlock);
    EXPECT_EQ(rows[8].language, QStringLiteral("py"));
    // Code text is escaped, and its closing div follows the last line's newline directly.
    EXPECT_TRUE(rows[8].text.contains(QStringLiteral("if a &lt; b:\n    pass\n</div>"))) << rows[8].text.toStdString();
    EXPECT_TRUE(rows[8].text.contains(QStringLiteral("white-space:pre-wrap")));

    EXPECT_EQ(rows[9].type, BlockType::rule);

    // The raw HTML block comes out as a paragraph that shows its tags as escaped text.
    EXPECT_EQ(rows[10].type, BlockType::paragraph);
    EXPECT_TRUE(rows[10].text.contains(QStringLiteral("&lt;div&gt;\nhi\n&lt;/div&gt;"))) << rows[10].text.toStdString();
}

TEST(MarkdownBlockBuilder, EmptyListItemKeepsItsMarker) {
    const QList<MarkdownBlock> rows = rowsOf(QStringLiteral("- a\n-\n- - nested\n"));
    ASSERT_EQ(rows.size(), 4);
    // An item with no content still gets a row with its bullet and empty text.
    EXPECT_EQ(rows[1].listMarker, QStringLiteral("\u2022"));
    EXPECT_TRUE(rows[1].text.isEmpty());
    // The outer item's marker gets its own row before the nested list.
    EXPECT_EQ(rows[2].listDepth, 1);
    // The inner item of "- - nested" is one level deeper than the outer one.
    EXPECT_EQ(rows[3].listDepth, 2);
    EXPECT_EQ(rows[3].text, QStringLiteral("nested"));
}

TEST(MarkdownBlockBuilder, TableKeepsAlignmentsAndHeader) {
    const MarkdownBlock row = onlyRow(QStringLiteral("| a | b | c |\n|:--|:-:|--:|\n| <i> | ~~x~~ | 3 |\n"));
    EXPECT_EQ(row.type, BlockType::table);
    // The delimiter row's alignments become align attributes on header and body cells alike. Cell
    // content is escaped ("<i>") or rendered (~~x~~ as <s>).
    EXPECT_TRUE(row.text.contains(QStringLiteral("<tr><th align=\"left\">a</th><th align=\"center\">b</th>"
                                                 "<th align=\"right\">c</th></tr>")))
        << row.text.toStdString();
    EXPECT_TRUE(row.text.contains(QStringLiteral("<td align=\"left\">&lt;i&gt;</td><td align=\"center\"><s>x</s></td>")))
        << row.text.toStdString();
}

TEST(MarkdownBlockBuilder, HostileNestingIsWalkedWithoutRecursion) {
    // 20,000 nested ">" give a single row whose quoteDepth reads 16.
    const QList<MarkdownBlock> quotes = rowsOf(QString(20000, QLatin1Char('>')) + QStringLiteral(" deep"));
    ASSERT_EQ(quotes.size(), 1);
    EXPECT_EQ(quotes[0].quoteDepth, 16);

    // 5,000 asterisks on each side; the test only checks that the x survives somewhere in one row.
    QString emphasis = QString(5000, QLatin1Char('*')) + QStringLiteral("x") + QString(5000, QLatin1Char('*'));
    const QList<MarkdownBlock> rows = rowsOf(emphasis);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].text.contains(QLatin1Char('x')));
}

TEST(MarkdownBlockBuilder, PlainRowsShowTextAsWritten) {
    // plainRows does no Markdown parsing: "#" stays literal, CRLF becomes LF and tags are escaped.
    const QList<MarkdownBlock> rows =
        MarkdownBlockBuilder::plainRows(QStringLiteral("# not a heading\r\n<b>x</b>\n\n\n  \nsecond"));
    // The run of blank and whitespace-only lines acts as one separator, so there are two rows.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].type, BlockType::paragraph);
    EXPECT_TRUE(rows[0].text.contains(QStringLiteral("# not a heading\n&lt;b&gt;x&lt;/b&gt;</div>")))
        << rows[0].text.toStdString();
    EXPECT_TRUE(rows[1].text.contains(QStringLiteral(">second<")));
}

} // namespace

struct WhitespaceCase {
    const char* markdown;
    const char* shown; // the block's text as Qt lays it out
};

class CodeWhitespace : public ::testing::TestWithParam<WhitespaceCase> {};

// The rich text goes through Qt's own HTML reader, as the view does: what it keeps is what is drawn.
TEST_P(CodeWhitespace, CodeIsShownAsWritten) {
    const MarkdownBlock row = onlyRow(QString::fromUtf8(GetParam().markdown));
    QTextDocument document;
    // setHtml is the reader the view relies on, so whitespace that Qt's HTML parsing drops would
    // vanish on screen too.
    document.setHtml(row.text);
    EXPECT_EQ(document.toPlainText().toStdString(), GetParam().shown) << row.text.toStdString();
}

// Blank first and last lines inside a fence survive, CRLF counts as LF, and an empty fence shows
// nothing. An indented block keeps its extra leading space. A code span keeps a one-sided leading
// space, an all-space body, inner runs of spaces and tabs.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeWhitespace,
    ::testing::Values(WhitespaceCase{"```\n\nfirst line blank\n```", "\nfirst line blank"},
                      WhitespaceCase{"```\ncode\n\n\n```", "code\n\n"},
                      WhitespaceCase{"```\r\n\r\n  indented\r\n\r\n```", "\n  indented\n"},
                      WhitespaceCase{"```\n```", ""},
                      WhitespaceCase{"    a\n\n     b", "a\n\n b"},
                      WhitespaceCase{"x ` lead` y", "x  lead y"},
                      WhitespaceCase{"x `   ` y", "x     y"},
                      WhitespaceCase{"`foo   bar`", "foo   bar"},
                      WhitespaceCase{"`a\tb`", "a\tb"}));
