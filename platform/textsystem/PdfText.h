#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text of a PDF's pages, page by page, each page's text followed by one line feed; a page
// without text adds nothing, so a PDF without any text gives "". A file that is not a PDF, is
// broken, or is locked by a password gives no text; nor does any PDF when the reader module is
// missing from the installation.
namespace PdfText {

enum class Failure { None, Unreadable, Locked, ReaderMissing };

struct Result {
    std::optional<QString> text;
    Failure failure = Failure::None;
};

Result pagesText(const QByteArray& pdf);

} // namespace PdfText
