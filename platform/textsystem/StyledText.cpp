#include "StyledText.h"

#include "DetachedTextDocument.h"

#include <QHash>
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

// The attributes of one start tag, names lower-cased, values as written (entities kept).
QHash<QString, QString> tagAttributes(QStringView tag) {
    QHash<QString, QString> attributes;
    qsizetype i = 0;
    const auto isSpace = [](QChar c) { return c.isSpace(); };
    while (i < tag.size()) {
        while (i < tag.size() && (isSpace(tag[i]) || tag[i] == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < tag.size() && !isSpace(tag[i]) && tag[i] != u'=' && tag[i] != u'/')
            ++i;
        const QString name = tag.mid(nameStart, i - nameStart).toString().toLower();
        while (i < tag.size() && isSpace(tag[i]))
            ++i;
        QString value;
        if (i < tag.size() && tag[i] == u'=') {
            ++i;
            while (i < tag.size() && isSpace(tag[i]))
                ++i;
            if (i < tag.size() && (tag[i] == u'"' || tag[i] == u'\'')) {
                const QChar quote = tag[i++];
                const qsizetype end = tag.indexOf(quote, i);
                const qsizetype stop = end < 0 ? tag.size() : end;
                value = tag.mid(i, stop - i).toString();
                i = stop + 1;
            } else {
                const qsizetype valueStart = i;
                while (i < tag.size() && !isSpace(tag[i]))
                    ++i;
                value = tag.mid(valueStart, i - valueStart).toString();
            }
        }
        if (!name.isEmpty() && !attributes.contains(name))
            attributes.insert(name, value);
    }
    return attributes;
}

// What a browser shows that Qt's reader would drop: an image not loaded shows its alt text, a
// check box shows its state. Comments go too: Qt's reader swallows the space that follows one.
QString replaceInvisibleMarkup(const QString& html) {
    static const QRegularExpression markup(
        QStringLiteral("<!--.*?-->|<(img|input)(\\s(?:[^>\"']|\"[^\"]*\"|'[^']*')*)?/?>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    out.reserve(html.size());
    qsizetype last = 0;
    for (auto it = markup.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(html).mid(last, match.capturedStart() - last);
        last = match.capturedEnd();
        const QString tag = match.captured(1).toLower();
        if (tag.isEmpty())
            continue; // a comment
        const QHash<QString, QString> attributes = tagAttributes(match.capturedView(2));
        if (tag == u"img")
            out += attributes.value(QStringLiteral("alt"));
        else if (attributes.value(QStringLiteral("type")).compare(u"checkbox", Qt::CaseInsensitive) == 0)
            out += attributes.contains(QStringLiteral("checked")) ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    }
    out += QStringView(html).mid(last);
    return out;
}

// Qt's reader gives every paragraph without a dir attribute the left-to-right direction.
void setParagraphDirections(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().layoutDirection() == Qt::RightToLeft
            || strongDirection(block.text()) != Qt::RightToLeft)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setLayoutDirection(Qt::RightToLeft);
        QTextCursor(block).setBlockFormat(format);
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
    document->setHtml(replaceInvisibleMarkup(html));
    removeImages(*document);
    setParagraphDirections(*document);
    return document;
}

std::optional<Qt::LayoutDirection> strongDirection(QStringView text) {
    for (QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
            return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return Qt::RightToLeft;
        default:
            break;
        }
    }
    return std::nullopt;
}

Qt::LayoutDirection paragraphDirection(const QTextBlock& block) {
    const Qt::LayoutDirection own = block.blockFormat().layoutDirection();
    if (own != Qt::LayoutDirectionAuto)
        return own;
    return strongDirection(block.text()).value_or(Qt::LeftToRight);
}

} // namespace StyledText
