/*
 * Exports markdown to RTF and checks the bytes directly and through several readers. exportRtf
 * returns the raw bytes, and groupBalance checks their brace nesting. paragraphOf cuts out one
 * \pard paragraph, so the right-to-left control words can be checked per paragraph. The same
 * output is read back by unrtf, by RtfReader and against the shared ShownTextCase list. The last
 * tests cover the StyledText HTML import and RtfWriter on an empty document.
 */
#include "ExporterTextDocument.h"
#include "ExternalTool.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "ShownText.h"
#include "StyledText.h"
#include "TempDir.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// One message touching each exported feature: heading, inline styles, a link whose URL holds
// quotes, inline code with braces and two backslashes, both list kinds, a table with a
// right-aligned column, and non-ASCII text including a character written as two halves.
const char kSample[] =
    "# Heading\n\n"
    "Plain **bold** *italic* ~~gone~~ [link](https://example.org/a?b=\"c\") and `code {x} \\\\ y`.\n\n"
    "- first\n- second\n\n"
    "1. one\n2. two\n\n"
    "| h1 | h2 |\n|---|--:|\n| c1 | c2 |\n\n"
    "Caf\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d \xf0\x9f\x98\x80 end.\n";

QByteArray exportRtf(const QString& markdown) {
    const DocumentResult<FileWrapper> result = ExporterTextDocument{markdown, UniformType::rtf()}.fileWrapper();
    EXPECT_TRUE(result.ok());
    // An empty array on failure keeps callers from dereferencing a missing value; their checks
    // then fail on the empty bytes.
    return result.ok() ? *result.value().regularFileContents : QByteArray();
}

// Braces that open and close groups, leaving out escaped ones; -1 when a group closes too early.
int groupBalance(const QByteArray& rtf) {
    // Running nesting depth; 0 at the end means every group that opened also closed.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        // A close below depth 0 stops at once with -1, which a balanced file never returns; a
        // positive result means groups left open.
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return -1;
    }
    return depth;
}

TEST(RtfExport, WellFormedAsciiWithTheStylesAsControlWords) {
    const QByteArray rtf = exportRtf(QString::fromUtf8(kSample));
    ASSERT_TRUE(rtf.startsWith("{\\rtf1\\ansi"));
    EXPECT_EQ(groupBalance(rtf), 0);
    // Every byte must be printable ASCII or a newline, so all other characters must be written as
    // escapes; where char is signed, bytes from 0x80 up are negative and fail too.
    for (char c : rtf)
        ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "byte " << int(c);

    const char* expected[] = {
        "\\fswiss\\fcharset0 Helvetica Neue;", // the body font, falling back to a sans-serif
        "\\fmodern",                             // code
        "\\b ",  "\\i ", "\\strike ", "\\outlinelevel0",
        "\\fs48",                                 // the heading at twice the 12-point body
        "HYPERLINK \"https://example.org/a?b=%22c%22\"",
        "\\u8226\\'3f\\tab",                      // a bullet
        "1.\\tab", "\\trowd", "\\cell", "\\row", "\\qr",
        "Caf\\u233\\'3f", "\\u8220\\'3f", "\\u-10179\\'3f\\u-8704\\'3f", // é, “, the emoji's two halves
        "code \\{x\\} \\\\\\\\ y",                // escaped braces and backslashes
    };
    // Each piece is searched anywhere in the file; their order is not checked here.
    for (const char* piece : expected)
        EXPECT_TRUE(rtf.contains(piece)) << piece;
}

TEST(RtfExport, TextRoundTripsThroughUnrtf) {
    REQUIRE_TOOL("unrtf");
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("out.rtf"));
    // The file goes through unrtf, a reader outside this program, so it must parse for software
    // other than RtfReader.
    ASSERT_TRUE(ExternalTool::writeFile(path, exportRtf(QString::fromUtf8(kSample))));
    // unrtf's text mode prints '?' for everything outside ASCII; its HTML mode keeps the characters
    // as entities, which QTextDocument decodes.
    const std::optional<QByteArray> html = ExternalTool::run(QStringLiteral("unrtf"), {QStringLiteral("--html"), path});
    ASSERT_TRUE(html.has_value());
    QTextDocument decoded;
    decoded.setHtml(QString::fromUtf8(*html));
    // simplified() joins table cells and list items into single-spaced text for the ordered
    // search.
    const QString text = decoded.toPlainText().simplified();
    const QStringList order{QStringLiteral("Heading"), QStringLiteral("Plain bold italic gone link and"),
                            QStringLiteral("code {x} \\\\ y."), QStringLiteral("first"), QStringLiteral("second"),
                            QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("h1"), QStringLiteral("c2"),
                            QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d \xf0\x9f\x98\x80 end.")};
    // Each piece is looked up from where the previous one was found, as in the PDF test.
    qsizetype at = 0;
    for (const QString& piece : order) {
        const qsizetype found = text.indexOf(piece, at);
        EXPECT_GE(found, at) << piece.toStdString() << "\n in: " << text.toStdString();
        at = std::max(at, found);
    }
}

TEST(RtfExport, OurReaderReadsWhatOurWriterWrites) {
    const RtfReader::Result read = RtfReader::plainText(exportRtf(QString::fromUtf8(kSample)));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    // RtfReader must turn the escapes back into the original characters, including the character
    // written as two halves.
    const QString text = read.text->simplified();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d \xf0\x9f\x98\x80 end.")))
        << text.toStdString();
    // The escaped braces and doubled backslashes must decode back to the code text of the
    // markdown.
    EXPECT_TRUE(text.contains(QStringLiteral("code {x} \\\\ y."))) << text.toStdString();
}

class RtfShownText : public ::testing::TestWithParam<ShownTextCase> {};

// The shared cases are read through RtfReader, so the same expectations hold for PDF and RTF.
TEST_P(RtfShownText, keepsWhatTheAnswerShows) {
    const RtfReader::Result read = RtfReader::plainText(exportRtf(GetParam().markdown));
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_TRUE(showsInOrder(*read.text, GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfShownText, ::testing::ValuesIn(shownTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The paragraph holding `marker` in `rtf`, from its \pard to the next.
QByteArray paragraphOf(const QByteArray& rtf, const QByteArray& marker) {
    // Empty when the marker is absent, so the prefix checks below fail for a missing paragraph.
    const qsizetype at = rtf.indexOf(marker);
    if (at < 0)
        return {};
    // The paragraph runs from the last \pard before the marker to the first one after it.
    const qsizetype start = rtf.lastIndexOf("\\pard", at);
    const qsizetype end = rtf.indexOf("\\pard", at);
    // With no later \pard, length -1 takes the rest of the file; otherwise end - start bytes.
    return rtf.mid(start, end < 0 ? -1 : end - start);
}

TEST(RtfExport, RightToLeftParagraphsAreMarked) {
    // "Hello world" in Arabic, a Hebrew line with an English word in it, and English text.
    const QByteArray rtf = exportRtf(QStringLiteral(u"مرحبا **بالعالم**\n\n"
                                                    u"שלום Qt עולם\n\nplain English"));
    // Each right-to-left paragraph is found by an escaped character it contains, the English one
    // by its plain text.
    const QByteArray arabic = paragraphOf(rtf, "\\u1605\\'3f");
    const QByteArray hebrew = paragraphOf(rtf, "\\u1513\\'3f");
    const QByteArray english = paragraphOf(rtf, "plain English");
    for (const QByteArray& paragraph : {arabic, hebrew}) {
        // The paragraph must reset its format and set right-to-left direction before any text.
        EXPECT_TRUE(paragraph.startsWith("\\pard\\plain\\rtlpar")) << paragraph.toStdString();
        EXPECT_TRUE(paragraph.contains("\\rtlch")) << paragraph.toStdString();
    }
    // The bold Arabic word keeps its weight for readers that style right-to-left runs apart.
    EXPECT_TRUE(arabic.contains("\\ab")) << arabic.toStdString();
    // "\rtl" matches both \rtlpar and \rtlch, so the English paragraph carries no right-to-left
    // marking at all.
    EXPECT_FALSE(english.contains("\\rtl")) << english.toStdString();
}

TEST(StyledText, StyleAppliesToTheImpliedBodyAndStrikeIsRead) {
    // The style prefix comes before a bare <p> with no <body>, so it must reach the body the HTML
    // parser adds.
    const std::unique_ptr<QTextDocument> document = StyledText::fromHtml(
        (ExporterTextDocument::htmlStylePrefix() + QStringLiteral("<p>a <del>b</del></p>")).toUtf8());
    ASSERT_NE(document, nullptr);
    const QTextBlock block = document->begin();
    auto it = block.begin();
    ASSERT_FALSE(it.atEnd());
    // The first fragment, "a ", takes the style's font list: the named font, then the generic
    // sans-serif.
    EXPECT_EQ(it.fragment().charFormat().fontFamilies().toStringList(),
              (QStringList{QStringLiteral("Helvetica Neue"), QStringLiteral("sans-serif")}));
    ++it;
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.fragment().text(), QStringLiteral("b"));
    // The <del> text is a fragment of its own and must carry the strike-out format.
    EXPECT_TRUE(it.fragment().charFormat().fontStrikeOut());
}

TEST(StyledText, BytesThatAreNotUtf8AreNotRead) {
    // A lone byte that is not valid UTF-8 is refused with null.
    EXPECT_EQ(StyledText::fromHtml(QByteArray("<p>caf\xe9</p>")), nullptr);
    // A multibyte sequence cut off at the end of the input is refused the same way.
    EXPECT_EQ(StyledText::fromHtml(QByteArray("<p>cut \xe2\x82")), nullptr);
    // Empty input is valid UTF-8 and still gives a document.
    EXPECT_NE(StyledText::fromHtml(QByteArray()), nullptr);
}

// Even with no text, the writer emits the RTF header and balanced groups.
TEST(RtfWriter, EmptyDocumentIsStillAFile) {
    QTextDocument empty;
    const QByteArray rtf = RtfWriter::write(empty);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_EQ(groupBalance(rtf), 0);
}

} // namespace
