#include "PdfText.h"

#include <poppler-qt6.h>

namespace PdfText {

Result pagesText(const QByteArray& pdf) {
    // Poppler's own diagnostics would reach stderr; what went wrong is returned instead.
    static const bool quiet = [] {
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
        return true;
    }();
    Q_UNUSED(quiet);
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document)
        return {std::nullopt, Failure::Unreadable};
    if (document->isLocked())
        return {std::nullopt, Failure::Locked};
    QString text;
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
    return {text, Failure::None};
}

} // namespace PdfText
