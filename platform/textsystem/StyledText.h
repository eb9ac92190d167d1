#pragma once

#include <QByteArray>
#include <QTextDocument>

#include <memory>

// The text system's styled-text reader for HTML: bytes in, a QTextDocument out.
namespace StyledText {

// Text with no font of its own is set in the text system's default: 12-point Times (serif).
QFont defaultFont();

// Reads `utf8Html` as UTF-8 HTML, the way a browser reads a body fragment: a leading <style>
// applies to the implied <body>, <del>/<s> strike through, <ins> underlines. Nothing the HTML
// refers to is loaded: images are left out. Bytes that are not valid UTF-8 give null.
std::unique_ptr<QTextDocument> fromHtml(const QByteArray& utf8Html);

} // namespace StyledText
