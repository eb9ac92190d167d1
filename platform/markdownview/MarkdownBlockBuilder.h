#pragma once

#include "MarkdownBlock.h"

#include <QStringView>

struct cmark_node;

// Turns a cmark-gfm tree into rows of MarkdownBlock. Pure: no Qt Quick, any thread.
namespace MarkdownBlockBuilder {

// What the rich text needs to know of the look; everything else is the delegates'.
struct Style {
    QString linkColor = QStringLiteral("#0a84ff");
    QString inlineCodeBackground = QStringLiteral("#1f808080");
    QString tableBorderColor = QStringLiteral("#80808080");
    // Extra space between the lines of a code block, in pixels.
    double codeLineSpacing = 3.0;

    friend bool operator==(const Style&, const Style&) = default;
};

// One child of the document node and the rows it produced.
struct TopLevelBlock {
    int startLine = 0; // 1-based, as cmark counts
    qsizetype firstRow = 0;
    qsizetype rowCount = 0;
    // Later lines after a blank line can still join this block (lists, indented code, raw HTML).
    bool openAcrossBlankLines = false;
};

struct Result {
    QList<MarkdownBlock> rows;
    QList<TopLevelBlock> topLevel;
};

Result build(cmark_node* document, const Style& style);

// The rich text of an inline container (paragraph, heading, table cell).
QString inlineRichText(cmark_node* container, const Style& style);

// Rows that show `text` as it is, no Markdown read: one paragraph per blank-line-separated chunk.
QList<MarkdownBlock> plainRows(QStringView text);

// Whether a link target may be opened with one click: http, https and mailto addresses only.
bool isSafeUrl(QStringView url);

} // namespace MarkdownBlockBuilder
