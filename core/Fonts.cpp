#include "Fonts.h"

#include <QGuiApplication>
#include <array>

namespace Fonts {

int pointSize(TextStyle style) {
    // In TextStyle order: largeTitle, title, title2, title3, headline, body, callout, subheadline,
    // footnote, caption, caption2.
    static constexpr int sizes[] = {34, 28, 22, 20, 17, 17, 16, 15, 13, 12, 11};
    static_assert(std::size(sizes) == size_t(TextStyle::caption2) + 1);
    return sizes[size_t(style)];
}

QFont::Weight weight(TextStyle style) {
    return style == TextStyle::headline ? QFont::DemiBold : QFont::Normal;
}

QFont appDesign() {
    return QFont(QGuiApplication::font().family());
}

QFont appStyle(TextStyle style) {
    QFont font = appDesign();
    font.setPixelSize(pointSize(style));
    font.setWeight(weight(style));
    return font;
}

namespace {
using StyleFonts = std::array<QFont, size_t(TextStyle::caption2) + 1>;

// Each style's font, made once on first use. Kept to the end of the process and never destroyed:
// a QFont must not outlive the application object's font caches.
const QFont& cachedStyle(TextStyle style) {
    static const StyleFonts* fonts = [] {
        auto* result = new StyleFonts;
        for (size_t i = 0; i < result->size(); ++i)
            (*result)[i] = appStyle(static_cast<TextStyle>(i));
        return result;
    }();
    return (*fonts)[size_t(style)];
}
} // namespace

const QFont& appBody() { return cachedStyle(TextStyle::body); }
const QFont& appFootnote() { return cachedStyle(TextStyle::footnote); }
const QFont& appSubheadline() { return cachedStyle(TextStyle::subheadline); }
const QFont& appCaption() { return cachedStyle(TextStyle::caption); }
const QFont& appTitle() { return cachedStyle(TextStyle::title); }
const QFont& appTitle2() { return cachedStyle(TextStyle::title2); }
const QFont& appTitle3() { return cachedStyle(TextStyle::title3); }

} // namespace Fonts
