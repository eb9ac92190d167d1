/*
 * Tests TextImport's file reading and its bounded worker. readFile turns a file on disk into text
 * or a Failure with a detail, runBounded runs such work off the test thread under a time limit,
 * and failureMessage words a failure for the user. Each test writes its input into a fresh
 * TestSandbox, calls readFile on that path, and compares the failure kind and, when text is
 * expected, the UTF-16 text. A parameterised table covers plain text, Markdown, RTF, HTML, type
 * chosen by name or by content, and archives. Separate tests cover PDF pages, images, missing
 * paths, the size limit and the timeout.
 */
#include "ImportFixtures.h"
#include "TempDir.h"
#include "TextImport.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

using TextImport::Failure;

namespace {

class TextImportTest : public ::testing::Test {
protected:
    // Writes the bytes under this name in the sandbox and returns the full path, so the extension
    // readFile sees is the one each case picks.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = sandbox.filePath(name);
        ImportFixtures::write(path, bytes);
        return path;
    }
    // Each test gets its own fixture and so its own directory: files from one case never reach
    // another.
    TestSandbox sandbox;
};

// One row of the read table. text is nullopt when readFile must give no text at all, and an empty
// QString when it must give empty text; the test tells the two apart.
struct ReadCase {
    const char* name;
    QString fileName;
    QByteArray bytes;
    std::optional<QString> text;
    Failure failure;
};

// gtest prints a failing parameter with this, so a failure shows the case's name instead of the
// struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class TextImportRead : public TextImportTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextImportRead, givesTheTextOrWhyNot) {
    const ReadCase& c = GetParam();
    const TextImport::Result result = TextImport::readFile(file(c.fileName, c.bytes));
    // The detail is streamed so that a mismatch also shows readFile's own reason.
    EXPECT_EQ(result.failure, c.failure) << result.detail.toStdString();
    // ASSERT, not EXPECT: the dereference of result.text below needs it to be present whenever the
    // case expects text.
    ASSERT_EQ(result.text.has_value(), c.text.has_value());
    if (c.text) {
        // Compared as std::u16string, code unit for code unit, so a different normalisation of the
        // same letters counts as a mismatch.
        EXPECT_EQ(result.text->toStdU16String(), c.text->toStdU16String());
    }
}

// Notable rows: an empty .txt is empty text, not a failure. Non-UTF-8 bytes in a .txt give notUtf8
// with no text. Markdown is returned with its markup kept. RTF cut off mid-group is malformed. The
// HTML page links a stylesheet at /dev/zero and must still give only its body text. A ZIP header
// padded to 44 bytes is unsupportedType. Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextImportRead,
    ::testing::Values(
        ReadCase{"utf8Text", QStringLiteral("notes.txt"), QStringLiteral(u"café ✓\nline").toUtf8(),
                 QStringLiteral(u"café ✓\nline"), Failure::none},
        ReadCase{"markdownKeptRaw", QStringLiteral("notes.md"), "# Title\n\n**bold**\n",
                 QStringLiteral("# Title\n\n**bold**\n"), Failure::none},
        ReadCase{"latin1Text", QStringLiteral("latin1.txt"), "caf\xe9 cr\xe8me\n", std::nullopt, Failure::notUtf8},
        ReadCase{"emptyText", QStringLiteral("empty.txt"), "", QString(), Failure::none},
        ReadCase{"rtfWithNonAsciiLetters", QStringLiteral("letter.rtf"), ImportFixtures::textEditRtf(),
                 QStringLiteral(u"Café crème – it’s naïve\nSecond line"), Failure::none},
        ReadCase{"rtfInTheWriterCodePage", QStringLiteral("letter-ru.rtf"),
                 "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}}\n"
                 "\\pard\\f0\\fs22\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2\\par\n}",
                 QStringLiteral(u"Привет\n"), Failure::none},
        ReadCase{"malformedRtf", QStringLiteral("broken.rtf"), "{\\rtf1\\ansi Caf\\'e9 {\\b cut", std::nullopt,
                 Failure::malformed},
        ReadCase{"html", QStringLiteral("page.html"),
                 "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"/dev/zero\"></head>"
                 "<body><p>Hello <b>world</b></p><p>Caf&eacute; \xe2\x9c\x93</p></body></html>",
                 QStringLiteral(u"Hello world\nCafé ✓"), Failure::none},
        ReadCase{"htmlInLegacyEncoding", QStringLiteral("old.html"), "<p>Caf\xe9 \x93q\x94</p>",
                 QStringLiteral(u"Café “q”"), Failure::none},
        // The type comes from the content when the name says nothing.
        ReadCase{"rtfUnderUnknownName", QStringLiteral("letter.dat"), "{\\rtf1\\ansi caf\\'e9}",
                 QStringLiteral(u"café"), Failure::none},
        // A known name wins over the content, as on the desktop: PDF bytes called .txt are not UTF-8.
        ReadCase{"pdfBytesNamedTxt", QStringLiteral("fake.txt"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", std::nullopt,
                 Failure::notUtf8},
        ReadCase{"textNamedPdf", QStringLiteral("fake.pdf"), "just text\n", std::nullopt, Failure::malformed},
        ReadCase{"lockedPdf", QStringLiteral("locked.pdf"), ImportFixtures::lockedPdf(), std::nullopt,
                 Failure::locked},
        ReadCase{"zipArchive", QStringLiteral("a.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0'),
                 std::nullopt, Failure::unsupportedType}),
    [](const auto& info) { return std::string(info.param.name); });

// Three pages give each page's text followed by "\n", including the last, so the result ends in a
// line feed.
TEST_F(TextImportTest, pdfGivesEachPageTextFollowedByALineFeed) {
    const QString path = sandbox.filePath(QStringLiteral("three.pdf"));
    ImportFixtures::writePdf(path, {QStringLiteral("First page"), QStringLiteral("Second page"),
                                    QStringLiteral(u"Third page café")});
    const TextImport::Result result = TextImport::readFile(path);
    ASSERT_TRUE(result.ok()) << result.detail.toStdString();
    EXPECT_EQ(result.text->toStdU16String(), u"First page\nSecond page\nThird page café\n");
}

// The empty middle page adds nothing, not even a line feed: the result has two line feeds for
// three pages.
TEST_F(TextImportTest, pdfPageWithoutTextIsSkipped) {
    const QString path = sandbox.filePath(QStringLiteral("gap.pdf"));
    ImportFixtures::writePdf(path, {QStringLiteral("Before"), QString(), QStringLiteral("After")});
    const TextImport::Result result = TextImport::readFile(path);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.text->toStdU16String(), u"Before\nAfter\n");
}

// A PDF with no text on any page is still ok() with text present and empty. Callers can tell this
// from a failure, which carries no text.
TEST_F(TextImportTest, pdfWithoutTextGivesEmptyTextNotNone) {
    const QString path = sandbox.filePath(QStringLiteral("blank.pdf"));
    ImportFixtures::writePdf(path, {QString(), QString()});
    const TextImport::Result result = TextImport::readFile(path);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(result.text->isEmpty());
}

// A real PNG written by QImage under a .png name is refused as unsupportedType instead of being
// read as bytes.
TEST_F(TextImportTest, imageIsNotSupported) {
    const QString path = sandbox.filePath(QStringLiteral("picture.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path));
    EXPECT_EQ(TextImport::readFile(path).failure, Failure::unsupportedType);
}

// A missing path and a directory, even one named like an RTF package, both give unreadable.
TEST_F(TextImportTest, missingFileAndFolderAreUnreadable) {
    EXPECT_EQ(TextImport::readFile(sandbox.filePath(QStringLiteral("missing.txt"))).failure, Failure::unreadable);
    ASSERT_TRUE(QDir(sandbox.path()).mkdir(QStringLiteral("package.rtfd")));
    EXPECT_EQ(TextImport::readFile(sandbox.filePath(QStringLiteral("package.rtfd"))).failure, Failure::unreadable);
}

// Zero bytes would read as valid text, so tooLarge here can only come from the size check. The
// second half shows the limit is inclusive: a file of exactly maxFileSize bytes is accepted.
TEST_F(TextImportTest, fileOverTheSizeLimitIsRefusedUnread) {
    const QString path = sandbox.filePath(QStringLiteral("huge.txt"));
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(TextImport::maxFileSize + 1)); // sparse: nothing is written
    huge.close();
    EXPECT_EQ(TextImport::readFile(path).failure, Failure::tooLarge);

    ASSERT_TRUE(huge.resize(TextImport::maxFileSize));
    EXPECT_TRUE(TextImport::readFile(path).ok()); // zero bytes are valid UTF-8
}

// With a 10 s bound the worker finishes first, and runBounded hands back its Result unchanged.
// QCoro::waitFor blocks the test until the task is done.
TEST_F(TextImportTest, boundedRunGivesTheWorkersResult) {
    const QString path = file(QStringLiteral("a.txt"), "hello");
    const TextImport::Result result = QCoro::waitFor(
        TextImport::runBounded([path] { return TextImport::readFile(path); }, std::chrono::seconds(10)));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result.text, QStringLiteral("hello"));
}

// The worker spins until release is set, long past the 50 ms bound, so runBounded must give
// timedOut without waiting for it. release is set only after the result is in, and the worker's
// "late" result is never seen.
TEST_F(TextImportTest, boundedRunGivesUpWhenTheWorkerHangs) {
    std::atomic<bool> release = false;
    const TextImport::Result result = QCoro::waitFor(TextImport::runBounded(
        [&release] {
            while (!release)
                QThread::msleep(5);
            return TextImport::Result{QStringLiteral("late"), Failure::none, {}};
        },
        std::chrono::milliseconds(50)));
    release = true;
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.failure, Failure::timedOut);
}

// The notUtf8 message is checked word for word, curly quotes included. Each other failure kind is
// only required to start with the quoted name and "couldn’t".
TEST(TextImportMessage, namesTheFileAndTheReason) {
    EXPECT_EQ(TextImport::failureMessage(QStringLiteral("notes.txt"), Failure::notUtf8).toStdU16String(),
              u"“notes.txt” couldn’t be imported: it isn’t valid UTF-8 text.");
    for (const Failure failure : {Failure::unreadable, Failure::tooLarge, Failure::unsupportedType, Failure::malformed,
                                  Failure::locked, Failure::timedOut})
        EXPECT_TRUE(TextImport::failureMessage(QStringLiteral("x"), failure).startsWith(QStringLiteral(u"“x” couldn’t")));
}

} // namespace
