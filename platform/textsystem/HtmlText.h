#pragma once

#include <QByteArray>
#include <QString>

// The text of an HTML file as the text system reads it (paragraphs and line breaks as line feeds,
// no markup). The bytes are decoded as the file declares (byte-order mark or meta charset), else
// as UTF-8, falling back to Windows-1252, the legacy default of HTML. Nothing the file refers to
// (style sheets, images) is loaded. Safe on a worker thread.
namespace HtmlText {

QString plainText(const QByteArray& html);

} // namespace HtmlText
