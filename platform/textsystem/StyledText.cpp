#include "StyledText.h"

#include "DetachedTextDocument.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QStringDecoder>

namespace StyledText {
namespace {

// Qt's reader knows <s> but not <del>/<strike>/<ins>; a browser's user-agent sheet does.
constexpr QLatin1StringView kUserAgentStyle{
    "del, strike, s { text-decoration: line-through; } ins { text-decoration: underline; }"};

// An image whose resource is not given is read straight from disk when it is drawn, whatever
// loadResource says; text from outside must not pull the user's files into what we write.
void removeImages(QTextDocument& document) {
    QList<std::pair<int, int>> images; // position, length; last first
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                images.prepend({it.fragment().position(), it.fragment().length()});
        }
    }
    QTextCursor cursor(&document);
    for (const auto& [position, length] : images) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

bool hasBodyElement(const QString& html) {
    static const QRegularExpression body(QStringLiteral("<body[\\s>/]"),
                                         QRegularExpression::CaseInsensitiveOption);
    return body.match(html).hasMatch();
}

} // namespace

QFont defaultFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Times"), QStringLiteral("serif")});
    font.setPointSizeF(12);
    return font;
}

std::unique_ptr<QTextDocument> fromHtml(const QByteArray& utf8Html) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString html = decoder.decode(utf8Html);
    if (decoder.hasError())
        return nullptr;
    // Qt matches a `body` selector only against an explicit <body>; a fragment gets the one a
    // browser would imply, or its leading <style> would style nothing.
    if (!hasBodyElement(html))
        html = QStringLiteral("<html><body>") + html + QStringLiteral("</body></html>");

    auto document = std::make_unique<DetachedTextDocument>();
    document->setDefaultFont(defaultFont());
    document->setDefaultStyleSheet(kUserAgentStyle);
    document->setHtml(html);
    removeImages(*document);
    return document;
}

} // namespace StyledText
