/*
 * Exports markdown to PDF through ExporterTextDocument, writes the bytes into a per-test sandbox,
 * and checks the file with the Poppler command-line tools. pdfinfo gives the page count and size,
 * and pdftotext gives per-page text. With -bbox, pdftotext also gives word boxes in points, which
 * wordBoxes parses out of its XHTML. The tests compare text order, page size, the 40-point frame,
 * right-to-left alignment, fonts, embedded images and a rendered emoji. The fixture requires
 * pdfinfo and pdftotext, and tests that use other tools require those themselves.
 */
#include "ExporterTextDocument.h"
#include "ExternalTool.h"
#include "ShownText.h"
#include "TempDir.h"

#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "QtPrinters.h"

namespace {

// Writes the PDF export of `markdown` into the sandbox and returns its path.
QString exportPdf(const TestSandbox& sandbox, const QString& markdown, const QString& name = QStringLiteral("out.pdf")) {
    // fileWrapper() reports success through ok(), and on success its value carries the file bytes
    // in regularFileContents.
    const DocumentResult<FileWrapper> result = ExporterTextDocument{markdown, UniformType::pdf()}.fileWrapper();
    EXPECT_TRUE(result.ok());
    const QString path = sandbox.filePath(name);
    // The && short-circuits, so a failed export never dereferences the missing value and nothing
    // is written; the path is still returned, so the caller's own checks on the file report the
    // loss.
    EXPECT_TRUE(result.ok() && ExternalTool::writeFile(path, *result.value().regularFileContents));
    return path;
}

QString pdfInfo(const QString& path) {
    // A failed pdfinfo run yields an empty string, which pageCount then turns into -1.
    return QString::fromUtf8(ExternalTool::run(QStringLiteral("pdfinfo"), {path}).value_or(QByteArray()));
}

int pageCount(const QString& info) {
    // pdfinfo prints a line such as "Pages:           3"; \s+ takes the run of spaces and the
    // capture takes the 3.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // -1 when the line is absent, so a missing or unreadable file fails any comparison with a real
    // count.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString pageText(const QString& path, int page) {
    const QString number = QString::number(page);
    // -f and -l set to the same number limit extraction to that one page, -enc UTF-8 matches the
    // fromUtf8 decoding, and the output path "-" sends the text to standard output.
    return QString::fromUtf8(ExternalTool::run(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                                QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                                QStringLiteral("-")})
                                 .value_or(QByteArray()));
}

// One word from pdftotext -bbox: the 1-based number of its page and its rectangle in points,
// measured from the page's top-left as the margin checks assume.
struct WordBox {
    int page;
    QRectF box;
};

// Every word's box in points, from pdftotext -bbox (XHTML: <page> then <word xMin= ...>).
QList<WordBox> wordBoxes(const QString& path) {
    const QByteArray xhtml = ExternalTool::run(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-bbox"), path, QStringLiteral("-")})
                                 .value_or(QByteArray());
    QList<WordBox> boxes;
    QXmlStreamReader reader(xhtml);
    // Counts the <page> start tags seen so far, so the first page's words get 1; a word before any
    // page tag would get 0.
    int page = 0;
    while (!reader.atEnd()) {
        // Only start tags are looked at; start tags other than page and word, such as those of the
        // XHTML head, fall through both branches.
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == u"page") {
            ++page;
        } else if (reader.name() == u"word") {
            const QXmlStreamAttributes a = reader.attributes();
            // An absent or non-numeric attribute reads as 0.0.
            const auto at = [&](const char* name) { return a.value(QLatin1StringView(name)).toDouble(); };
            // Built from its two corners: xMin 40, yMin 50, xMax 90, yMax 62 gives a 50 x 12
            // rectangle at (40, 50).
            boxes.append({page, QRectF(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")))});
        }
    }
    return boxes;
}

class PdfExport : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_TOOL("pdfinfo");
        REQUIRE_TOOL("pdftotext");
    }
    // gtest builds a new fixture for each test, so each test writes into its own sandbox and can
    // reuse the default file name.
    TestSandbox sandbox;
};

TEST_F(PdfExport, OneUsLetterPageWithTheTextInOrder) {
    const QString path = exportPdf(sandbox, QStringLiteral("# Title\n\nFirst **bold** line.\n\n"
                                                           "- alpha\n- beta\n\n| a | b |\n|---|---|\n| c | d |"));
    const QString info = pdfInfo(path);
    // 612 x 792 points is the size pdfinfo labels "(letter)"; the info is printed on failure to
    // show what was found.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts \\(letter\\)"))))
        << info.toStdString();
    EXPECT_EQ(pageCount(info), 1);
    // simplified() collapses line breaks and runs of spaces, so pieces the layout splits across
    // lines still match as single-spaced text.
    const QString text = pageText(path, 1).simplified();
    const QStringList order{QStringLiteral("Title"), QStringLiteral("First bold line."), QStringLiteral("alpha"),
                            QStringLiteral("beta"), QStringLiteral("a"), QStringLiteral("d")};
    // Ordered search: each piece is looked up from where the previous one was found, so a piece
    // that appears only earlier fails.
    qsizetype at = 0;
    for (const QString& piece : order) {
        const qsizetype found = text.indexOf(piece, at);
        EXPECT_GE(found, at) << piece.toStdString() << " in " << text.toStdString();
        // A missing piece gives -1 and fails the EXPECT_GE; max keeps the cursor where it was
        // instead of moving it back to -1.
        at = std::max(at, found);
    }
    EXPECT_FALSE(text.contains(QStringLiteral("**")));
}

TEST_F(PdfExport, LongTextRunsOnAcrossPagesInsideTheMargins) {
    QStringList paragraphs;
    // arg(i, 3, 10, '0') pads to three digits, so 7 becomes "007" and every number fits the \d{3}
    // pattern below.
    for (int i = 1; i <= 240; ++i)
        paragraphs << QStringLiteral("Paragraph %1 carries a few words so that lines have some width to them.")
                          .arg(i, 3, 10, QLatin1Char('0'));
    const QString path = exportPdf(sandbox, paragraphs.join(QStringLiteral("\n\n")));
    const int pages = pageCount(pdfInfo(path));
    // ASSERT rather than EXPECT: with two or fewer pages the checks below would say nothing about
    // breaking across pages.
    ASSERT_GT(pages, 2);

    // Every paragraph exactly once, in order, pages read one after the other.
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pageText(path, page);
        EXPECT_TRUE(text.contains(QStringLiteral("Paragraph"))) << "page " << page << " is empty";
        all += text;
    }
    // "Paragraph 042" captures 042, which toInt turns into 42, so seen must read 1, 2, ..., 240
    // with nothing repeated at a page break.
    const QRegularExpression number(QStringLiteral("Paragraph (\\d{3})"));
    QList<int> seen;
    for (auto it = number.globalMatch(all); it.hasNext();)
        seen << it.next().captured(1).toInt();
    // Exactly 240 matches rules out paragraphs lost or duplicated at breaks before their order is
    // checked.
    ASSERT_EQ(seen.size(), 240);
    for (int i = 0; i < 240; ++i)
        EXPECT_EQ(seen[i], i + 1);

    // 40-point margins on every page: no word outside the 532 x 712 frame.
    const QList<WordBox> boxes = wordBoxes(path);
    ASSERT_FALSE(boxes.isEmpty());
    // 40-point margins leave 612 - 80 = 532 by 792 - 80 = 712 points, widened by half a point on
    // each side so boxes touching a margin still fit: x runs 39.5 to 572.5, y 39.5 to 752.5.
    const QRectF frame(40 - 0.5, 40 - 0.5, 532 + 1, 712 + 1);
    qreal lowest = 0;
    for (const WordBox& word : boxes) {
        EXPECT_TRUE(frame.contains(word.box)) << "page " << word.page << " word at " << word.box.x() << ","
                                              << word.box.y() << " " << word.box.width() << "x"
                                              << word.box.height();
        // Only page 1 counts, as later pages follow it and it must be full; its lowest word must
        // reach past y 712, the last 40 points above the bottom margin at 752.
        if (word.page == 1)
            lowest = std::max(lowest, word.box.bottom());
    }
    // A full page uses its frame down to near the bottom margin.
    EXPECT_GT(lowest, 752 - 40);
}

TEST_F(PdfExport, LongCodeLinesAndWordsWrapInsideTheMargins) {
    QString line;
    // Forty tokens "token00 " to "token39 ", eight characters each, make one 320-character line in
    // a fenced code block.
    for (int i = 0; i < 40; ++i)
        line += QStringLiteral("token%1 ").arg(i, 2, 10, QLatin1Char('0'));
    // One word of 300 x characters with no space where a line could break.
    const QString longWord = QStringLiteral("x").repeated(300);
    const QString path = exportPdf(sandbox, QStringLiteral("```\n") + line + QStringLiteral("\n```\n\n") + longWord);
    const QRectF frame(40 - 0.5, 40 - 0.5, 532 + 1, 712 + 1);
    for (const WordBox& word : wordBoxes(path))
        EXPECT_TRUE(frame.contains(word.box)) << word.box.x() << "," << word.box.y() << " " << word.box.width();
    const QString text = pageText(path, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("token00")));
    EXPECT_TRUE(text.contains(QStringLiteral("token39")));
    // Deleting every character but x leaves only the long word, since no other text here contains
    // x; a count of 300 shows wrapping neither dropped nor repeated any.
    EXPECT_EQ(QString(text).remove(QRegularExpression(QStringLiteral("[^x]"))).size(), 300);
}

// Runs each shared ShownTextCase under the PDF fixture, so the tool checks and sandbox apply to
// these tests too.
class PdfShownText : public PdfExport, public ::testing::WithParamInterface<ShownTextCase> {};

TEST_P(PdfShownText, keepsWhatTheAnswerShows) {
    EXPECT_TRUE(showsInOrder(pageText(exportPdf(sandbox, GetParam().markdown), 1), GetParam().shown));
}

// The case's own name becomes the test name suffix, so a failure names the case rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Cases, PdfShownText, ::testing::ValuesIn(shownTextCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PdfExport, RightToLeftParagraphsStartAtTheRightMargin) {
    // One short Arabic paragraph, then one short English one.
    const QString path = exportPdf(sandbox, QStringLiteral(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645\n\nHello world"));
    const QList<WordBox> boxes = wordBoxes(path);
    ASSERT_FALSE(boxes.isEmpty());
    // Words of the first line are Arabic, the rest English.
    const qreal firstLine = boxes.first().box.center().y();
    QRectF arabic, english;
    for (const WordBox& word : boxes)
        (std::abs(word.box.center().y() - firstLine) < 4 ? arabic : english) |= word.box;
    // The Arabic line must end at the right margin, 612 - 40 = 572, within 2 points.
    EXPECT_NEAR(arabic.right(), 612 - 40, 2.0) << arabic.left() << ' ' << arabic.right();
    // It must also start past the page's middle at 306, so it is a short right-aligned line and
    // not one spread from the left margin.
    EXPECT_GT(arabic.left(), 306);
    EXPECT_NEAR(english.left(), 40, 2.0);
}

// Both a null string and whitespace-only text must give the same single blank letter page.
TEST_F(PdfExport, EmptyTextGivesOneBlankPage) {
    // A PDF of no pages is refused by Poppler ("Invalid page count 0"), so the file has one blank page.
    for (const QString& text : {QString(), QStringLiteral("   \n\n")}) {
        const QString path = exportPdf(sandbox, text);
        const QString info = pdfInfo(path);
        EXPECT_EQ(pageCount(info), 1) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+612 x 792 pts"))));
        // trimmed() allows white space such as a page-break character, but no visible text.
        EXPECT_EQ(pageText(path, 1).trimmed(), QString());
    }
}

TEST_F(PdfExport, NonAsciiTextIsIntact) {
    const QString words = QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d \xc5\x81\xc3\xb3" "d\xc5\xba "
                                            "\xce\xb1\xce\xb2\xce\xb3 \xd0\xb4\xd0\xb0 \xe2\x98\xba");
    // simplified() lets layout spacing differ while every character must come back as written.
    EXPECT_EQ(pageText(exportPdf(sandbox, words), 1).simplified(), words);
}

TEST_F(PdfExport, EmojiIsDrawn) {
    REQUIRE_TOOL("pdftoppm");
    // Qt 6.4's PDF writer maps only BMP characters back to text, so pdftotext cannot see an emoji;
    // check that its glyph is on the page instead.
    const QString path = exportPdf(sandbox, QString::fromUtf8("\xf0\x9f\x98\x80"));
    // Base name for pdftoppm's output; with -singlefile it writes page.png, with no page number
    // added.
    const QString image = sandbox.filePath(QStringLiteral("page"));
    // At -r 72 one pixel is one point, so the image has the page's size in points, 612 x 792.
    ASSERT_TRUE(ExternalTool::run(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                   QStringLiteral("-singlefile"), path, image})
                    .has_value());
    const QImage page(image + QStringLiteral(".png"));
    ASSERT_EQ(page.size(), QSize(612, 792));
    int ink = 0;
    // The top-left 100 x 100 pixels cover the margin and the start of the first line, where the
    // only character sits; a pixel counts as ink when its gray level is below 128.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    // More than 10 dark pixels means something was drawn at the start of the first line.
    EXPECT_GT(ink, 10);
}

// The checks are substring tests on pdffonts' listing of the fonts the file uses.
TEST_F(PdfExport, BodyInHelveticaNeueOrSansSerifAndCodeMonospaced) {
    REQUIRE_TOOL("pdffonts");
    const QString path = exportPdf(sandbox, QStringLiteral("Body text and `code`."));
    const QString fonts = QString::fromUtf8(ExternalTool::run(QStringLiteral("pdffonts"), {path}).value_or(QByteArray()));
    // Without the style the body would be in the serif default.
    EXPECT_FALSE(fonts.contains(QStringLiteral("Serif"))) << fonts.toStdString();
    // Either the named body font or a sans-serif fallback passes, whichever the machine provides.
    EXPECT_TRUE(fonts.contains(QStringLiteral("Helvetica")) || fonts.contains(QStringLiteral("Sans")))
        << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("Mono")) || fonts.contains(QStringLiteral("Courier")))
        << fonts.toStdString();
}

TEST_F(PdfExport, ImagesNamedInTheMessageAreNotReadFromDisk) {
    REQUIRE_TOOL("pdfimages");
    // A plain 64 x 64 image saved in the sandbox, so the path in the link names a file that
    // exists.
    QImage secret(64, 64, QImage::Format_RGB32);
    secret.fill(Qt::red);
    const QString secretPath = sandbox.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(secret.save(secretPath));
    const QString path = exportPdf(sandbox, QStringLiteral("look ![x](%1) here").arg(secretPath));
    // pdfimages -list prints a two-line header and one row per image; trimmed() drops the final
    // newline so the line count is exact.
    const QString images = QString::fromUtf8(
        ExternalTool::run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).value_or(QByteArray()));
    // The listing is a two-line header and one line per image.
    EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 2) << images.toStdString();
    // The words around the link are still exported, so the empty listing is not just an empty
    // page.
    EXPECT_TRUE(pageText(path, 1).contains(QStringLiteral("look")));
}

} // namespace
