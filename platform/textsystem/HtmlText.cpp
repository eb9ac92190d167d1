/*
 * Turns HTML bytes into plain text: the bytes are decoded by their declared encoding or as UTF-8,
 * then laid into a document that loads no resources and read back.
 */
#include "HtmlText.h"

#include "DetachedTextDocument.h"
#include "Windows1252.h"

#include <QStringDecoder>

namespace HtmlText {
namespace {

QString decode(const QByteArray& html) {
    const std::optional<QStringConverter::Encoding> declared = QStringConverter::encodingForHtml(html);
    if (declared && *declared != QStringConverter::Utf8) {
        QStringDecoder decoder(*declared);
        return decoder.decode(html);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(html);
    // A declared UTF-8 ends up here too, so any invalid sequence sends the whole input to
    // Windows-1252.
    return utf8.hasError() ? Windows1252::decode(html) : text;
}

} // namespace

QString plainText(const QByteArray& html) {
    DetachedTextDocument document;
    document.setHtml(decode(html));
    return document.toPlainText();
}

} // namespace HtmlText
