#include "RtfReader.h"

#include "Windows1252.h"

#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <limits>

namespace RtfReader {
namespace {

enum class CodePage { Windows1252, Latin1, Utf8, Unsupported };

CodePage codePageFor(int number) {
    switch (number) {
    case 1252:
        return CodePage::Windows1252;
    case 819:
    case 28591:
        return CodePage::Latin1;
    case 65001:
        return CodePage::Utf8;
    default:
        return CodePage::Unsupported;
    }
}

// Destinations whose contents are never shown as text. Any {\* ...} group is skipped as well.
const QSet<QByteArray>& skippedDestinations() {
    static const QSet<QByteArray> names = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "headerl", "headerr",
        "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "listtable",
        "listoverridetable", "revtbl", "rsidtbl", "generator", "xmlnstbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "objdata", "fldinst", "nonshppict",
        "shpinst", "pgdsctbl", "filetbl", "userprops", "docvar", "template", "mmathPr", "bkmkstart",
        "bkmkend", "annotation", "atnid", "atnauthor", "private", "fchars", "lchars", "expandedcolortbl",
        "listpicture", "panose", "falt", "keywords", "comment", "title", "subject", "author",
        "operator", "company", "doccomm",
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
};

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
                m_groups.append(m_groups.isEmpty() ? Group{} : m_groups.last());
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

    void text(QStringView s) {
        if (consumedByFallback() || skipping())
            return;
        flushBytes();
        m_out += s;
    }
    void text(char16_t c) { text(QStringView(&c, 1)); }

    void byte(unsigned char b) {
        if (consumedByFallback() || skipping())
            return;
        if (b < 0x80) {
            flushBytes();
            m_out += QChar(char16_t(b));
            return;
        }
        switch (m_codePage) {
        case CodePage::Windows1252:
            m_out += QChar(Windows1252::toUnicode(b));
            break;
        case CodePage::Latin1:
            m_out += QChar(char16_t(b));
            break;
        case CodePage::Utf8:
            m_bytes.append(char(b));
            break;
        case CodePage::Unsupported:
            m_out += QChar(QChar::ReplacementCharacter);
            break;
        }
    }

    void flushBytes() {
        if (m_bytes.isEmpty())
            return;
        QStringDecoder utf8(QStringDecoder::Utf8);
        m_out += utf8.decode(m_bytes);
        m_bytes.clear();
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
            text(char16_t(c));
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
        if (skippedDestinations().contains(word)) {
            m_groups.last().skipped = true;
            return true;
        }
        if (word == "ansicpg" && hasParam) {
            m_codePage = codePageFor(value);
        } else if (word == "ansi") {
            m_codePage = CodePage::Windows1252;
        } else if (word == "mac" || word == "pc" || word == "pca") {
            m_codePage = CodePage::Unsupported;
        } else if (word == "uc" && hasParam) {
            m_groups.last().unicodeSkip = std::max(0, value);
        } else if (word == "u" && hasParam) {
            if (skipping())
                return true;
            flushBytes();
            const bool inRange = value >= -32768 && value <= 65535;
            m_out += QChar(inRange ? char16_t(value < 0 ? value + 65536 : value) : char16_t(QChar::ReplacementCharacter));
            m_pendingSkip = m_groups.last().unicodeSkip;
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
    QByteArray m_bytes; // pending multi-byte sequence of a UTF-8 document
    CodePage m_codePage = CodePage::Windows1252;
    QList<Group> m_groups;
    int m_pendingSkip = 0;
    QString m_error;
};

} // namespace

Result plainText(const QByteArray& rtf) {
    return Parser(rtf).run();
}

} // namespace RtfReader
