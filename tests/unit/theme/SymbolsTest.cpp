/*
 * Checks the symbol table against the font file the app adds. Every name the screens use must map
 * to a code point the font has, and the family must be drawn from the added file rather than
 * another installed copy. Unknown names must fall back to a glyph the font also has. When the
 * font's name list is installed, each stored code point must match the font's own name for it.
 */
#include "Symbols.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Every symbol name the screens draw.
const char* const usedSymbols[] = {
    "antenna.radiowaves.left.and.right", "arrow.2.circlepath", "arrow.clockwise.icloud",
    "arrow.left.and.right", "arrow.triangle.2.circlepath", "arrow.trianglehead.2.clockwise.rotate.90",
    "arrow.up", "arrow.up.circle.fill", "arrow.up.doc", "bolt.fill", "bolt.horizontal.icloud", "book",
    "brain", "briefcase", "bubble.circle.fill", "bubble.left.and.bubble.right.fill",
    "bubble.right.circle.fill", "calendar.badge.clock", "camera", "checklist", "checkmark", "checkmark.seal",
    "checkmark.shield", "chevron.down", "chevron.left", "chevron.left.slash.chevron.right", "chevron.right",
    "chevron.up", "circle.fill", "clock", "curlybraces", "doc.on.clipboard", "doc.on.doc", "doc.plaintext",
    "doc.text", "doc.text.below.ecg", "ear", "ellipsis.circle", "envelope", "exclamationmark.icloud",
    "face.smiling", "figure.strengthtraining.traditional", "film", "fork.knife", "gearshape", "gift",
    "globe", "graduationcap", "hand.thumbsup", "heart", "icloud", "icloud.and.arrow.down", "icloud.slash",
    "info.circle.fill", "keyboard.chevron.compact.down", "ladybug", "lightbulb", "link", "list.bullet",
    "list.bullet.below.rectangle", "list.bullet.rectangle", "lock.icloud", "lock.shield", "magnifyingglass",
    "magnifyingglass.circle.fill", "message", "music.note", "paintbrush", "paperplane.fill",
    "pencil.and.outline", "person", "person.crop.square", "play.fill", "plus", "questionmark.bubble",
    "questionmark.circle", "rectangle.3.group.bubble.left", "rectangle.stack.fill", "scribble",
    "speaker.slash", "speaker.wave.3", "speedometer", "square.and.arrow.down", "square.and.arrow.up",
    "square.and.pencil", "square.stack.3d.down.forward.fill", "star.circle", "stop.fill", "tag",
    "text.alignleft", "text.book.closed", "text.bubble", "text.document", "text.insert", "text.justify.left",
    "text.quote", "trash", "trash.fill", "tuningfork", "video.bubble", "wand.and.stars", "waveform", "xmark",
    "xmark.circle.fill", "xmark.icloud", "xmark.square",
};

// A name with no entry leaves codepoint empty and stops at that name. A name whose glyph equals
// the fallback would draw the placeholder on screen. Any pixel size works for supportsCharacter.
TEST(Symbols, EverySymbolTheScreensUseHasItsOwnGlyphInTheFont) {
    ASSERT_FALSE(Symbols::instance()->fontFamily().isEmpty()) << "symbol font not loaded";
    QRawFont font(Symbols::fontFilePath(), 24);
    ASSERT_TRUE(font.isValid()) << Symbols::fontFilePath().toStdString();
    for (const char* name : usedSymbols) {
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        const auto codepoint = Symbols::codepoint(symbol);
        ASSERT_TRUE(codepoint.has_value());
        EXPECT_TRUE(font.supportsCharacter(*codepoint));
        EXPECT_NE(Symbols::instance()->glyph(symbol), Symbols::fallbackGlyph());
    }
}

// The family is drawn from the file the app adds, not from another copy of the same family on the
// system: Debian's package also installs it as WOFF2, which FreeType unpacks whole (about 30 ms)
// the first time a symbol is drawn. The two give the same pictures but not the same tables.
TEST(Symbols, TheFamilyIsDrawnFromTheAddedFile) {
    // An empty family name means the file could not be registered.
    const QString family = Symbols::loadFont();
    ASSERT_FALSE(family.isEmpty()) << "symbol font not loaded";
    QFont font(family);
    font.setPixelSize(24);
    const QRawFont drawn = QRawFont::fromFont(font);
    const QRawFont added(Symbols::fontFilePath(), 24);
    ASSERT_TRUE(drawn.isValid());
    ASSERT_TRUE(added.isValid());
    EXPECT_EQ(drawn.familyName(), family);
    // Equal head, glyf and loca tables show that the font Qt picks for the family is the added
    // file, not the other copy.
    for (const char* table : {"head", "glyf", "loca"}) {
        SCOPED_TRACE(table);
        EXPECT_TRUE(drawn.fontTable(table) == added.fontTable(table));
    }
}

TEST(Symbols, UnknownNamesShowTheFallbackGlyph) {
    // Lookup is exact: a different case, a trailing space and the empty name all miss. Each miss
    // gives the fallback, which must itself be in the font so that a miss still draws something.
    for (const char* name : {"no.such.symbol", "", "Xmark", "xmark "}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Symbols::instance()->contains(QString::fromLatin1(name)));
        EXPECT_EQ(Symbols::instance()->glyph(QString::fromLatin1(name)), Symbols::fallbackGlyph());
    }
    const QString fallback = Symbols::fallbackGlyph();
    QRawFont font(Symbols::fontFilePath(), 24);
    ASSERT_TRUE(font.isValid());
    EXPECT_TRUE(font.supportsCharacter(fallback.at(0)));
}

// The table keeps each glyph's Material Icons name beside its code point; the font's own list of
// names proves the two agree, so a mistyped code point cannot draw the wrong picture.
TEST(Symbols, CodePointsAgreeWithTheFontsNames) {
    // The list comes from the system package; without it the test is skipped, not failed.
    QFile list(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    if (!list.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the font's name list is not installed";
    QHash<QString, char32_t> byName;
    // Matches entries like "abc": 12ab, and parses the digits as hex, giving abc mapped to 0x12AB.
    // It is static, so the pattern is compiled once.
    static const QRegularExpression entry(QStringLiteral("\"([a-z0-9_]+)\":\\s*([0-9a-f]+),"));
    for (auto it = entry.globalMatch(QString::fromUtf8(list.readAll())); it.hasNext();) {
        const auto match = it.next();
        byName.insert(match.captured(1), char32_t(match.captured(2).toUInt(nullptr, 16)));
    }
    // More than 1000 entries shows the file still has the format the pattern expects. With a
    // changed format, every symbol below would fail instead.
    ASSERT_GT(byName.size(), 1000);
    for (const QString& symbol : Symbols::names()) {
        SCOPED_TRACE(symbol.toStdString());
        // materialName gives the font's name for the symbol; that name must be listed, and its
        // code point must equal the table's.
        const QString material = Symbols::materialName(symbol);
        ASSERT_TRUE(byName.contains(material)) << material.toStdString();
        EXPECT_EQ(byName.value(material), *Symbols::codepoint(symbol));
    }
}

} // namespace
