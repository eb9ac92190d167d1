/*
 * Converts templates between three forms: the stored token text, the editor's list of blocks and
 * the editor's preview string. It also renders preview Markdown as escaped HTML. split builds
 * blocks from stored text, previewText and promptPreview turn editor blocks into the preview, and
 * templateText maps a preview back to stored form. inlineMarkdownHtml escapes the text first, then
 * draws code spans and emphasis.
 */
#include "TemplateText.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace TemplateText {

namespace {

// The pending run ends in the space that followed its last word; that space is not part of it.
QString withoutLastCharacter(const QString& run) {
    return run.isEmpty() ? run : run.chopped(1);
}

} // namespace

QList<Block> split(const QString& text) {
    QList<Block> blocks;
    QString pending;
    // Every single space splits: doubled spaces and spaces at the ends give empty words.
    for (const QStringView word : QStringView(text).split(u' ')) {
        // Example: "a ______ b" splits into "a", "______" and "b". The pending "a " becomes run
        // "a", then a blank is added, and at the end pending "b " becomes run "b".
        if (word == storedToken) {
            const QString run = withoutLastCharacter(pending);
            if (!run.isEmpty())
                blocks.append({run, CustomTemplateItemType::text});
            blocks.append({QString(), CustomTemplateItemType::placeholder});
            pending.clear();
        } else {
            pending += word;
            pending += u' ';
        }
    }
    const QString run = withoutLastCharacter(pending);
    if (!run.isEmpty())
        blocks.append({run, CustomTemplateItemType::text});
    return blocks;
}

QString join(const QStringList& contents) {
    return contents.join(u' ');
}

QString previewText(const QString& content, CustomTemplateItemType type, bool isFirst) {
    QString text = content.trimmed();
    if (text.isEmpty())
        return text;
    if (!isFirst) {
        // The first character is the first grapheme cluster (a letter with its combining marks).
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        // When the finder reports no boundary (-1) or zero, the whole text counts as the first
        // character.
        const qsizetype end = graphemes.toNextBoundary();
        const qsizetype length = end > 0 ? end : text.size();
        text = text.left(length).toLower() + QStringView(text).mid(length);
    }
    // Lower-casing runs first, so a blank ends up in capitals whatever its position.
    if (type == CustomTemplateItemType::placeholder)
        text = text.toUpper();
    return text;
}

QString promptPreview(const QList<EditorBlock>& blocks) {
    if (blocks.isEmpty())
        return emptyPreview;
    QStringList parts;
    parts.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size(); ++i)
        parts.append(previewText(blocks.at(i).content, blocks.at(i).type, i == 0));
    const QString joined = parts.join(u' ');
    // Only a single block whose trimmed text is empty joins to nothing. Two empty blocks join to
    // one space, which is returned as it is.
    return joined.isEmpty() ? emptyPreview : joined;
}

QString templateText(const QString& promptPreview) {
    QString text = promptPreview;
    text.replace(editorToken, storedToken);
    text.remove(emptyPreview);
    return text;
}

namespace {

QString emphasised(QString text) {
    // Delimiters hug their content; runs of underscores (a blank) are not emphasis.
    static const QRegularExpression strong(QStringLiteral(R"(\*\*([^*\s](?:.*?[^*\s])?)\*\*)"));
    static const QRegularExpression strongUnderscore(
        QStringLiteral(R"((?<![\w_])__([^_\s](?:.*?[^_\s])?)__(?![\w_]))"));
    static const QRegularExpression strike(QStringLiteral(R"(~~([^~\s](?:.*?[^~\s])?)~~)"));
    static const QRegularExpression emphasis(QStringLiteral(R"(\*([^*\s](?:[^*]*?[^*\s])?)\*)"));
    static const QRegularExpression emphasisUnderscore(
        QStringLiteral(R"((?<![\w_])_([^_\s](?:[^_]*?[^_\s])?)_(?![\w_]))"));
    // Double delimiters are replaced before single ones, so "**a**" becomes <b>a</b> rather than
    // italic around "*a*".
    text.replace(strong, QStringLiteral("<b>\\1</b>"));
    text.replace(strongUnderscore, QStringLiteral("<b>\\1</b>"));
    text.replace(strike, QStringLiteral("<s>\\1</s>"));
    text.replace(emphasis, QStringLiteral("<i>\\1</i>"));
    text.replace(emphasisUnderscore, QStringLiteral("<i>\\1</i>"));
    return text;
}

} // namespace

QString inlineMarkdownHtml(const QString& markdown) {
    // Code spans first: nothing inside them is emphasis.
    static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    QString html;
    qsizetype from = 0;
    for (const QRegularExpressionMatch& match : code.globalMatch(markdown)) {
        // Escaping comes before emphasis, so a user's "<b>" arrives as "&lt;b&gt;" and only the
        // inserted tags are markup.
        html += emphasised(markdown.mid(from, match.capturedStart() - from).toHtmlEscaped());
        html += QStringLiteral("<tt>") + match.captured(1).toHtmlEscaped() + QStringLiteral("</tt>");
        from = match.capturedEnd();
    }
    html += emphasised(markdown.mid(from).toHtmlEscaped());
    // Runs after escaping so the inserted <br> survives; newlines inside code spans become breaks
    // too.
    html.replace(u'\n', QStringLiteral("<br>"));
    return html;
}

} // namespace TemplateText
