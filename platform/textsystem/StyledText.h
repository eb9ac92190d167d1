#pragma once

#include <QByteArray>
#include <QTextDocument>

#include <QTextBlock>

#include <memory>
#include <optional>

// The text system's styled-text reader for HTML: bytes in, a QTextDocument out.
namespace StyledText {

// Text with no font of its own is set in the text system's default: 12-point Times (serif).
QFont defaultFont();

// Reads `utf8Html` as UTF-8 HTML, the way a browser reads a body fragment: a leading <style>
// applies to the implied <body>, <del>/<s> strike through, <ins> underlines. Nothing the HTML
// refers to is loaded: images are left out. Bytes that are not valid UTF-8 give null.
// Paragraphs of Arabic or Hebrew are laid out right to left, as a browser does with dir="auto".
std::unique_ptr<QTextDocument> fromHtml(const QByteArray& utf8Html);

// The direction of the first strongly directed character; none for digits, spaces, punctuation.
std::optional<Qt::LayoutDirection> strongDirection(QStringView text);

// The block's own direction, or the one its text starts in.
Qt::LayoutDirection paragraphDirection(const QTextBlock& block);

} // namespace StyledText
