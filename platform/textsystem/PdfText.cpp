#include "PdfText.h"

#include "Modules.h"
#include "PdfReaderModule.h"

namespace PdfText {

namespace {

// Loaded once, at the first PDF (on an import worker); null when the module is missing.
PdfPagesTextFunction reader() {
    static const auto function = Modules::resolveOrWarn<PdfPagesTextFunction>(
        QStringLiteral(PENMORIA_PDF_MODULE_FILE), pdfPagesTextSymbol, "The PDF reader could not be loaded");
    return function;
}

} // namespace

Result pagesText(const QByteArray& pdf) {
    const PdfPagesTextFunction read = reader();
    if (!read)
        return {std::nullopt, Failure::ReaderMissing};
    QString text;
    const auto failure = static_cast<Failure>(read(pdf, text));
    if (failure != Failure::None)
        return {std::nullopt, failure};
    return {text, Failure::None};
}

} // namespace PdfText
