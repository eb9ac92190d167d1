#include "PdfReaderModule.h"
#include "PdfText.h"

#include <poppler-qt6.h>

extern "C" Q_DECL_EXPORT int penmoria_pdf_pages_text(const QByteArray& pdf, QString& text) {
    // Poppler's own diagnostics would reach stderr; what went wrong is returned instead.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document)
        return int(PdfText::Failure::Unreadable);
    if (document->isLocked())
        return int(PdfText::Failure::Locked);
    const int pages = document->numPages();
    for (int i = 0; i < pages; ++i) {
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            continue;
        const QString pageText = page->text(QRectF());
        if (pageText.isEmpty())
            continue;
        text += pageText;
        text += QLatin1Char('\n');
    }
    return int(PdfText::Failure::None);
}

// Checked at build time against the type the program calls through.
static_assert(std::is_same_v<decltype(&penmoria_pdf_pages_text), PdfPagesTextFunction>);
