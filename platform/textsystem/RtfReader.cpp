#include "RtfReader.h"

#include "CodePages.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <limits>

namespace RtfReader {
namespace {

// Destinations whose contents are never shown as text. Any {\* ...} group is skipped as well.
const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> names = {
        "colortbl", "stylesheet", "info", "pict", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "objdata", "fldinst", "nonshppict",
        "shpinst", "pgdsctbl", "filetbl", "userprops", "docvar", "template", "mmathPr", "bkmkstart",
        "bkmkend", "annotation", "atnid", "atnauthor", "private", "fchars", "lchars", "expandedcolortbl",
        "listpicture", "panose", "falt", "keywords", "comment", "title", "subject", "author",
        "operator", "company", "doccomm",
        // Hidden entries (table of contents, index) and the flat copy of nested tables kept for
        // readers that cannot nest them: the nested cells are read instead.
        "tc", "tcn", "xe", "txe", "nonesttables",
    };
    return names;
}

char16_t specialCharacter(const QByteArray& word) {
    static const QHash<QByteArray, char16_t> table = {
        {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
        {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
        {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
        {"zwbo", 0x200B},      {"ltrmark", 0x200E},   {"rtlmark", 0x200F},
    };
    return table.value(word, 0);
}

struct Group {
    int unicodeSkip = 1; // \ucN: fallback characters after each \uN
    bool skipped = false;
    bool parentSkipped = false;
    bool hidden = false;    // \v
    bool fontTable = false; // inside \fonttbl: text names fonts
    bool upr = false;       // \upr: the first subgroup is the ANSI copy of the \ud that follows
    int font = -1;          // \fN; -1 is the default font
};

// A font-table entry: what decides how the bytes of text in that font are read.
struct Font {
    int charset = -1; // \fcharsetN
    int codePage = 0; // \cpgN
    QByteArray name;
};

// How the bytes of the current text are read: a code page, or the Symbol font's own table.
struct Encoding {
    int codePage = 1252;
    bool symbol = false;
    bool operator==(const Encoding&) const = default;
};

bool isSymbolFont(const Font& font) {
    const QByteArray name = font.name.trimmed().toLower();
    if (name.startsWith("symbol"))
        return true;
    // Other fonts of the symbol character set (Wingdings and the like) have tables of their own;
    // theirs are not read as Symbol.
    return font.charset == 2 && !name.startsWith("wingdings") && !name.startsWith("webdings")
           && !name.contains("dingbats") && !name.startsWith("marlett");
}

constexpr int kMaxDepth = 4096;

class Parser {
public:
    explicit Parser(const QByteArray& in) : m_in(in) {}

    Result run() {
        qsizetype start = 0;
        while (start < m_in.size() && isSpace(m_in.at(start)))
            ++start;
        if (!m_in.mid(start, 5).startsWith("{\\rtf"))
            return fail(QStringLiteral("The file is not an RTF document."));
        m_pos = start;
        while (m_pos < m_in.size()) {
            const char c = m_in.at(m_pos);
            if (c == '{') {
                ++m_pos;
                flushBytes();
                if (m_groups.size() >= kMaxDepth)
                    return fail(QStringLiteral("The RTF document nests its groups too deeply."));
                Group group = m_groups.isEmpty() ? Group{} : m_groups.last();
                group.parentSkipped = group.skipped;
                if (group.upr) // the ANSI copy, unless this group turns out to be the \ud
                    group.skipped = true;
                group.upr = false;
                m_groups.append(group);
                m_pendingSkip = 0;
            } else if (c == '}') {
                ++m_pos;
                flushBytes();
                m_groups.removeLast();
                m_pendingSkip = 0;
                if (m_groups.isEmpty())
                    return Result{m_out, {}}; // the document group is closed; trailing bytes are ignored
            } else if (c == '\\') {
                if (!controlSequence())
                    return fail(m_error);
            } else {
                ++m_pos;
                if (c != '\r' && c != '\n' && c != '\0')
                    byte(static_cast<unsigned char>(c));
            }
        }
        return fail(QStringLiteral("The RTF document is cut off before its last group is closed."));
    }

private:
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c) {
        if (isDigit(c))
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    static Result fail(const QString& why) { return Result{std::nullopt, why}; }

    bool skipping() const { return m_groups.last().skipped; }

    // One fallback character of a \uN is dropped for each character, \'hh or control word read.
    bool consumedByFallback() {
        if (m_pendingSkip <= 0)
            return false;
        --m_pendingSkip;
        return true;
    }

    bool hidden() const { return m_groups.last().skipped || m_groups.last().hidden || m_groups.last().fontTable; }

    void text(QStringView s) {
        if (consumedByFallback() || hidden())
            return;
        flushBytes();
        m_out += s;
    }
    void text(char16_t c) { text(QStringView(&c, 1)); }

    void byte(unsigned char b) {
        if (consumedByFallback())
            return;
        const Group& group = m_groups.last();
        if (group.fontTable && !group.skipped) {
            if (b == ';')
                m_tableFont = -1; // the name is complete
            else if (m_tableFont >= 0)
                m_fonts[m_tableFont].name.append(char(b));
            m_encodingKnown = false;
            return;
        }
        if (hidden())
            return;
        const Encoding encoding = currentEncoding();
        if (encoding.symbol) {
            flushBytes();
            m_out += QChar(CodePages::symbolToUnicode(b));
            return;
        }
        // Bytes are gathered and read as one run: the two bytes of a double-byte character may
        // arrive as \'hh and a literal character.
        if (!m_bytes.isEmpty() && encoding != m_bytesEncoding)
            flushBytes();
        m_bytesEncoding = encoding;
        m_bytes.append(char(b));
        m_bytesHigh = m_bytesHigh || b >= 0x80;
    }

    void flushBytes() {
        if (m_bytes.isEmpty())
            return;
        if (m_bytesHigh)
            m_out += CodePages::decode(m_bytesEncoding.codePage, m_bytes);
        else
            m_out += QLatin1StringView(m_bytes);
        m_bytes.clear();
        m_bytesHigh = false;
    }

    Encoding currentEncoding() {
        const int number = m_groups.last().font >= 0 ? m_groups.last().font : m_defaultFont;
        if (number != m_encodingFont || !m_encodingKnown) {
            m_encoding = encodingOf(number);
            m_encodingFont = number;
            m_encodingKnown = true;
        }
        return m_encoding;
    }

    Encoding encodingOf(int number) const {
        const auto font = m_fonts.constFind(number);
        if (font == m_fonts.cend())
            return {m_codePage, false};
        if (font->codePage > 0)
            return {font->codePage, false};
        if (isSymbolFont(*font))
            return {0, true};
        // ANSI (0) and default (1) fonts follow the document's code page.
        const int fromCharset = CodePages::codePageForCharset(font->charset);
        return {fromCharset > 0 ? fromCharset : m_codePage, false};
    }

    bool truncated() {
        m_error = QStringLiteral("The RTF document is cut off inside a control word.");
        return false;
    }

    bool controlSequence() {
        ++m_pos; // the backslash
        if (m_pos >= m_in.size())
            return truncated();
        const char c = m_in.at(m_pos);
        if (isLetter(c))
            return controlWord();
        if (c == '\'') {
            if (m_pos + 2 >= m_in.size())
                return truncated();
            const int hi = hexValue(m_in.at(m_pos + 1));
            const int lo = hexValue(m_in.at(m_pos + 2));
            if (hi < 0 || lo < 0) {
                m_error = QStringLiteral("The RTF document has a malformed \\' escape.");
                return false;
            }
            m_pos += 3;
            byte(static_cast<unsigned char>(hi * 16 + lo));
            return true;
        }
        ++m_pos;
        switch (c) {
        case '\\':
        case '{':
        case '}':
            byte(static_cast<unsigned char>(c)); // may be the trail byte of a double-byte character
            break;
        case '~':
            text(char16_t(0x00A0));
            break;
        case '_':
            text(char16_t(0x2011));
            break;
        case '\r':
        case '\n':
            text(u'\n');
            break;
        case '*':
            m_groups.last().skipped = true;
            break;
        default: // \- optional hyphen, \| \: and unknown symbols show nothing
            consumedByFallback();
            break;
        }
        return true;
    }

    bool controlWord() {
        const qsizetype start = m_pos;
        while (m_pos < m_in.size() && isLetter(m_in.at(m_pos)))
            ++m_pos;
        const QByteArray word = m_in.mid(start, m_pos - start);
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (m_pos + 1 < m_in.size() && m_in.at(m_pos) == '-' && isDigit(m_in.at(m_pos + 1))) {
            negative = true;
            ++m_pos;
        }
        while (m_pos < m_in.size() && isDigit(m_in.at(m_pos))) {
            hasParam = true;
            if (param < std::numeric_limits<int>::max())
                param = param * 10 + (m_in.at(m_pos) - '0');
            ++m_pos;
        }
        if (m_pos >= m_in.size())
            return truncated();
        if (m_in.at(m_pos) == ' ')
            ++m_pos; // the delimiter belongs to the control word
        param = std::min<qint64>(param, std::numeric_limits<int>::max());
        const int value = int(negative ? -param : param);

        if (word == "bin") {
            // Raw binary data follows; its bytes may look like braces, so they are stepped over.
            if (hasParam && value > 0) {
                if (m_in.size() - m_pos < value) {
                    m_error = QStringLiteral("The RTF document is cut off inside binary data.");
                    return false;
                }
                m_pos += value;
            }
            return true;
        }
        if (consumedByFallback())
            return true;
        Group& group = m_groups.last();
        if (group.fontTable || word == "ansicpg" || word == "ansi" || word == "mac" || word == "pc" || word == "pca")
            m_encodingKnown = false;
        if (skippedDestinations().contains(word)) {
            group.skipped = true;
            return true;
        }
        if (word == "fonttbl") {
            group.fontTable = true;
        } else if (word == "ud" || word == "nesttableprops") {
            // Read even when marked {\* ...}: the Unicode text of \upr, the cells of a nested table.
            group.skipped = group.parentSkipped;
        } else if (word == "upr") {
            group.upr = true;
        } else if (word == "f" && hasParam) {
            if (group.fontTable)
                m_tableFont = value;
            else
                group.font = value;
        } else if (word == "fcharset" && hasParam) {
            if (group.fontTable && m_tableFont >= 0)
                m_fonts[m_tableFont].charset = value;
        } else if (word == "cpg" && hasParam) {
            if (group.fontTable && m_tableFont >= 0 && CodePages::converterName(value))
                m_fonts[m_tableFont].codePage = value;
        } else if (word == "deff" && hasParam) {
            m_defaultFont = value;
        } else if (word == "plain") {
            group.font = -1;
            group.hidden = false;
        } else if (word == "v") {
            group.hidden = !hasParam || value != 0;
        } else if (word == "ansicpg" && hasParam) {
            m_codePage = value;
        } else if (word == "ansi") {
            m_codePage = 1252;
        } else if (word == "mac") {
            m_codePage = 10000;
        } else if (word == "pc") {
            m_codePage = 437;
        } else if (word == "pca") {
            m_codePage = 850;
        } else if (word == "uc" && hasParam) {
            group.unicodeSkip = std::max(0, value);
        } else if (word == "u" && hasParam) {
            if (hidden())
                return true;
            flushBytes();
            const bool inRange = value >= -32768 && value <= 65535;
            char16_t unit = inRange ? char16_t(value < 0 ? value + 65536 : value) : char16_t(QChar::ReplacementCharacter);
            // Symbol characters are written in the private range U+F020..U+F0FF.
            if (unit >= 0xF020 && unit <= 0xF0FF && currentEncoding().symbol)
                unit = CodePages::symbolToUnicode(static_cast<unsigned char>(unit - 0xF000));
            m_out += QChar(unit);
            m_pendingSkip = group.unicodeSkip;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row"
                   || word == "nestrow") {
            text(u'\n');
        } else if (word == "tab" || word == "cell" || word == "nestcell") {
            text(u'\t');
        } else if (const char16_t special = specialCharacter(word)) {
            text(special);
        }
        return true;
    }

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    QString m_out;
    QByteArray m_bytes; // text bytes not yet decoded, all in m_bytesEncoding
    Encoding m_bytesEncoding;
    bool m_bytesHigh = false;
    int m_codePage = 1252; // the document's: \ansicpgN, \mac, \pc
    QHash<int, Font> m_fonts;
    int m_defaultFont = -1;
    int m_tableFont = -1; // the font-table entry being read
    // The encoding of m_encodingFont, kept while neither the font table nor the code page changes.
    Encoding m_encoding;
    int m_encodingFont = -1;
    bool m_encodingKnown = false;
    QList<Group> m_groups;
    int m_pendingSkip = 0;
    QString m_error;
};

} // namespace

Result plainText(const QByteArray& rtf) {
    return Parser(rtf).run();
}

} // namespace RtfReader
