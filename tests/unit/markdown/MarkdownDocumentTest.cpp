/*
 * Compares MarkdownDocument's three renderings with the cmark-gfm command-line program, and checks
 * the Markdown:: helpers, moves and invalid UTF-16 input. Each sample in kSamples is parsed once,
 * and its html, plainText and commonMark output is compared with what the program prints for the
 * same text. The parity test skips itself when the program cannot be found. plainText and
 * commonMark differ from the program by exactly one trailing line break, which
 * withoutOneFinalLineBreak strips from the reference; html keeps it.
 */
#include "MarkdownDocument.h"

#include <QProcess>
#include <QStandardPaths>

#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// The reference: Debian's cmark-gfm program with the same five extensions and default options.
QString cliRender(const QString& markdown, const QString& format) {
    // The program reads the markdown as UTF-8 on stdin and prints the chosen format (-t) on
    // stdout; every extension is switched on with its own -e.
    QProcess cli;
    cli.start(QStringLiteral("cmark-gfm"),
              {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"),
               QStringLiteral("strikethrough"), QStringLiteral("-e"), QStringLiteral("autolink"),
               QStringLiteral("-e"), QStringLiteral("tagfilter"), QStringLiteral("-e"),
               QStringLiteral("tasklist"), QStringLiteral("-t"), format});
    // If the program fails to start, this yields an empty string.
    if (!cli.waitForStarted())
        return {};
    cli.write(markdown.toUtf8());
    // Closing stdin marks the end of the input; without it the program keeps waiting and
    // waitForFinished runs to its timeout.
    cli.closeWriteChannel();
    cli.waitForFinished();
    return QString::fromUtf8(cli.readAllStandardOutput());
}

// Removes at most one line break, so "a\n\n" becomes "a\n". Blank lines that end a code block
// survive, as they do in the document's own output.
QString withoutOneFinalLineBreak(QString text) {
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

struct Sample {
    const char* name;
    const char* markdown;
};

// Each name becomes a test instance name, so names must be unique and made of letters, digits or
// underscores.
const Sample kSamples[] = {
    {"table", "| a | b |\n|:--|--:|\n| 1 | *2* |\n| x | `y` |\n"},
    {"tasklist", "- [ ] open\n- [x] done\n"},
    {"strikethrough", "keep ~~gone~~ and ~one~\n"},
    {"autolink", "see www.example.com and https://example.org/a?b=c.\n"},
    {"script", "<script>alert(1)</script>\n\nafter\n"},
    {"inlineHtml", "hi <b>x</b> <xmp>y</xmp> <img src=x onerror=alert(1)>\n"},
    {"boldThenList", "**bold** word\n\n- one\n- two\n"},
    {"nestedAndCode", "# Title\n\n> quote\n> 1. a\n>    2. b\n\n```cpp\nint x = 1;\n```\n\n---\n"},
    {"unicode", "Caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80 **fa\xc3\xa7" "ade**\n"},
    {"trailingBlankCode", "```\na\n\n\n```\n"},
    {"empty", ""},
};

class CliParity : public ::testing::TestWithParam<Sample> {
protected:
    void SetUp() override {
        // With no reference program there is nothing to compare against, so the test is skipped
        // rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("cmark-gfm")).isEmpty())
            GTEST_SKIP() << "cmark-gfm program not installed";
    }
};

TEST_P(CliParity, RenderingsMatchTheCmarkGfmProgram) {
    const QString markdown = QString::fromUtf8(GetParam().markdown);
    const MarkdownDocument document = MarkdownDocument::parse(markdown);
    EXPECT_EQ(document.html(), cliRender(markdown, QStringLiteral("html")));
    // The program's plaintext and commonmark output end with one line break more than the
    // document's.
    EXPECT_EQ(document.plainText(),
              withoutOneFinalLineBreak(cliRender(markdown, QStringLiteral("plaintext"))));
    EXPECT_EQ(document.commonMark(),
              withoutOneFinalLineBreak(cliRender(markdown, QStringLiteral("commonmark"))));
}

INSTANTIATE_TEST_SUITE_P(Samples, CliParity, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkdownDocument, ExtensionsAndSafetyInHtml) {
    EXPECT_TRUE(Markdown::html(u"| a |\n|---|\n| 1 |\n").contains(QStringLiteral("<table>")));
    EXPECT_EQ(Markdown::html(u"~~x~~"), QStringLiteral("<p><del>x</del></p>\n"));
    EXPECT_TRUE(Markdown::html(u"- [x] done").contains(QStringLiteral("checked=\"\" disabled=\"\"")));
    EXPECT_EQ(Markdown::html(u"www.example.com"),
              QStringLiteral("<p><a href=\"http://www.example.com\">www.example.com</a></p>\n"));
    // Raw HTML never reaches the output, script or otherwise.
    const QString hostile = Markdown::html(u"<script>alert(1)</script>\n\nx <b onclick=\"f()\">y</b>");
    // Checking for "<b" and onclick as well shows that inline raw HTML is left out too, not only
    // the script block.
    EXPECT_FALSE(hostile.contains(QStringLiteral("<script")));
    EXPECT_FALSE(hostile.contains(QStringLiteral("<b")));
    EXPECT_FALSE(hostile.contains(QStringLiteral("onclick")));
}

TEST(MarkdownDocument, DropsExactlyOneFinalLineBreak) {
    EXPECT_EQ(Markdown::plainText(u"**bold**\n"), QStringLiteral("bold"));
    EXPECT_EQ(Markdown::commonMark(u"**bold** word\n\n- one\n- two\n"),
              QStringLiteral("**bold** word\n\n  - one\n  - two"));
    // A code block's own blank lines stay; only the renderer's last line break goes.
    EXPECT_EQ(Markdown::plainText(u"```\na\n\n\n```"), QStringLiteral("a\n\n"));
    // Empty input renders as an empty string; there is no line break to drop.
    EXPECT_EQ(Markdown::plainText(u""), QString());
    // html keeps the renderer's final line break, unlike the two text renderings.
    EXPECT_EQ(Markdown::html(u"x"), QStringLiteral("<p>x</p>\n"));
}

TEST(MarkdownDocument, TreeAndMoves) {
    MarkdownDocument first = MarkdownDocument::parse(u"# Head\n\npara");
    ASSERT_NE(first.root(), nullptr);
    EXPECT_EQ(cmark_node_get_type(first.root()), CMARK_NODE_DOCUMENT);
    cmark_node* heading = cmark_node_first_child(first.root());
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(cmark_node_get_type(heading), CMARK_NODE_HEADING);

    // The move hands the node tree over: the heading taken from first is still a child of second's
    // root.
    MarkdownDocument second = std::move(first);
    // A moved-from document has a null root and still answers plainText, with an empty string.
    EXPECT_EQ(first.root(), nullptr); // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(first.plainText(), QString());
    EXPECT_EQ(second.root(), cmark_node_parent(heading));

    // Move-assigning a newly parsed document replaces the tree, so second now renders only the new
    // text.
    second = MarkdownDocument::parse(u"other");
    EXPECT_EQ(second.plainText(), QStringLiteral("other"));
}

TEST(MarkdownDocument, InvalidUtf16IsReplacedNotFatal) {
    // 0xD800 is a high surrogate with no low surrogate after it, so this input is not valid
    // UTF-16.
    const QChar lone[] = {QLatin1Char('a'), QChar(0xD800), QLatin1Char('b')};
    const QString text = Markdown::plainText(QStringView(lone, 3));
    // Only the ends are checked: the test does not pin what replaces the lone surrogate, only that
    // the text around it survives.
    EXPECT_TRUE(text.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(text.endsWith(QLatin1Char('b')));
}

} // namespace
