/*
 * Tests ExporterTextDocument, a text with a content type that writes itself through fileWrapper
 * and reads back through read; both return a DocumentResult. The written helper unwraps a write's
 * regular file contents. The tests cover the content-type table, and show that the document's own
 * type, not a write configuration's, picks the output format. They also cover UTF-8 in both
 * directions, the attributedString and pdfData helpers on HTML input, and writing on a worker
 * thread without changing the document.
 */
#include "ExporterTextDocument.h"
#include "MarkdownDocument.h"
#include "ShownText.h"

#include <gtest/gtest.h>

#include <thread>

#include "QtPrinters.h"

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Uses EXPECT, not ASSERT, since gtest's ASSERT cannot be used in a function that returns a value.
// On failure, or when there are no regular contents, it gives empty bytes.
QByteArray written(const ExporterTextDocument& document) {
    const DocumentResult<FileWrapper> result = document.fileWrapper();
    EXPECT_TRUE(result.ok());
    if (!result.ok() || !result.value().regularFileContents)
        return {};
    return *result.value().regularFileContents;
}

// Readable and writable types are one list at one address, in a fixed order. Markdown types made
// separately compare equal, and generic text is a different type from plain text.
TEST(ExporterTextDocument, ContentTypesInOrder) {
    QStringList identifiers;
    for (const UniformType& type : ExporterTextDocument::readableContentTypes())
        identifiers << type.identifier;
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("public.plain-text"), QStringLiteral("public.rtf"),
                                        QStringLiteral("com.adobe.pdf"), QStringLiteral("public.text"),
                                        QStringLiteral("net.daringfireball.markdown")}));
    EXPECT_EQ(&ExporterTextDocument::readableContentTypes(), &ExporterTextDocument::writableContentTypes());
    // Made separately, the Markdown type is still the same type.
    EXPECT_EQ(UniformType::markdown(), UniformType::markdown());
    EXPECT_EQ(UniformType::markdown().preferredFilenameExtension, QStringLiteral("md"));
    EXPECT_FALSE(UniformType::text() == UniformType::plainText());
}

// Markdown output is normalised rather than copied: the "*" items come back as indented "- "
// bullets and the final newline is dropped. Plain text, generic text and an HTML type outside the
// table all get Markdown::plainText.
TEST(ExporterTextDocument, WritesByItsOwnTypeInTableOrder) {
    const QString message = QStringLiteral("**bold** word\n* one\n* two\n");
    const QString plain = Markdown::plainText(message);
    struct Case {
        UniformType type;
        QString expected;
    };
    const Case cases[] = {
        {UniformType::markdown(), QStringLiteral("**bold** word\n\n  - one\n  - two")},
        {UniformType::plainText(), plain},
        {UniformType::text(), plain},
        {UniformType{QStringLiteral("public.html"), QStringLiteral("html"), QStringLiteral("text/html")}, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.identifier.toStdString());
        EXPECT_EQ(QString::fromUtf8(written(ExporterTextDocument{message, c.type})), c.expected);
    }
    // The plain rendering drops the emphasis marks and ends without a newline.
    EXPECT_TRUE(plain.startsWith(QStringLiteral("bold word")));
    EXPECT_FALSE(plain.endsWith(QLatin1Char('\n')));
}

// The configuration names PDF, but the document's own Markdown type wins, so the bytes are the
// source text.
TEST(ExporterTextDocument, TheConfigurationTypeDoesNotChooseTheFormat) {
    const ExporterTextDocument document{QStringLiteral("*x*"), UniformType::markdown()};
    const DocumentResult<FileWrapper> result = document.fileWrapper(WriteConfiguration{UniformType::pdf()});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(*result.value().regularFileContents, QByteArray("*x*"));
}

// Both text formats must keep every non-ASCII character, including one outside the Basic
// Multilingual Plane.
TEST(ExporterTextDocument, NonAsciiSurvivesTheTextFormats) {
    const QString message = utf8("Caf\xc3\xa9 \xe2\x80\x9cna\xc3\xafve\xe2\x80\x9d \xf0\x9f\x98\x80");
    EXPECT_EQ(QString::fromUtf8(written({message, UniformType::plainText()})), message);
    EXPECT_EQ(QString::fromUtf8(written({message, UniformType::markdown()})), message);
}

// Takes the second shared case and checks its name first, so a reordering of shownTextCases fails
// here instead of quietly testing another case.
TEST(ExporterTextDocument, PlainTextKeepsImageAltText) {
    const ShownTextCase image = shownTextCases()[1];
    ASSERT_STREQ(image.name, "imageAltText");
    EXPECT_TRUE(showsInOrder(QString::fromUtf8(written({image.markdown, UniformType::plainText()})), image.shown));
}

// A read keeps the content type it is given. The bad inputs all give fileReadCorruptFile with one
// fixed description.
TEST(ExporterTextDocument, ReadsUtf8AndRejectsEverythingElse) {
    const DocumentResult<ExporterTextDocument> good = ExporterTextDocument::read(
        {FileWrapper{QByteArray("# T\xc3\xadtulo\n")}, UniformType::markdown()});
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value().text, utf8("# T\xc3\xadtulo\n"));
    EXPECT_EQ(good.value().contentType, UniformType::markdown());

    const std::optional<QByteArray> bad[] = {
        std::nullopt,                  // a folder: no regular contents
        QByteArray("caf\xe9"),         // Latin-1
        QByteArray("cut \xe2\x80"),    // a sequence cut short at the end
        QByteArray("\xed\xa0\x80"),    // an encoded surrogate
        QByteArray("\xc0\xaf"),        // an overlong form
    };
    for (const std::optional<QByteArray>& bytes : bad) {
        const DocumentResult<ExporterTextDocument> result =
            ExporterTextDocument::read({FileWrapper{bytes}, UniformType::plainText()});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code(), DocumentError::Code::fileReadCorruptFile);
        EXPECT_EQ(result.error().description(),
                  utf8("The file couldn\xe2\x80\x99t be opened because it isn\xe2\x80\x99t in the correct "
                       "format."));
    }
}

TEST(ExporterTextDocument, HtmlThatCannotBeEncodedGivesNoValue) {
    // A lone surrogate cannot become UTF-8 without loss.
    const QString broken = QStringLiteral("<p>a") + QChar(0xD800) + QStringLiteral("</p>");
    EXPECT_EQ(ExporterTextDocument::attributedString(broken), nullptr);
    EXPECT_FALSE(ExporterTextDocument::pdfData(broken).has_value());
    EXPECT_NE(ExporterTextDocument::attributedString(QStringLiteral("<p>a</p>")), nullptr);
    // Also pins the fixed description of the generic write error.
    EXPECT_EQ(DocumentError(DocumentError::Code::fileWriteUnknown).description(),
              utf8("The file couldn\xe2\x80\x99t be saved."));
}

// Writing as RTF is compared against a copy made before it, field by field.
TEST(ExporterTextDocument, WritingLeavesTheDocumentUnchanged) {
    const ExporterTextDocument document{QStringLiteral("# Head\n\ntext"), UniformType::rtf()};
    const ExporterTextDocument before = document;
    ASSERT_TRUE(document.fileWrapper().ok());
    EXPECT_EQ(document.text, before.text);
    EXPECT_EQ(document.contentType, before.contentType);
}

TEST(ExporterTextDocument, WritesOffTheGuiThread) {
    // A long answer takes a noticeable time to lay out, so the exporter may write on a worker.
    QByteArray pdf, rtf;
    std::thread worker([&] {
        pdf = written({QStringLiteral("# Title\n\nText **bold**."), UniformType::pdf()});
        rtf = written({QStringLiteral("# Title\n\nText **bold**."), UniformType::rtf()});
    });
    // The worker is joined before any check, so the byte arrays are read only after it has
    // finished writing them.
    worker.join();
    // Only the format signatures, the PDF end marker and the heading text in the RTF are checked.
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("Title"));
}

} // namespace
