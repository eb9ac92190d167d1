/*
 * Reads and writes the exporter's document value. Reading decodes the file's bytes as strict
 * UTF-8. Writing parses the Markdown once, then produces PDF, Rich Text, Markdown or plain text
 * according to contentType. Rich Text and PDF go through HTML, prefixed with a fixed style and
 * turned into a QTextDocument; for PDF, that document is paginated onto fixed-size pages with
 * fixed margins. Each text encoding refuses a lone surrogate rather than substituting for it, and
 * each failure becomes fileWriteUnknown or fileReadCorruptFile.
 */
#include "ExporterTextDocument.h"

#include "MarkdownDocument.h"
#include "RtfWriter.h"
#include "StyledText.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QStringEncoder>

namespace {

// The page size and margin are in points; drawPages scales them to device units.
constexpr qreal kPageWidth = 612;
constexpr qreal kPageHeight = 792;
constexpr qreal kPageMargin = 40;

// UTF-8 that refuses a lossy conversion (a lone surrogate) instead of substituting.
std::optional<QByteArray> strictUtf8(const QString& text) {
    // Stateless means each call encodes on its own, so an unpaired surrogate at the end counts as
    // an error now instead of being held for a later call.
    QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

DocumentResult<FileWrapper> utf8File(const QString& text) {
    std::optional<QByteArray> bytes = strictUtf8(text);
    if (!bytes)
        return DocumentError(DocumentError::Code::fileWriteUnknown);
    return FileWrapper{std::move(*bytes)};
}

} // namespace

UniformType UniformType::plainText() {
    return {QStringLiteral("public.plain-text"), QStringLiteral("txt"), QStringLiteral("text/plain")};
}

UniformType UniformType::rtf() {
    return {QStringLiteral("public.rtf"), QStringLiteral("rtf"), QStringLiteral("text/rtf")};
}

UniformType UniformType::pdf() {
    return {QStringLiteral("com.adobe.pdf"), QStringLiteral("pdf"), QStringLiteral("application/pdf")};
}

// Equality compares identifiers only, so this type and plainText are different types even though
// both suggest txt.
UniformType UniformType::text() {
    return {QStringLiteral("public.text"), QStringLiteral("txt"), QStringLiteral("text/plain")};
}

UniformType UniformType::markdown() {
    return {QStringLiteral("net.daringfireball.markdown"), QStringLiteral("md"),
            QStringLiteral("text/markdown")};
}

// A code outside the switch gives an empty description.
QString DocumentError::description() const {
    switch (m_code) {
    case Code::fileReadCorruptFile:
        return QStringLiteral("The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
    case Code::fileWriteUnknown:
        return QStringLiteral("The file couldn\u2019t be saved.");
    }
    return {};
}

const QList<UniformType>& ExporterTextDocument::readableContentTypes() {
    static const QList<UniformType> types{UniformType::plainText(), UniformType::rtf(), UniformType::pdf(),
                                          UniformType::text(), UniformType::markdown()};
    return types;
}

// The writable types are the same list as the readable ones.
const QList<UniformType>& ExporterTextDocument::writableContentTypes() {
    return readableContentTypes();
}

const QString& ExporterTextDocument::htmlStylePrefix() {
    static const QString prefix =
        QStringLiteral("<style>body { font-family: 'Helvetica Neue', sans-serif; }</style>");
    return prefix;
}

// A folder (no contents) and bytes that are not valid UTF-8 both count as a corrupt file. The
// content type is kept as given.
DocumentResult<ExporterTextDocument> ExporterTextDocument::read(const ReadConfiguration& configuration) {
    const DocumentError corrupt(DocumentError::Code::fileReadCorruptFile);
    if (!configuration.file.regularFileContents)
        return corrupt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(*configuration.file.regularFileContents);
    if (decoder.hasError())
        return corrupt;
    return ExporterTextDocument{std::move(text), configuration.contentType};
}

DocumentResult<FileWrapper> ExporterTextDocument::fileWrapper(const WriteConfiguration&) const {
    const MarkdownDocument parsed = MarkdownDocument::parse(text);
    const QString styledHtml = htmlStylePrefix() + parsed.html();

    // The types are checked in this order. Any other type, such as text, falls through to plain
    // text at the end.
    if (contentType == UniformType::pdf()) {
        std::optional<QByteArray> pdf = pdfData(styledHtml);
        if (!pdf)
            return DocumentError(DocumentError::Code::fileWriteUnknown);
        return FileWrapper{std::move(*pdf)};
    }
    if (contentType == UniformType::plainText())
        return utf8File(parsed.plainText());
    if (contentType == UniformType::rtf()) {
        const std::unique_ptr<QTextDocument> styled = attributedString(styledHtml);
        if (!styled)
            return DocumentError(DocumentError::Code::fileWriteUnknown);
        return FileWrapper{RtfWriter::write(*styled)};
    }
    if (contentType == UniformType::markdown())
        return utf8File(parsed.commonMark());
    return utf8File(parsed.plainText());
}

std::unique_ptr<QTextDocument> ExporterTextDocument::attributedString(const QString& html) {
    const std::optional<QByteArray> bytes = strictUtf8(html);
    if (!bytes)
        return nullptr;
    return StyledText::fromHtml(*bytes);
}

std::optional<QByteArray> ExporterTextDocument::pdfData(const QString& html) {
    const std::unique_ptr<QTextDocument> styled = attributedString(html);
    if (!styled)
        return std::nullopt;
    const PdfRenderer renderer(QRectF(0, 0, kPageWidth, kPageHeight));
    return renderer.pdfData([&](PdfRenderer::Context& context) {
        drawPages(context, *styled, kPageHeight, kPageMargin, kPageWidth);
    });
}

void ExporterTextDocument::drawPages(PdfRenderer::Context& context, QTextDocument& styled,
                                     qreal pageHeight, qreal margin, qreal pageWidth) {
    // characterCount includes the closing paragraph separator, so an empty document gives 1 and a
    // length of 0, and no page is drawn.
    const qsizetype length = styled.characterCount() - 1; // without the closing paragraph mark
    if (length <= 0)
        return;

    // QTextDocument's own pagination plays the part of the framesetter: laid out at the device's
    // resolution with a page size equal to the frame, a line never straddles two frames and each
    // frame continues where the last stopped. QPainter needs no flip for y.
    const qreal scale = context.pointsToDevice();
    // For example, with 612 by 792 points and a margin of 40, the frame is 532 by 712 points, then
    // multiplied by the device scale.
    const QSizeF frame((pageWidth - 2 * margin) * scale, (pageHeight - 2 * margin) * scale);
    // Every line wraps at the frame, as in a Core Text frame: a long code line or URL would
    // otherwise run past the margin and be cut off at the page edge.
    QTextOption wrapping = styled.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    styled.setDefaultTextOption(wrapping);
    // A block flagged as non-breakable would ignore the wrap mode, so that flag is cleared on each
    // block that has it.
    for (QTextBlock block = styled.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().nonBreakableLines()) {
            QTextBlockFormat format = block.blockFormat();
            format.setNonBreakableLines(false);
            QTextCursor(block).setBlockFormat(format);
        }
    }
    // The layout uses the PDF device's resolution before the page size is set, so the font metrics
    // match what is painted.
    styled.documentLayout()->setPaintDevice(&context.device());
    // The document margin is zero, so the frame holds only text; the page margin comes from
    // translating the painter.
    styled.setDocumentMargin(0);
    styled.setPageSize(frame);

    // A line taller than the frame still takes one page of its own, so this ends.
    const int pages = styled.pageCount();
    for (int page = 0; page < pages; ++page) {
        context.beginPage();
        QPainter& painter = context.painter();
        // Shifts up by one frame height per page, so that page's slice lands at the top margin.
        // For example, page index 1 draws from one frame height to two, and the rectangle clips
        // drawing to that slice.
        painter.translate(margin * scale, margin * scale - page * frame.height());
        styled.drawContents(&painter, QRectF(QPointF(0, page * frame.height()), frame));
    }
}
