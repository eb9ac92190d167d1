#include "HtmlText.h"

#include "Windows1252.h"

#include <QStringDecoder>
#include <QTextDocument>

namespace HtmlText {
namespace {

// A file from outside must not make us read other files: <link href> and <img src> would
// otherwise be loaded from disk while the HTML is read.
class DetachedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QString decode(const QByteArray& html) {
    const std::optional<QStringConverter::Encoding> declared = QStringConverter::encodingForHtml(html);
    if (declared && *declared != QStringConverter::Utf8) {
        QStringDecoder decoder(*declared);
        return decoder.decode(html);
    }
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString text = utf8.decode(html);
    return utf8.hasError() ? Windows1252::decode(html) : text;
}

} // namespace

QString plainText(const QByteArray& html) {
    DetachedDocument document;
    document.setHtml(decode(html));
    return document.toPlainText();
}

} // namespace HtmlText
