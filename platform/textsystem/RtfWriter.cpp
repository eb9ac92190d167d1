#include "RtfWriter.h"

#include "StyledText.h"

#include <QColor>
#include <QList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace RtfWriter {
namespace {

// Qt's text formats measure margins in pixels at 96 per inch; RTF in twips (1/1440 inch).
int twipsFromPixels(qreal pixels) {
    // 1440 twips per inch / 96 pixels per inch = 15; a 40-pixel indent becomes 600 twips.
    return int(std::lround(pixels * 15.0));
}

// The text area of a US Letter page with one-inch margins, used to size table columns.
constexpr int kTextWidthTwips = 9360;

// An RTF font-table entry: the face and the family class that word processors fall back on.
struct FontEntry {
    QByteArray name;
    // Holds the control word with its backslash, e.g. "\fswiss", appended directly after \fN in
    // the table.
    QByteArray familyClass;
    bool operator==(const FontEntry&) const = default;
};

// The first family that is not a generic keyword becomes the face, and the class comes from a
// generic keyword or a well-known face; e.g. {"Arial", "sans-serif"} gives face Arial (first pass)
// and class \fswiss (second pass, then the loop stops).
FontEntry fontEntryFor(const QStringList& families) {
    QString face;
    QByteArray familyClass = "\\fnil";
    for (const QString& family : families) {
        const QString generic = family.trimmed().toLower();
        if (generic == u"sans-serif" || generic == u"sans serif" || generic == u"helvetica")
            familyClass = "\\fswiss";
        else if (generic == u"serif" || generic == u"times")
            familyClass = "\\froman";
        else if (generic == u"monospace" || generic == u"courier" || generic == u"courier new")
            familyClass = "\\fmodern";
        // "helvetica", "times" and the courier names set the class and may still be the face.
        if (face.isEmpty() && generic != u"sans-serif" && generic != u"serif" &&
            generic != u"monospace" && generic != u"sans serif")
            face = family.trimmed();
        if (familyClass != "\\fnil" && !face.isEmpty())
            break;
    }
    // Only generic names were given, so a face matching the class is chosen; an unknown class gets
    // Helvetica.
    if (face.isEmpty()) {
        if (familyClass == "\\fmodern")
            face = QStringLiteral("Courier New");
        else if (familyClass == "\\froman")
            face = QStringLiteral("Times New Roman");
        else
            face = QStringLiteral("Helvetica");
    }
    // Font names are ASCII in practice; anything else would need \uN, which older readers
    // mishandle inside the font table.
    QByteArray name;
    for (QChar c : face) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'\\' && c != u'{' && c != u'}' && c != u';')
            name += char(c.unicode());
    }
    return {name.isEmpty() ? QByteArrayLiteral("Helvetica") : name, familyClass};
}

// The size steps of Qt's HTML reader for <h1>..<h6> and <small>/<big>.
qreal scaledPointSize(qreal base, const QTextCharFormat& format) {
    // An explicit point size takes precedence over a relative size step.
    if (format.hasProperty(QTextFormat::FontPointSize))
        return format.fontPointSize();
    if (!format.hasProperty(QTextFormat::FontSizeAdjustment))
        return base;
    static constexpr qreal scale[] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
    // The adjustment runs from -2 to 4 and is shifted to an index 0..6, clamped; e.g. adjustment 3
    // gives step 5, so a 12 pt base becomes 24 pt.
    const int step = std::clamp(format.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6);
    return base * scale[step];
}

void appendEscaped(QByteArray& out, QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += "\\\\";
            continue;
        case u'{':
            out += "\\{";
            continue;
        case u'}':
            out += "\\}";
            continue;
        case u'\t':
            out += "\\tab ";
            continue;
        case 0x2028: // line separator: a <br> inside a paragraph
        case u'\n':
            out += "\\line ";
            continue;
        case 0x00A0:
            out += "\\~";
            continue;
        case 0xFFFC: // an embedded object
            continue;
        default:
            break;
        }
        if (u >= 0x20 && u < 0x7F)
            out += char(u);
        else if (u >= 0x80)
            // RTF reads the number as a signed 16-bit value; surrogate pairs stay two escapes. The
            // '?' fallback is written as \'3f: some readers take a literal one as the start of a
            // word to skip.
            out += "\\u" + QByteArray::number(int(int16_t(u))) + "\\'3f";
    }
}

// Builds the quoted argument of a HYPERLINK field instruction. If QUrl encodes nothing (an invalid
// URL), the UTF-8 text is percent-encoded with the URL's reserved characters kept.
QByteArray quotedFieldArgument(const QString& url) {
    QByteArray encoded = QUrl(url).toEncoded();
    if (encoded.isEmpty())
        encoded = url.toUtf8().toPercentEncoding("/:?#[]@!$&'()*+,;=%~");
    // A double quote would end the quoted argument early.
    encoded.replace('"', "%22");
    QByteArray out;
    // The result is ASCII, but backslashes and braces still need escaping.
    appendEscaped(out, QString::fromLatin1(encoded));
    return '"' + out + '"';
}

class Writer {
public:
    // A default font set in pixels has no point size (pointSizeF is not positive), so the base
    // falls back to 12 pt.
    explicit Writer(const QTextDocument& document)
        : m_document(document), m_basePointSize(document.defaultFont().pointSizeF() > 0
                                                    ? document.defaultFont().pointSizeF()
                                                    : 12.0) {
        // Registered first so that it takes index 0, the font named by \deff0 in the header; an
        // empty families() list falls back to family().
        fontIndex(fontEntryFor(document.defaultFont().families().isEmpty()
                                   ? QStringList{document.defaultFont().family()}
                                   : document.defaultFont().families()));
    }

    // The body is written first because writing it fills the font and colour tables the header
    // lists.
    QByteArray write() {
        writeFrame(m_document.rootFrame(), false);
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (qsizetype i = 0; i < m_fonts.size(); ++i)
            out += "{\\f" + QByteArray::number(i) + m_fonts[i].familyClass + "\\fcharset0 " +
                   m_fonts[i].name + ";}";
        // The table opens with an empty entry (the lone ';'), which is why colorIndex adds one.
        out += "}\n{\\colortbl;";
        for (const QColor& color : m_colors)
            out += "\\red" + QByteArray::number(color.red()) + "\\green" +
                   QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) + ';';
        // 12240 x 15840 twips is 8.5 x 11 inches; with 1440-twip margins the text width is 12240 -
        // 2880 = 9360, matching kTextWidthTwips.
        out += "}\n\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
        out += m_body;
        out += "}\n";
        return out;
    }

private:
    // Fonts are deduplicated by face and class; the index is the entry's position in the font
    // table.
    int fontIndex(const FontEntry& entry) {
        qsizetype index = m_fonts.indexOf(entry);
        if (index < 0) {
            m_fonts.append(entry);
            index = m_fonts.size() - 1;
        }
        return int(index);
    }

    // Compared in RGB spec, since the table stores only red, green and blue.
    int colorIndex(const QColor& color) {
        const QColor rgb = color.toRgb();
        qsizetype index = m_colors.indexOf(rgb);
        if (index < 0) {
            m_colors.append(rgb);
            index = m_colors.size() - 1;
        }
        return int(index) + 1; // index 0 is the reader's automatic colour
    }

    // Top-level tables are written as RTF tables; other child frames are walked recursively so
    // that their blocks become plain paragraphs.
    void writeFrame(QTextFrame* frame, bool inCell) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child); table && !inCell)
                    writeTable(table);
                else
                    writeFrame(child, inCell);
            } else if (it.currentBlock().isValid()) {
                writeBlock(it.currentBlock(), inCell);
                // Every block, the last included, is closed with \par.
                m_body += "\\par\n";
            }
        }
    }

    // All columns get an equal share of the text width; e.g. 3 columns give 3120 twips each,
    // written as the cumulative right edges \cellx3120, \cellx6240 and \cellx9360.
    void writeTable(QTextTable* table) {
        const int columns = std::max(1, table->columns());
        const int width = kTextWidthTwips / columns;
        for (int row = 0; row < table->rows(); ++row) {
            m_body += "\\trowd\\trgaph108\\trleft0";
            for (int column = 1; column <= columns; ++column)
                m_body += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                          "\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                          QByteArray::number(width * column);
            m_body += '\n';
            for (int column = 0; column < columns; ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                bool first = true;
                // cellAt returns a spanning cell for every position it covers; its content is
                // written only at its own row and column, and the other positions become empty
                // cells.
                if (cell.isValid() && cell.row() == row && cell.column() == column) {
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        const QTextBlock block = it.currentBlock();
                        if (!block.isValid())
                            continue; // a frame nested in a cell is not carried
                        // Blocks within one cell are separated by \par; the last is closed by
                        // \cell.
                        if (!first)
                            m_body += "\\par\n";
                        writeBlock(block, true);
                        first = false;
                    }
                }
                // An empty cell still needs a paragraph marked \intbl, or the reader would not
                // place it in the table.
                if (first)
                    m_body += "\\pard\\intbl\\plain";
                m_body += "\\cell\n";
            }
            m_body += "\\row\n";
        }
        // Resets paragraph properties so that the next paragraph is not taken as part of the
        // table.
        m_body += "\\pard\n";
    }

    // \pard\plain resets paragraph and character properties, so nothing carries over from the
    // previous paragraph.
    void writeBlock(const QTextBlock& block, bool inCell) {
        const QTextBlockFormat format = block.blockFormat();
        m_body += "\\pard\\plain";
        if (inCell)
            m_body += "\\intbl";
        // Word processors take a paragraph as left to right unless told; Arabic or Hebrew would
        // then start at the left margin with its punctuation on the wrong side.
        m_rightToLeft = StyledText::paragraphDirection(block) == Qt::RightToLeft;
        if (m_rightToLeft)
            m_body += "\\rtlpar";

        // Each indent level is 40 pixels; e.g. indent 1 with no margin gives 40 px = 600 twips.
        int leftIndent = twipsFromPixels(format.leftMargin() + format.indent() * 40.0);
        int firstLine = twipsFromPixels(format.textIndent());
        QByteArray marker;
        // Each list level indents 360 twips (a quarter inch) and the first line hangs back by 360
        // so the marker sits in the gap; e.g. list indent 1 on a plain block gives \li360\fi-360.
        if (QTextList* list = block.textList()) {
            leftIndent += 360 * list->format().indent();
            firstLine = -360;
            marker = listMarker(list, block);
        }
        if (leftIndent)
            m_body += "\\li" + QByteArray::number(leftIndent);
        if (firstLine)
            m_body += "\\fi" + QByteArray::number(firstLine);
        // The tab stop at the left indent lines the item's text up with its following lines after
        // the marker's \tab.
        if (!marker.isEmpty())
            m_body += "\\tx" + QByteArray::number(leftIndent);
        if (const int right = twipsFromPixels(format.rightMargin()))
            m_body += "\\ri" + QByteArray::number(right);
        if (const int before = twipsFromPixels(format.topMargin()))
            m_body += "\\sb" + QByteArray::number(before);
        if (const int after = twipsFromPixels(format.bottomMargin()))
            m_body += "\\sa" + QByteArray::number(after);
        const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
        if (alignment & Qt::AlignHCenter)
            m_body += "\\qc";
        else if (alignment & Qt::AlignRight)
            m_body += "\\qr";
        else if (alignment & Qt::AlignJustify)
            m_body += "\\qj";
        // RTF outline levels count from 0, so an h1 becomes \outlinelevel0.
        if (format.headingLevel() > 0)
            m_body += "\\outlinelevel" + QByteArray::number(format.headingLevel() - 1);
        // A horizontal rule is carried as a bottom border of the paragraph.
        if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            m_body += "\\brdrb\\brdrs\\brdrw10\\brsp20";
        // The space ends the last control word so the text that follows is not read as part of it.
        m_body += ' ';

        // The marker gets a group of its own so its formatting does not carry into the item's
        // text.
        if (!marker.isEmpty()) {
            // The marker takes the look of the item's first run of text.
            const auto first = block.begin();
            const QTextCharFormat markerFormat =
                first.atEnd() ? block.charFormat() : first.fragment().charFormat();
            m_body += "{" + characterControls(markerFormat, m_rightToLeft) + ' ';
            m_body += marker + "\\tab}";
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            writeFragment(it.fragment());
    }

    // Disc, circle and square lists get fixed bullet characters; any other style uses Qt's item
    // text, e.g. "1." or "iv.".
    QByteArray listMarker(QTextList* list, const QTextBlock& block) {
        QByteArray marker;
        switch (list->format().style()) {
        case QTextListFormat::ListDisc:
            appendEscaped(marker, u"\u2022");
            break;
        case QTextListFormat::ListCircle:
            appendEscaped(marker, u"\u25E6");
            break;
        case QTextListFormat::ListSquare:
            appendEscaped(marker, u"\u25AA");
            break;
        default:
            appendEscaped(marker, list->itemText(block));
            break;
        }
        return marker;
    }

    // `rightToLeft` marks the run as right-to-left text, whose look readers take from the
    // associated-font controls (\\af, \\afs, \\ab, \\ai).
    QByteArray characterControls(const QTextCharFormat& format, bool rightToLeft) {
        // Families come from the format's family list, else its single family property, else the
        // document's default font.
        QStringList families = format.fontFamilies().toStringList();
        if (families.isEmpty() && format.hasProperty(QTextFormat::FontFamily))
            families = QStringList{format.stringProperty(QTextFormat::FontFamily)};
        if (families.isEmpty()) {
            families = m_document.defaultFont().families();
            if (families.isEmpty())
                families = QStringList{m_document.defaultFont().family()};
        }
        // A fixed-pitch run gets the monospace class, so fontEntryFor gives \fmodern, or Courier
        // New when no other face is named.
        if (format.fontFixedPitch() && !families.contains(QStringLiteral("monospace")))
            families.append(QStringLiteral("monospace"));

        const QByteArray font = QByteArray::number(fontIndex(fontEntryFor(families)));
        // \fs is in half-points: 12 pt gives 24, 10.5 pt gives 21.
        const QByteArray size = QByteArray::number(std::lround(scaledPointSize(m_basePointSize, format) * 2));
        const bool bold = format.fontWeight() >= QFont::DemiBold;
        QByteArray controls;
        // The right-to-left controls precede the ordinary ones, each run carrying both.
        if (rightToLeft) {
            controls += "\\rtlch\\af" + font + "\\afs" + size;
            if (bold)
                controls += "\\ab";
            if (format.fontItalic())
                controls += "\\ai";
        }
        controls += "\\f" + font + "\\fs" + size;
        if (bold)
            controls += "\\b";
        if (format.fontItalic())
            controls += "\\i";
        if (format.fontUnderline())
            controls += "\\ul";
        if (format.fontStrikeOut())
            controls += "\\strike";
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            controls += "\\super";
        else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            controls += "\\sub";
        // Only an explicitly set foreground is written; any other run keeps the reader's automatic
        // colour.
        if (format.hasProperty(QTextFormat::ForegroundBrush)) {
            const QBrush brush = format.foreground();
            if (brush.style() != Qt::NoBrush)
                controls += "\\cf" + QByteArray::number(colorIndex(brush.color()));
        }
        return controls;
    }

    void writeFragment(const QTextFragment& fragment) {
        const QTextCharFormat format = fragment.charFormat();
        // Images are not carried.
        if (format.isImageFormat())
            return;
        QByteArray text;
        appendEscaped(text, fragment.text());
        // A fragment made only of dropped characters, such as an object replacement, writes
        // nothing.
        if (text.isEmpty())
            return;
        const std::optional<Qt::LayoutDirection> direction = StyledText::strongDirection(fragment.text());
        // A run without strongly directional characters, e.g. only digits, takes the paragraph's
        // direction.
        const bool rightToLeft = direction ? *direction == Qt::RightToLeft : m_rightToLeft;
        const QByteArray styled = "{" + characterControls(format, rightToLeft) + ' ' + text + '}';
        const QString href = format.isAnchor() ? format.anchorHref() : QString();
        if (href.isEmpty()) {
            m_body += styled;
            return;
        }
        // The instruction without a group of its own: some readers then show the result text.
        m_body += "{\\field{\\*\\fldinst HYPERLINK " + quotedFieldArgument(href) + " }{\\fldrslt" + styled +
                  "}}";
    }

    const QTextDocument& m_document;
    const qreal m_basePointSize;
    QList<FontEntry> m_fonts;
    QList<QColor> m_colors;
    QByteArray m_body;
    bool m_rightToLeft = false; // the paragraph being written
};

} // namespace

// A new Writer per call, so font and colour tables start empty for each document.
QByteArray write(const QTextDocument& document) {
    return Writer(document).write();
}

} // namespace RtfWriter
