#include "RichTextAppend.h"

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
            const QStringView entity = QStringView(text).sliced(i);
            const std::pair<const char*, char16_t> escapes[] = {{"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'},
                                                                {"&quot;", u'"'}};
            bool known = false;
            for (const auto& [name, character] : escapes) {
                if (entity.startsWith(QLatin1StringView(name))) {
                    decoded += QChar(character);
                    i += qsizetype(std::strlen(name)) - 1;
                    known = true;
                    break;
                }
            }
            if (!known)
                return std::nullopt;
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
