#include "RichTextAppend.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// Text the builder writes with white space kept as it is (code and raw HTML blocks, plain rows).
bool keepsWhiteSpace(QStringView html) {
    return html.startsWith(QLatin1StringView("<div style=\"white-space:pre-wrap"));
}

// After the last text of an inline row come only the closing tags of inline formats.
bool onlyClosesInlineFormats(QStringView rest) {
    while (!rest.isEmpty()) {
        bool matched = false;
        for (const char* tag : {"</b>", "</i>", "</s>", "</a>", "</code>"}) {
            const QLatin1StringView closing(tag);
            if (rest.startsWith(closing)) {
                rest = rest.sliced(closing.size());
                matched = true;
                break;
            }
        }
        if (!matched)
            return false;
    }
    return true;
}

// The escape at the start of `text`, its length set in `length` (nothing if not one the builder writes).
std::optional<QChar> escapeAt(QStringView text, qsizetype& length) {
    const std::pair<const char*, char16_t> escapes[] = {{"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}};
    for (const auto& [name, character] : escapes) {
        if (text.startsWith(QLatin1StringView(name))) {
            length = qsizetype(std::strlen(name));
            return QChar(character);
        }
    }
    return std::nullopt;
}

// A character typed into a document as the HTML reader would have read it: no
// character that Qt turns into a block or object boundary, no half of a surrogate pair.
bool isPlainCharacter(QChar c, bool keepsSpace) {
    const char16_t u = c.unicode();
    if (u == '\n' || u == '\t')
        return keepsSpace;
    if (u < 0x20 || (u >= 0x7f && u < 0xa0))
        return false;
    if (u == 0xfeff || u == 0xfffc || u == 0xfdd0 || u == 0xfdd1 || u == 0xfffe || u == 0xffff)
        return false;
    // Other spaces (no-break, line and paragraph separators) are folded or split by the reader.
    return u == ' ' || !c.isSpace();
}

// Whether every character of `text` is plain, whole surrogate pairs included.
bool isPlainText(QStringView text, bool keepsSpace) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isPlainCharacter(c, keepsSpace))
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> richTextAppendedAtEnd(QStringView previous, QStringView next) {
    const qsizetype added = next.size() - previous.size();
    if (added <= 0 || previous.isEmpty())
        return std::nullopt;
    qsizetype same = 0;
    while (same < previous.size() && previous[same] == next[same])
        ++same;
    QStringView rest = previous.sliced(same);
    if (next.sliced(same + added) != rest)
        return std::nullopt;
    if (same == 0)
        return std::nullopt;
    QString text = next.sliced(same, added).toString();
    const bool keepsSpace = keepsWhiteSpace(previous);
    // A new line at the end of a block of kept white space: the reader drops the line feed just
    // before `</div>`, so the text is the one before it followed by the new line.
    if (keepsSpace && rest == QLatin1StringView("</div>") && same > 1 && previous[same - 1] == QLatin1Char('\n')
        && text.endsWith(QLatin1Char('\n'))) {
        --same;
        text.chop(1);
        text.prepend(QLatin1Char('\n'));
        rest = previous.sliced(same);
    }
    if (keepsSpace) {
        // The line feed before `</div>` is dropped by the reader; without one, a line feed at the
        // end of the text would be dropped instead.
        const bool endsWithLineFeed = rest == QLatin1StringView("\n</div>");
        if (!endsWithLineFeed
            && (rest != QLatin1StringView("</div>") || text.endsWith(QLatin1Char('\n'))
                || previous[same - 1] == QLatin1Char('\n')))
            return std::nullopt;
    } else if (!onlyClosesInlineFormats(rest)) {
        return std::nullopt;
    }
    // The text before must end in characters of the same run: not a tag, nor the line feed the
    // reader drops after an opening tag, nor inside a tag or an entity.
    const QStringView before = previous.first(same);
    if (before.isEmpty() || before.endsWith(QLatin1Char('>')) || before.endsWith(QLatin1StringView(">\n")))
        return std::nullopt;
    if (before.lastIndexOf(QLatin1Char('<')) > before.lastIndexOf(QLatin1Char('>'))
        || before.lastIndexOf(QLatin1Char('&')) > before.lastIndexOf(QLatin1Char(';')))
        return std::nullopt;
    const QChar last = before.back();
    if (text.contains(QLatin1Char('<')) || text.contains(QLatin1Char('>')))
        return std::nullopt;
    // The escapes the builder writes stand for their characters.
    if (text.contains(QLatin1Char('&'))) {
        QString decoded;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != QLatin1Char('&')) {
                decoded += text[i];
                continue;
            }
            qsizetype length = 0;
            const std::optional<QChar> character = escapeAt(QStringView(text).sliced(i), length);
            if (!character)
                return std::nullopt;
            decoded += *character;
            i += length - 1;
        }
        text = decoded;
    }
    if (!isPlainText(text, keepsSpace))
        return std::nullopt;
    if (!keepsSpace) {
        // HTML folds runs of spaces and may drop one at the end of a block.
        if (last.isSpace() || text.contains(QLatin1StringView("  "))
            || text.endsWith(QLatin1Char(' ')))
            return std::nullopt;
    }
    return text;
}

namespace {

// The inline tags the builder writes: the name of an opening or closing tag ("" if another).
QStringView inlineTagName(QStringView tag) {
    QStringView name = tag.sliced(tag.startsWith(QLatin1StringView("</")) ? 2 : 1);
    name.chop(1);
    const qsizetype end = name.indexOf(QLatin1Char(' '));
    if (end >= 0)
        name = name.first(end);
    for (const char* known : {"b", "i", "s", "code", "a"}) {
        if (name == QLatin1StringView(known))
            return name;
    }
    return {};
}

// Inline rich text read as the reader would, from `from` to `to`, within `open` (the opening tags
// in force, updated): its characters in runs of one format. False for anything else, or a line
// break when `lineBreaks` is off.
bool readInline(QStringView html, qsizetype from, qsizetype to, QStringList& open, QList<RichTextTail::Run>* runs,
                QString& text, bool lineBreaks) {
    auto run = [&]() -> QString* {
        if (!runs)
            return &text;
        const QString tags = open.join(QString());
        if (runs->isEmpty() || runs->last().openTags != tags)
            runs->append({QString(), tags});
        return &runs->last().text;
    };
    for (qsizetype i = from; i < to;) {
        const QChar c = html[i];
        if (c == QLatin1Char('<')) {
            const qsizetype end = html.indexOf(QLatin1Char('>'), i);
            if (end < 0 || end >= to)
                return false;
            const QStringView tag = html.sliced(i, end + 1 - i);
            i = end + 1;
            if (tag == QLatin1StringView("<br/>")) {
                if (!lineBreaks)
                    return false;
                *run() += QChar(QChar::LineSeparator);
                continue;
            }
            const QStringView name = inlineTagName(tag);
            if (name.isEmpty())
                return false;
            if (tag.startsWith(QLatin1StringView("</"))) {
                if (open.isEmpty() || inlineTagName(open.last()) != name)
                    return false;
                open.removeLast();
            } else {
                open.append(tag.toString());
            }
        } else if (c == QLatin1Char('&')) {
            qsizetype length = 0;
            const std::optional<QChar> character = escapeAt(html.sliced(i, to - i), length);
            if (!character)
                return false;
            *run() += *character;
            i += length;
        } else {
            *run() += c;
            ++i;
        }
    }
    return true;
}

// The first cell of the first table of `document`, if it holds one.
std::optional<QTextTableCell> firstCell(const QTextDocument& document) {
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table->cellAt(0, 0);
    }
    return std::nullopt;
}

// The character format the HTML reader gives text within `openTags` (after the opening tags of a
// table and its cell, `context`, if any), read once per set of tags.
QTextCharFormat formatWithin(const QString& openTags, const QString& context = {}) {
    thread_local QHash<QString, QTextCharFormat> formats;
    const QString key = context + openTags;
    const auto found = formats.constFind(key);
    if (found != formats.cend())
        return *found;
    QTextDocument sample;
    sample.setHtml(key + QLatin1Char('x'));
    QTextCursor at(&sample);
    if (context.isEmpty()) {
        at.setPosition(1);
    } else if (const std::optional<QTextTableCell> cell = firstCell(sample)) {
        at = cell->firstCursorPosition();
        at.movePosition(QTextCursor::NextCharacter);
    }
    // Links give one set of tags each: keep the table small.
    if (formats.size() >= 256)
        formats.clear();
    return *formats.insert(key, at.charFormat());
}

// The HTML reader gives an empty cell's block the format of the cell after it, and the cell
// before it may be empty too: the cell and block formats of the end of a table are read from a
// sample of it, its rows with a stand-in character for each cell that holds text, once per sample.
const QTextDocument& tableSample(const QString& html) {
    thread_local QHash<QString, std::shared_ptr<QTextDocument>> samples;
    auto found = samples.find(html);
    if (found == samples.end()) {
        if (samples.size() >= 64)
            samples.clear();
        auto sample = std::make_shared<QTextDocument>();
        sample->setHtml(html);
        found = samples.insert(html, std::move(sample));
    }
    return **found;
}

// The last character of the runs typed after `before`, or nothing where the reader would fold
// white space in them (a run of spaces, a space after `before` when it is one) or type another kind.
std::optional<QChar> lastTyped(const QList<RichTextTail::Run>& runs, QChar before) {
    for (const RichTextTail::Run& run : runs) {
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            const QChar c = run.text[i];
            if (c.isHighSurrogate() && i + 1 < run.text.size() && run.text[i + 1].isLowSurrogate()) {
                before = run.text[++i];
                continue;
            }
            if (c.isSurrogate() || !isPlainCharacter(c, false) || (c == QLatin1Char(' ') && before.isSpace()))
                return std::nullopt;
            before = c;
        }
    }
    return before;
}

} // namespace

std::optional<RichTextTail> richTextTailReplaced(QStringView previous, QStringView next) {
    if (previous.isEmpty() || next.isEmpty() || keepsWhiteSpace(previous) || keepsWhiteSpace(next)
        || previous.startsWith(QLatin1StringView("<table")) || next.startsWith(QLatin1StringView("<table")))
        return std::nullopt;
    qsizetype same = 0;
    const qsizetype common = std::min(previous.size(), next.size());
    while (same < common && previous[same] == next[same])
        ++same;
    if (same == previous.size() && same == next.size())
        return std::nullopt;
    // Back to where both are between characters: not inside a tag, an escape or a surrogate pair.
    const QStringView shared = previous.first(same);
    qsizetype keep = same;
    if (shared.lastIndexOf(QLatin1Char('<')) > shared.lastIndexOf(QLatin1Char('>')))
        keep = shared.lastIndexOf(QLatin1Char('<'));
    if (const qsizetype amp = shared.first(keep).lastIndexOf(QLatin1Char('&'));
        amp >= 0 && amp > shared.first(keep).lastIndexOf(QLatin1Char(';')))
        keep = amp;
    if (keep > 0 && ((keep < next.size() && next[keep].isLowSurrogate())
                     || (keep < previous.size() && previous[keep].isLowSurrogate())))
        --keep;
    RichTextTail tail;
    QStringList open;
    if (!readInline(previous, 0, keep, open, nullptr, tail.kept, true) || tail.kept.isEmpty())
        return std::nullopt;
    QString unused;
    if (!readInline(next, keep, next.size(), open, &tail.runs, unused, false) || !open.isEmpty())
        return std::nullopt;
    // No white space the reader would fold, none last.
    const std::optional<QChar> last = lastTyped(tail.runs, tail.kept.back());
    if (!last || last->isSpace())
        return std::nullopt;
    return tail;
}

bool replaceTail(QTextDocument& document, const RichTextTail& tail) {
    if (document.blockCount() != 1 || !document.firstBlock().text().startsWith(tail.kept))
        return false;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.setPosition(int(tail.kept.size()));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    for (const RichTextTail::Run& run : tail.runs) {
        if (!run.text.isEmpty())
            cursor.insertText(run.text, formatWithin(run.openTags));
    }
    cursor.endEditBlock();
    return true;
}

namespace {

// A table as the builder writes it: its opening tag, and row by row each cell's opening tag and
// inline rich text.
struct TableHtml {
    struct Cell {
        QStringView opening;
        QStringView content;
    };
    QStringView opening;
    QList<QList<Cell>> rows;
};

std::optional<TableHtml> readTable(QStringView html) {
    if (!html.startsWith(QLatin1StringView("<table ")) || !html.endsWith(QLatin1StringView("</table>")))
        return std::nullopt;
    TableHtml table;
    qsizetype at = html.indexOf(QLatin1Char('>')) + 1;
    table.opening = html.first(at);
    const qsizetype end = html.size() - qsizetype(std::strlen("</table>"));
    const QLatin1StringView rowOpening("<tr>"), rowClosing("</tr>");
    while (at < end) {
        if (!html.sliced(at).startsWith(rowOpening))
            return std::nullopt;
        at += rowOpening.size();
        QList<TableHtml::Cell>& row = table.rows.emplace_back();
        while (!html.sliced(at).startsWith(rowClosing)) {
            const QStringView rest = html.sliced(at);
            const bool header = rest.startsWith(QLatin1StringView("<th "));
            if (!header && !rest.startsWith(QLatin1StringView("<td ")))
                return std::nullopt;
            const qsizetype opened = rest.indexOf(QLatin1Char('>')) + 1;
            const qsizetype closed = rest.indexOf(header ? QLatin1StringView("</th>") : QLatin1StringView("</td>"));
            if (opened <= 0 || closed < opened)
                return std::nullopt;
            row.append({rest.first(opened), rest.sliced(opened, closed - opened)});
            at += closed + qsizetype(std::strlen("</td>"));
        }
        at += rowClosing.size();
        if (row.isEmpty() || row.size() != table.rows.first().size())
            return std::nullopt;
    }
    if (at != end || table.rows.isEmpty())
        return std::nullopt;
    return table;
}

// Inline rich text (a cell's or an inline row's) as runs the reader would give, or nothing.
std::optional<QList<RichTextTail::Run>> cellRuns(QStringView content) {
    QList<RichTextTail::Run> runs;
    QStringList open;
    QString unused;
    if (!readInline(content, 0, content.size(), open, &runs, unused, false) || !open.isEmpty())
        return std::nullopt;
    // No white space the reader would fold, none first or last.
    const std::optional<QChar> last = lastTyped(runs, QLatin1Char(' '));
    if (!last || (!content.isEmpty() && last->isSpace()))
        return std::nullopt;
    return runs;
}

} // namespace

namespace {

// The block formats and the character format the HTML reader gives text within `opening`, a
// block of kept white space, read once per opening tag.
struct KeptSpaceFormats {
    QTextBlockFormat block;
    QTextCharFormat blockChar;
    QTextCharFormat text;
};

const KeptSpaceFormats& keptSpaceFormats(QStringView opening) {
    thread_local QHash<QString, KeptSpaceFormats> formats;
    const QString key = opening.toString();
    const auto found = formats.constFind(key);
    if (found != formats.cend())
        return *found;
    QTextDocument sample;
    sample.setHtml(key + QLatin1StringView("\nx\n</div>"));
    QTextCursor at(&sample);
    at.setPosition(1);
    if (formats.size() >= 16)
        formats.clear();
    return *formats.insert(key, {sample.firstBlock().blockFormat(), sample.firstBlock().charFormat(), at.charFormat()});
}

// The text of a block of kept white space as the reader gives it (its escapes read, the line feeds
// it drops dropped), with the length of its opening tag; nothing where typing it might not give
// the reader's document: no text, a character of another kind, a line feed first or last.
std::optional<QString> keptSpaceText(QStringView html, qsizetype& openingLength) {
    const QLatin1StringView closing("</div>");
    openingLength = html.indexOf(QLatin1Char('>')) + 1;
    if (openingLength <= 0 || !html.endsWith(closing))
        return std::nullopt;
    QStringView body = html.sliced(openingLength, html.size() - openingLength - closing.size());
    // The line feeds right after the opening tag and right before the closing one are dropped.
    if (body.startsWith(QLatin1Char('\n')))
        body = body.sliced(1);
    if (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    // No tag: the builder writes none within kept white space.
    if (body.isEmpty() || body.startsWith(QLatin1Char('\n')) || body.endsWith(QLatin1Char('\n'))
        || body.contains(QLatin1Char('<')) || body.contains(QLatin1Char('>')))
        return std::nullopt;
    QStringList open;
    QString text;
    if (!readInline(body, 0, body.size(), open, nullptr, text, false) || !isPlainText(text, true))
        return std::nullopt;
    return text;
}

} // namespace

bool typeInlineRichText(QTextDocument& document, QStringView html) {
    // The reader gives a line of inline text no block format of its own: the empty block must have none.
    const QTextBlock block = document.firstBlock();
    if (html.isEmpty() || !document.isEmpty() || document.blockCount() != 1
        || !document.rootFrame()->childFrames().isEmpty() || !block.blockFormat().properties().isEmpty()
        || !block.charFormat().properties().isEmpty())
        return false;
    if (keepsWhiteSpace(html)) {
        // Code and plain rows: each line a block in the formats the reader gives the first.
        qsizetype openingLength = 0;
        const std::optional<QString> text = keptSpaceText(html, openingLength);
        if (!text)
            return false;
        const KeptSpaceFormats& formats = keptSpaceFormats(html.first(openingLength));
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        cursor.setBlockFormat(formats.block);
        cursor.setBlockCharFormat(formats.blockChar);
        cursor.insertText(*text, formats.text);
        cursor.endEditBlock();
        return true;
    }
    const std::optional<QList<RichTextTail::Run>> runs = cellRuns(html);
    if (!runs || runs->isEmpty())
        return false;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const RichTextTail::Run& run : *runs)
        cursor.insertText(run.text, formatWithin(run.openTags));
    cursor.endEditBlock();
    return true;
}

std::optional<RichTextTableEdit> richTextTableGrown(QStringView previous, QStringView next) {
    const std::optional<TableHtml> before = readTable(previous);
    const std::optional<TableHtml> after = before ? readTable(next) : std::nullopt;
    if (!after || before->opening != after->opening || after->rows.size() < before->rows.size()
        || after->rows.first().size() != before->rows.first().size())
        return std::nullopt;
    RichTextTableEdit edit;
    edit.rows = int(before->rows.size());
    edit.columns = int(before->rows.first().size());
    edit.addedRows = int(after->rows.size()) - edit.rows;
    for (int row = 0; row < after->rows.size(); ++row) {
        for (int column = 0; column < edit.columns; ++column) {
            const TableHtml::Cell& cell = after->rows[row][column];
            if (row < edit.rows) {
                const TableHtml::Cell& was = before->rows[row][column];
                if (was.opening != cell.opening)
                    return std::nullopt;
                if (was.content == cell.content)
                    continue;
            }
            std::optional<QList<RichTextTail::Run>> runs = cellRuns(cell.content);
            if (!runs)
                return std::nullopt;
            edit.cells.append({row, column, after->opening + QLatin1StringView("<tr>") + cell.opening, std::move(*runs)});
        }
    }
    if (edit.cells.isEmpty())
        return std::nullopt;
    // The sample starts a row before the first cell typed into, or further up to a row that
    // starts with text, where no empty cell before it takes its format from what changed.
    int from = std::max(0, edit.cells.first().row - 1);
    while (from > 0 && after->rows[from].first().content.isEmpty())
        --from;
    edit.sampleFrom = from;
    edit.sample = after->opening.toString();
    for (int row = from; row < after->rows.size(); ++row) {
        edit.sample += QLatin1StringView("<tr>");
        for (const TableHtml::Cell& cell : std::as_const(after->rows[row])) {
            const bool header = cell.opening.startsWith(QLatin1StringView("<th"));
            edit.sample += cell.opening + (cell.content.isEmpty() ? QString() : QStringLiteral("x"))
                           + (header ? QLatin1StringView("</th>") : QLatin1StringView("</td>"));
        }
        edit.sample += QLatin1StringView("</tr>");
    }
    edit.sample += QLatin1StringView("</table>");
    return edit;
}

bool applyTableEdit(QTextDocument& document, const RichTextTableEdit& edit) {
    const QList<QTextFrame*> frames = document.rootFrame()->childFrames();
    auto* table = frames.size() == 1 ? qobject_cast<QTextTable*>(frames.first()) : nullptr;
    if (!table || table->rows() != edit.rows || table->columns() != edit.columns)
        return false;
    const std::optional<QTextTableCell> sampleStart = firstCell(tableSample(edit.sample));
    QTextTable* sample = sampleStart ? sampleStart->firstCursorPosition().currentTable() : nullptr;
    if (!sample || sample->rows() != edit.rows + edit.addedRows - edit.sampleFrom || sample->columns() != edit.columns)
        return false;
    QTextCursor whole(&document);
    whole.beginEditBlock();
    if (edit.addedRows > 0)
        table->appendRows(edit.addedRows);
    for (const RichTextTableEdit::Cell& edited : edit.cells) {
        const QTextTableCell cell = table->cellAt(edited.row, edited.column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        for (const RichTextTail::Run& run : edited.runs) {
            if (!run.text.isEmpty())
                cursor.insertText(run.text, formatWithin(run.openTags, edited.context));
        }
    }
    for (int row = edit.sampleFrom; row < table->rows(); ++row) {
        for (int column = 0; column < edit.columns; ++column) {
            const QTextTableCell read = sample->cellAt(row - edit.sampleFrom, column);
            QTextTableCell cell = table->cellAt(row, column);
            cell.setFormat(read.format());
            cell.firstCursorPosition().setBlockFormat(read.firstCursorPosition().blockFormat());
        }
    }
    whole.endEditBlock();
    return true;
}
