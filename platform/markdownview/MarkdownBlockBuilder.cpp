/*
 * Turns a cmark-gfm tree into flat rows of MarkdownBlock holding Qt rich text, and also gives
 * inline rich text, plain-text rows and a link check. build hands the document to a Builder, which
 * walks each top-level child in turn and records its start line, first row, row count and whether
 * later lines may still join it. During the walk the Builder keeps a stack of list contexts and a
 * quote depth. Entering a list item sets a pending marker and task state, which the next emitted
 * row takes and clears. Paragraphs, headings and table cells go through inlineRichText, which
 * escapes every literal and opens a link only if isSafeUrl accepts it.
 */
#include "MarkdownBlockBuilder.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <QRegularExpression>

#include <cstring>
#include <vector>

namespace MarkdownBlockBuilder {
namespace {

// Deeper nesting than this is drawn at this depth; the rows still come in document order.
constexpr int kMaxDrawnDepth = 16;

// Extension nodes (table, strikethrough, tasklist) are recognised by this string, not by the
// cmark_node_type switch.
bool isType(cmark_node* node, const char* typeString) {
    return std::strcmp(cmark_node_get_type_string(node), typeString) == 0;
}

QString literal(cmark_node* node) {
    return QString::fromUtf8(cmark_node_get_literal(node));
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// An empty or refused URL gives no tag, so the link text still shows, unlinked. The URL is escaped
// so a quote in it cannot end the href attribute.
QString linkOpen(cmark_node* node, const Style& style) {
    const QString url = QString::fromUtf8(cmark_node_get_url(node));
    if (url.isEmpty() || !isSafeUrl(url))
        return {};
    return QStringLiteral("<a href=\"") + escaped(url) + QStringLiteral("\" style=\"color:") + style.linkColor
           + QStringLiteral("\">");
}

// Must agree with linkOpen for the same node, or the closing tag on exit would not pair with the
// opening one on enter.
bool linkIsDrawn(cmark_node* node) {
    const QString url = QString::fromUtf8(cmark_node_get_url(node));
    return !url.isEmpty() && isSafeUrl(url);
}

// number is the next item's number, advanced by enterItem; delimiter is '.' or ')' as cmark
// reports it.
struct ListContext {
    bool ordered = false;
    int number = 1;
    QChar delimiter = QLatin1Char('.');
    bool tight = true;
};

class Builder {
public:
    explicit Builder(const Style& style) : m_style(style) {}

    // For example, a paragraph followed by a three-item list gives topLevel {firstRow 0, rowCount
    // 1} and {firstRow 1, rowCount 3}. The result is moved out, so a Builder gives its result
    // once.
    Result run(cmark_node* document) {
        for (cmark_node* child = cmark_node_first_child(document); child; child = cmark_node_next(child)) {
            TopLevelBlock top;
            top.startLine = cmark_node_get_start_line(child);
            top.firstRow = m_result.rows.size();
            top.openAcrossBlankLines = isOpenAcrossBlankLines(child);
            walk(child);
            top.rowCount = m_result.rows.size() - top.firstRow;
            m_result.topLevel.append(top);
        }
        return std::move(m_result);
    }

private:
    // A code block counts as open only when cmark reports it unfenced, that is, indented code.
    static bool isOpenAcrossBlankLines(cmark_node* node) {
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_LIST:
        case CMARK_NODE_HTML_BLOCK:
            return true;
        case CMARK_NODE_CODE_BLOCK: {
            int length = 0;
            char fenceChar = 0;
            int offset = 0;
            return cmark_node_get_fenced(node, &length, &offset, &fenceChar) == 0;
        }
        default:
            return false;
        }
    }

    // Iterative, so a hostile nesting depth cannot exhaust the stack.
    void walk(cmark_node* top) {
        // Container nodes come as an enter and an exit event; leaf nodes (code block, HTML block,
        // thematic break) come once.
        cmark_iter* iter = cmark_iter_new(top);
        cmark_event_type event;
        while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
            cmark_node* node = cmark_iter_get_node(iter);
            const bool entering = event == CMARK_EVENT_ENTER;
            switch (cmark_node_get_type(node)) {
            case CMARK_NODE_BLOCK_QUOTE:
                // Counted on both events, so the depth is the number of quotes enclosing the
                // current node.
                m_quoteDepth += entering ? 1 : -1;
                break;
            case CMARK_NODE_LIST:
                if (entering) {
                    // An item that opens with another list: the outer marker gets a row of its own.
                    if (!m_pendingMarker.isEmpty())
                        emit(BlockType::paragraph, {});
                    // Only the outermost list records its first row, so its exit can tell whether
                    // the whole list produced any rows.
                    if (m_lists.empty())
                        m_listFirstRow = m_result.rows.size();
                    ListContext list;
                    list.ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
                    list.number = cmark_node_get_list_start(node);
                    list.delimiter = cmark_node_get_list_delim(node) == CMARK_PAREN_DELIM ? QLatin1Char(')')
                                                                                           : QLatin1Char('.');
                    list.tight = cmark_node_get_list_tight(node) != 0;
                    m_lists.push_back(list);
                } else {
                    // On the outermost list's exit, the last row gets paragraph spacing. Rows
                    // before the list are never touched, because of the row-count check.
                    m_lists.pop_back();
                    // After a whole list comes paragraph spacing, tight or not.
                    if (m_lists.empty() && m_result.rows.size() > m_listFirstRow)
                        m_result.rows.last().tight = false;
                }
                break;
            case CMARK_NODE_ITEM:
                if (entering)
                    enterItem(node);
                else if (!m_pendingMarker.isEmpty())
                    emit(BlockType::paragraph, {}); // an empty item still shows its marker
                break;
            case CMARK_NODE_PARAGRAPH:
                // Inline children are already in the rich text, so the iterator is moved to the
                // paragraph's exit to skip them.
                emit(BlockType::paragraph, inlineRichText(node, m_style));
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                break;
            case CMARK_NODE_HEADING: {
                // The reference stays valid only until the next append to rows; it is used right
                // away.
                MarkdownBlock& row = emit(BlockType::heading, inlineRichText(node, m_style));
                row.headingLevel = cmark_node_get_heading_level(node);
                cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                break;
            }
            case CMARK_NODE_CODE_BLOCK: {
                MarkdownBlock& row = emit(BlockType::codeBlock, codeRichText(literal(node)));
                // The fence info is trimmed, so "python " gives "python".
                row.language = QString::fromUtf8(cmark_node_get_fence_info(node)).trimmed();
                break;
            }
            case CMARK_NODE_HTML_BLOCK:
                // Raw HTML is shown as the text it is, never interpreted.
                emit(BlockType::paragraph, preformatted(literal(node)));
                break;
            case CMARK_NODE_THEMATIC_BREAK:
                emit(BlockType::rule, {});
                break;
            default:
                if (entering && isType(node, "table")) {
                    // The whole table becomes one row. Resetting to its exit skips its rows and
                    // cells, which tableRichText has already read.
                    emit(BlockType::table, tableRichText(node));
                    cmark_iter_reset(iter, node, CMARK_EVENT_EXIT);
                }
                break;
            }
        }
        cmark_iter_free(iter);
    }

    void enterItem(cmark_node* item) {
        // An item outside any list gets no marker.
        if (m_lists.empty())
            return;
        ListContext& list = m_lists.back();
        if (list.ordered) {
            // A list starting at 3 with ')' gives markers "3)" then "4)".
            m_pendingMarker = QString::number(list.number) + list.delimiter;
            ++list.number;
        } else {
            static const QString bullets[] = {QStringLiteral("\u2022"), QStringLiteral("\u25E6"),
                                              QStringLiteral("\u25AA")};
            // Depth 1 takes the first bullet and depth 2 the second; depth 3 and deeper all take
            // the third.
            m_pendingMarker = bullets[std::min<size_t>(m_lists.size(), 3) - 1];
        }
        // Reset for every item, so a task state never carries over to a later plain item.
        m_pendingTask = TaskState::none;
        if (isType(item, "tasklist"))
            m_pendingTask = cmark_gfm_extensions_get_tasklist_item_checked(item) ? TaskState::done : TaskState::open;
    }

    MarkdownBlock& emit(BlockType type, QString text) {
        MarkdownBlock row;
        row.type = type;
        row.text = std::move(text);
        // Depths beyond kMaxDrawnDepth are drawn at that depth.
        row.listDepth = std::min(int(m_lists.size()), kMaxDrawnDepth);
        row.quoteDepth = std::min(m_quoteDepth, kMaxDrawnDepth);
        row.tight = !m_lists.empty() && m_lists.back().tight;
        // Taking and clearing the pending marker means only the first row of an item shows it.
        row.listMarker = std::exchange(m_pendingMarker, {});
        row.taskState = std::exchange(m_pendingTask, TaskState::none);
        m_result.rows.append(std::move(row));
        return m_result.rows.last();
    }

    QString codeRichText(const QString& code) const {
        // Line spacing is written with two decimals: 3.0 gives "3.00px" of extra distance between
        // lines.
        return QStringLiteral("<div style=\"white-space:pre-wrap; -qt-line-height-type:line-distance; line-height:")
               + QString::number(m_style.codeLineSpacing, 'f', 2) + QStringLiteral("px\">") + preformattedBody(code)
               + QStringLiteral("</div>");
    }

    static QString preformatted(const QString& text) {
        return QStringLiteral("<div style=\"white-space:pre-wrap\">") + preformattedBody(text) + QStringLiteral("</div>");
    }

    // Qt's HTML reader drops the line feed right after a block's opening tag and the one right
    // before its end, as browsers do for <pre>. cmark ends a code block's text with a line feed;
    // one more in front keeps blank first and last lines as written.
    static QString preformattedBody(QString text) {
        text.remove(QLatin1Char('\r'));
        // "a" and "a\n" both become "\na\n" before escaping, so one line feed is dropped at each
        // end and the text is left as written.
        if (!text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
        return QLatin1Char('\n') + escaped(text);
    }

    QString tableRichText(cmark_node* table) const {
        const int columns = cmark_gfm_extensions_get_table_columns(table);
        const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
        // One cell's padding and a collapsed one-pixel border; the border colour comes from the
        // style.
        QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"6\" border=\"1\" style=\"border-style:solid; "
                                      "border-collapse:collapse; border-color:")
                       + m_style.tableBorderColor + QStringLiteral("\">");
        for (cmark_node* row = cmark_node_first_child(table); row; row = cmark_node_next(row)) {
            const bool header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
            html += QStringLiteral("<tr>");
            int column = 0;
            for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++column) {
                QString align = QStringLiteral("left");
                // Alignment bytes 'c' and 'r' pick center and right; any other byte, a missing
                // array, or a cell past the column count stays left.
                if (alignments && column < columns) {
                    if (alignments[column] == 'c')
                        align = QStringLiteral("center");
                    else if (alignments[column] == 'r')
                        align = QStringLiteral("right");
                }
                // Cells of the header row become th, all others td.
                const QString tag = header ? QStringLiteral("th") : QStringLiteral("td");
                html += QLatin1Char('<') + tag + QStringLiteral(" align=\"") + align + QStringLiteral("\">")
                        + inlineRichText(cell, m_style) + QStringLiteral("</") + tag + QLatin1Char('>');
            }
            html += QStringLiteral("</tr>");
        }
        return html + QStringLiteral("</table>");
    }

    const Style& m_style;
    Result m_result;
    std::vector<ListContext> m_lists;
    int m_quoteDepth = 0;
    qsizetype m_listFirstRow = 0;
    QString m_pendingMarker;
    TaskState m_pendingTask = TaskState::none;
};

} // namespace

// A null document gives an empty Result: no rows and no top-level blocks.
Result build(cmark_node* document, const Style& style) {
    if (!document)
        return {};
    return Builder(style).run(document);
}

QString inlineRichText(cmark_node* container, const Style& style) {
    QString html;
    cmark_iter* iter = cmark_iter_new(container);
    cmark_event_type event;
    while ((event = cmark_iter_next(iter)) != CMARK_EVENT_DONE) {
        cmark_node* node = cmark_iter_get_node(iter);
        // The container itself is skipped, so a paragraph gives only its contents, with no
        // wrapping tag.
        if (node == container)
            continue;
        const bool entering = event == CMARK_EVENT_ENTER;
        switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE: // shown as written
            // Inline HTML is escaped like text, so tags in it show as written.
            html += escaped(literal(node));
            break;
        case CMARK_NODE_SOFTBREAK:
            // A soft break is a line end inside a paragraph, so it joins its lines with a space. A
            // hard break keeps the line end.
            html += QLatin1Char(' ');
            break;
        case CMARK_NODE_LINEBREAK:
            html += QStringLiteral("<br/>");
            break;
        case CMARK_NODE_CODE:
            // pre-wrap: a span's leading space, a span of spaces only and runs of spaces stay as written.
            html += QStringLiteral("<code style=\"white-space:pre-wrap; background-color:") + style.inlineCodeBackground
                    + QStringLiteral("\">") + escaped(literal(node)) + QStringLiteral("</code>");
            break;
        case CMARK_NODE_EMPH:
            html += entering ? QStringLiteral("<i>") : QStringLiteral("</i>");
            break;
        case CMARK_NODE_STRONG:
            html += entering ? QStringLiteral("<b>") : QStringLiteral("</b>");
            break;
        case CMARK_NODE_LINK:
        case CMARK_NODE_IMAGE: // no image is fetched: its description links to it
            // On enter and on exit, the same URL check decides, so an unsafe link adds neither
            // tag.
            if (entering)
                html += linkOpen(node, style);
            else if (linkIsDrawn(node))
                html += QStringLiteral("</a>");
            break;
        default:
            if (isType(node, "strikethrough"))
                html += entering ? QStringLiteral("<s>") : QStringLiteral("</s>");
            break;
        }
    }
    cmark_iter_free(iter);
    return html;
}

// A chunk is a run of lines with content; any line that is empty or whitespace only ends it.
QList<MarkdownBlock> plainRows(QStringView text) {
    QList<MarkdownBlock> rows;
    QString chunk;
    auto flush = [&] {
        // Line feeds at the end of a chunk are dropped, so each chunk's div ends on its last line
        // of text.
        while (chunk.endsWith(QLatin1Char('\n')))
            chunk.chop(1);
        if (chunk.isEmpty())
            return;
        MarkdownBlock row;
        row.text = QStringLiteral("<div style=\"white-space:pre-wrap\">") + chunk.toHtmlEscaped()
                   + QStringLiteral("</div>");
        rows.append(std::move(row));
        chunk.clear();
    };
    // "a\r\n\r\n  \nb\nc" gives two rows: "a", and "b\nc" shown as two lines.
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            flush();
            continue;
        }
        chunk += line;
        chunk += QLatin1Char('\n');
    }
    flush();
    return rows;
}

bool isSafeUrl(QStringView url) {
    // A link opens in the desktop's handler for its scheme; only the web and mail are safe to hand
    // over on one click (smb:, sftp:, file: and custom handlers reach far beyond a browser).
    const QStringView trimmed = url.trimmed();
    for (const char* scheme : {"http:", "https:", "mailto:"}) {
        if (trimmed.startsWith(QLatin1StringView(scheme), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace MarkdownBlockBuilder
