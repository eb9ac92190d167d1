#pragma once

#include "CustomTemplateItem.h"

#include <QList>
#include <QString>
#include <QStringList>

// The two forms of a template. Stored, it is one text whose blanks are the word "______" between
// single spaces; on screen, it is a list of text and blank blocks.
//
//   split("Translate this text: ______ to ______")
//     -> text "Translate this text:", blank, text "to", blank
//   join({"Translate this text:", "Hello", "to", "French"}) -> "Translate this text: Hello to French"
namespace TemplateText {

// The blank of a stored template text: six underscores.
inline const QString storedToken = QStringLiteral("______");
// A blank as the editor shows it: the stored token in bold Markdown.
inline const QString editorToken = QStringLiteral("**______**");
// What an empty editor preview reads.
inline const QString emptyPreview = QStringLiteral("...");

struct Block {
    QString content;
    CustomTemplateItemType type;
    bool operator==(const Block&) const = default;
};

// The blocks of a stored text: words are split at every single space; a word equal to the token
// is a blank (with empty content), and the other words between blanks are one run of fixed text.
// An empty run makes no block.
QList<Block> split(const QString& text);

// The prompt of the fill-in screen: every block's content, one space between neighbours.
QString join(const QStringList& contents);

// The editor's text of one block: trimmed; lower-cased first character unless it is the first
// block; upper-cased whole when it is a blank.
QString previewText(const QString& content, CustomTemplateItemType type, bool isFirst);

struct EditorBlock {
    QString content;
    CustomTemplateItemType type;
};
// The key text of the editor's preview: "..." for no blocks or an empty join, else the block
// texts joined with single spaces (empty ones included).
QString promptPreview(const QList<EditorBlock>& blocks);
// The stored form of a preview: bold blanks become tokens and every "..." is removed. Not trimmed.
QString templateText(const QString& promptPreview);

// Styled text for a preview: bold, italic, strikethrough and code spans drawn, line breaks kept,
// everything else escaped (no tag, link or image of the user's reaches the text item).
QString inlineMarkdownHtml(const QString& markdown);

} // namespace TemplateText
