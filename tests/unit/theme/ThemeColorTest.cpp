/*
 * Checks the theme-colour enumeration against a fixed table and the exact-match parsing of its raw
 * values. It also checks storage under "bubbleColor", the light and dark values of the dynamic
 * colours, how AppearanceMonitor follows the palette unless forced, and the sizes and weights of
 * the text styles. The appearance test changes the process-wide palette and forced appearance and
 * puts both back at its end.
 */
#include "Colors.h"
#include "Fonts.h"
#include "TempDir.h"
#include "ThemeColor.h"
#include "UserDefaults.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Row order must be the order of allCases, so an added or reordered case fails the size or per-row
// check. Each raw value doubles as the id and must parse back to its case. standard uses accent
// blue under the label "Default". system is the one row whose colour and background differ: label
// on the system background.
TEST(ThemeColor, CasesRawValuesLabelsAndColoursFollowTheTable) {
    struct Row {
        ThemeColor value;
        const char* raw;
        const char* label;
        const DynamicColor& color;
        const DynamicColor& background;
    };
    const Row table[] = {
        {ThemeColor::standard, "standard", "Default", Colors::accentBlue(), Colors::accentBlue()},
        {ThemeColor::system, "system", "System", Colors::label(), Colors::systemBackground()},
        {ThemeColor::brown, "brown", "Brown", Colors::brown(), Colors::brown()},
        {ThemeColor::cyan, "cyan", "Cyan", Colors::cyan(), Colors::cyan()},
        {ThemeColor::gray, "gray", "Gray", Colors::gray(), Colors::gray()},
        {ThemeColor::green, "green", "Green", Colors::green(), Colors::green()},
        {ThemeColor::indigo, "indigo", "Indigo", Colors::indigo(), Colors::indigo()},
        {ThemeColor::mint, "mint", "Mint", Colors::mint(), Colors::mint()},
        {ThemeColor::orange, "orange", "Orange", Colors::orange(), Colors::orange()},
        {ThemeColor::pink, "pink", "Pink", Colors::pink(), Colors::pink()},
        {ThemeColor::purple, "purple", "Purple", Colors::purple(), Colors::purple()},
        {ThemeColor::red, "red", "Red", Colors::red(), Colors::red()},
        {ThemeColor::teal, "teal", "Teal", Colors::teal(), Colors::teal()},
        {ThemeColor::yellow, "yellow", "Yellow", Colors::yellow(), Colors::yellow()},
    };
    const QList<ThemeColor> cases = ThemeColors::allCases();
    ASSERT_EQ(cases.size(), std::size(table));
    for (int i = 0; i < cases.size(); ++i) {
        const Row& row = table[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(cases[i], row.value);
        EXPECT_EQ(ThemeColors::rawValue(row.value), QLatin1String(row.raw));
        EXPECT_EQ(ThemeColors::id(row.value), QLatin1String(row.raw));
        EXPECT_EQ(ThemeColors::fromRawValue(QLatin1String(row.raw)), row.value);
        EXPECT_EQ(ThemeColors::label(row.value), QLatin1String(row.label));
        EXPECT_EQ(ThemeColors::color(row.value), row.color);
        EXPECT_EQ(ThemeColors::backgroundColor(row.value), row.background);
    }
}

// Only the exact lower-case name parses. Other casing, surrounding spaces, the label "Default",
// qualified names, a trailing NUL character and the null string all give no value.
TEST(ThemeColor, RawValueMustMatchExactly) {
    const QString notCases[] = {QStringLiteral("Teal"), QString(), QStringLiteral("TEAL"), QStringLiteral(" teal"),
                                QStringLiteral("default"), QStringLiteral("Default"), QStringLiteral("Theme::teal"),
                                QStringLiteral("Theme::ThemeColor::teal"), QString::fromUtf8("teal\0", 5)};
    for (const QString& text : notCases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(ThemeColors::fromRawValue(text).has_value());
    }
    EXPECT_EQ(ThemeColors::fromRawValue(QStringLiteral("teal")), ThemeColor::teal);
}

TEST(ThemeColor, StoredByCaseNameWithStandardForAnythingElse) {
    // Inside the sandbox nothing is stored under bubbleColor yet, and stored() must give standard.
    TestSandbox sandbox;
    EXPECT_EQ(ThemeColors::stored(), ThemeColor::standard);
    ThemeColors::store(ThemeColor::indigo);
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("bubbleColor"), QString()), QStringLiteral("indigo"));
    // A raw value written by other code is read back. Text that does not parse exactly, such as
    // "Mint" or "Theme::mint", falls back to standard instead of failing.
    UserDefaults::standard().setValue(QStringLiteral("bubbleColor"), QStringLiteral("mint"));
    EXPECT_EQ(ThemeColors::stored(), ThemeColor::mint);
    UserDefaults::standard().setValue(QStringLiteral("bubbleColor"), QStringLiteral("Mint"));
    EXPECT_EQ(ThemeColors::stored(), ThemeColor::standard);
    UserDefaults::standard().setValue(QStringLiteral("bubbleColor"), QStringLiteral("Theme::mint"));
    EXPECT_EQ(ThemeColors::stored(), ThemeColor::standard);
}

// accentBlue must equal blue, with 0,122,255 in light and 10,132,255 in dark. placeholderText must
// be less than half opaque in light, and clear fully transparent.
TEST(Colors, DynamicColoursDifferBetweenAppearancesAsPublished) {
    EXPECT_EQ(Colors::accentBlue(), Colors::blue());
    EXPECT_EQ(Colors::accentBlue().light, QColor(0, 122, 255));
    EXPECT_EQ(Colors::accentBlue().dark, QColor(10, 132, 255));
    // The "system" bubble: label text on an untinted background, both flipping in dark mode.
    EXPECT_EQ(Colors::label().resolved(Appearance::light), QColor(Qt::black));
    EXPECT_EQ(Colors::label().resolved(Appearance::dark), QColor(Qt::white));
    EXPECT_EQ(Colors::systemBackground().resolved(Appearance::light), QColor(Qt::white));
    EXPECT_EQ(Colors::systemBackground().resolved(Appearance::dark), QColor(Qt::black));
    // Grouped lists: grey page with white cells in light mode, black page with dark grey cells in dark.
    EXPECT_NE(Colors::systemGroupedBackground().light, Colors::secondarySystemGroupedBackground().light);
    EXPECT_EQ(Colors::systemGroupedBackground().dark, QColor(Qt::black));
    EXPECT_LT(Colors::placeholderText().light.alphaF(), 0.5f);
    EXPECT_EQ(Colors::clear().light.alpha(), 0);
}

// A dark Window colour makes the unforced appearance dark and emits one change. Forcing light
// emits the second. While forced, a light palette emits nothing, so the count stays 2. After the
// force is cleared, the appearance follows the now light palette.
TEST(Colors, AppearanceFollowsThePaletteUnlessForced) {
    AppearanceMonitor& monitor = AppearanceMonitor::shared();
    // Kept so the application palette, shared by every test in the process, can be put back at the
    // end.
    const QPalette original = QGuiApplication::palette();
    QSignalSpy changed(&monitor, &AppearanceMonitor::appearanceChanged);

    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QGuiApplication::setPalette(dark);
    EXPECT_EQ(monitor.appearance(), Appearance::dark);
    EXPECT_EQ(changed.count(), 1);

    monitor.setForcedAppearance(Appearance::light);
    EXPECT_EQ(monitor.appearance(), Appearance::light);
    EXPECT_EQ(changed.count(), 2);

    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    EXPECT_EQ(changed.count(), 2); // forced: the palette no longer decides

    monitor.setForcedAppearance(std::nullopt);
    EXPECT_EQ(monitor.appearance(), Appearance::light);
    QGuiApplication::setPalette(original);
}

// Each listed style uses the application's default family at normal weight with a fixed pixel
// size: body 17, title 28 and so on. Headline keeps the body size, 17, but at demi-bold.
TEST(Fonts, TextStylesHaveThePlatformSizesInTheSystemFamily) {
    struct Row {
        const QFont& font;
        int size;
    };
    const Row rows[] = {{Fonts::appBody(), 17},  {Fonts::appFootnote(), 13}, {Fonts::appSubheadline(), 15},
                        {Fonts::appCaption(), 12}, {Fonts::appTitle(), 28},   {Fonts::appTitle2(), 22},
                        {Fonts::appTitle3(), 20}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(row.font.pixelSize(), row.size);
        EXPECT_EQ(row.font.family(), QGuiApplication::font().family());
        EXPECT_EQ(row.font.weight(), QFont::Normal);
    }
    EXPECT_EQ(Fonts::appStyle(TextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(Fonts::appStyle(TextStyle::headline).pixelSize(), 17);
}

} // namespace
