#include "RichTextAppend.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cstring>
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
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isPlainCharacter(c, keepsSpace))
            return std::nullopt;
    }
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

// The character format the HTML reader gives text within `openTags`, read once per set of tags.
QTextCharFormat formatWithin(const QString& openTags) {
    thread_local QHash<QString, QTextCharFormat> formats;
    const auto found = formats.constFind(openTags);
    if (found != formats.cend())
        return *found;
    QTextDocument sample;
    sample.setHtml(openTags + QLatin1Char('x'));
    QTextCursor at(&sample);
    at.setPosition(1);
    // Links give one set of tags each: keep the table small.
    if (formats.size() >= 256)
        formats.clear();
    return *formats.insert(openTags, at.charFormat());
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
    // No white space the reader would fold: no run of spaces, none at the end, no other kind.
    QChar before = tail.kept.back();
    for (const RichTextTail::Run& run : std::as_const(tail.runs)) {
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
    if (before.isSpace())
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
