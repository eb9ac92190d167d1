/*
 * Builds the shared table of light and dark colours and tracks which appearance the application is
 * drawn in. A private enumeration indexes one array that is built on first use, and each public
 * accessor returns a reference into it, so those references stay valid for the whole process.
 * AppearanceMonitor is a singleton that is never deleted. It watches the application's
 * palette-change events and works out the appearance from the lightness of the window colour. It
 * emits appearanceChanged only when the effective appearance, after any forced value, really
 * differs.
 */
#include "Colors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <utility>

namespace Colors {
namespace {
// Both colours are opaque. The arguments are the three light channels, then the three dark
// channels, each from 0 to 255.
DynamicColor rgb(int lr, int lg, int lb, int dr, int dg, int db) {
    return DynamicColor{QColor(lr, lg, lb), QColor(dr, dg, db)};
}
// Each side's alpha is a fraction from 0 to 1 and goes through setAlphaF, so 0.6 becomes about 153
// of 255.
DynamicColor rgba(int lr, int lg, int lb, double la, int dr, int dg, int db, double da) {
    QColor light(lr, lg, lb);
    light.setAlphaF(float(la));
    QColor dark(dr, dg, db);
    dark.setAlphaF(float(da));
    return DynamicColor{light, dark};
}

// Indexes the table in named(). count is not a colour but the array size, so a new case must go
// before it and also get an entry in values, or its slot stays a default-constructed DynamicColor.
enum class Named {
    label,
    secondaryLabel,
    tertiaryLabel,
    placeholderText,
    separator,
    systemBackground,
    secondarySystemBackground,
    tertiarySystemBackground,
    systemGroupedBackground,
    secondarySystemGroupedBackground,
    tertiarySystemGroupedBackground,
    blue,
    brown,
    cyan,
    gray,
    green,
    indigo,
    mint,
    orange,
    pink,
    purple,
    red,
    teal,
    yellow,
    white,
    black,
    clear,
    count
};

// Light and dark values, as published for the phone platform's dynamic system colours. Made once,
// on first use.
const DynamicColor& named(Named name) {
    // A function-local static, so the language guarantees the table is built exactly once, on the
    // first call, even when first calls happen at the same time.
    static const std::array<DynamicColor, size_t(Named::count)> colors = [] {
        const std::pair<Named, DynamicColor> values[] = {
            {Named::label, rgb(0, 0, 0, 255, 255, 255)},
            {Named::secondaryLabel, rgba(60, 60, 67, 0.6, 235, 235, 245, 0.6)},
            {Named::tertiaryLabel, rgba(60, 60, 67, 0.3, 235, 235, 245, 0.3)},
            {Named::placeholderText, rgba(60, 60, 67, 0.3, 235, 235, 245, 0.3)},
            {Named::separator, rgba(60, 60, 67, 0.29, 84, 84, 88, 0.6)},
            {Named::systemBackground, rgb(255, 255, 255, 0, 0, 0)},
            {Named::secondarySystemBackground, rgb(242, 242, 247, 28, 28, 30)},
            {Named::tertiarySystemBackground, rgb(255, 255, 255, 44, 44, 46)},
            {Named::systemGroupedBackground, rgb(242, 242, 247, 0, 0, 0)},
            {Named::secondarySystemGroupedBackground, rgb(255, 255, 255, 28, 28, 30)},
            {Named::tertiarySystemGroupedBackground, rgb(242, 242, 247, 44, 44, 46)},
            {Named::blue, rgb(0, 122, 255, 10, 132, 255)},
            {Named::brown, rgb(162, 132, 94, 172, 142, 104)},
            {Named::cyan, rgb(50, 173, 230, 100, 210, 255)},
            {Named::gray, rgb(142, 142, 147, 142, 142, 147)},
            {Named::green, rgb(52, 199, 89, 48, 209, 88)},
            {Named::indigo, rgb(88, 86, 214, 94, 92, 230)},
            {Named::mint, rgb(0, 199, 190, 99, 230, 226)},
            {Named::orange, rgb(255, 149, 0, 255, 159, 10)},
            {Named::pink, rgb(255, 45, 85, 255, 55, 95)},
            {Named::purple, rgb(175, 82, 222, 191, 90, 242)},
            {Named::red, rgb(255, 59, 48, 255, 69, 58)},
            {Named::teal, rgb(48, 176, 199, 64, 200, 224)},
            {Named::yellow, rgb(255, 204, 0, 255, 214, 10)},
            {Named::white, rgb(255, 255, 255, 255, 255, 255)},
            {Named::black, rgb(0, 0, 0, 0, 0, 0)},
            {Named::clear, rgba(0, 0, 0, 0.0, 0, 0, 0, 0.0)},
        };
        // Each entry is placed by its key rather than its position, so reordering values keeps
        // every slot right; a key listed twice keeps its last value.
        std::array<DynamicColor, size_t(Named::count)> result;
        for (const auto& [key, value] : values)
            result[size_t(key)] = value;
        return result;
    }();
    // There is no bounds check here: name must be a real case, never count.
    return colors[size_t(name)];
}
} // namespace

// The accent is the standard blue.
const DynamicColor& accentBlue() { return named(Named::blue); }
const DynamicColor& label() { return named(Named::label); }
const DynamicColor& secondaryLabel() { return named(Named::secondaryLabel); }
const DynamicColor& tertiaryLabel() { return named(Named::tertiaryLabel); }
const DynamicColor& placeholderText() { return named(Named::placeholderText); }
const DynamicColor& separator() { return named(Named::separator); }
const DynamicColor& systemBackground() { return named(Named::systemBackground); }
const DynamicColor& secondarySystemBackground() { return named(Named::secondarySystemBackground); }
const DynamicColor& tertiarySystemBackground() { return named(Named::tertiarySystemBackground); }
const DynamicColor& systemGroupedBackground() { return named(Named::systemGroupedBackground); }
const DynamicColor& secondarySystemGroupedBackground() { return named(Named::secondarySystemGroupedBackground); }
const DynamicColor& tertiarySystemGroupedBackground() { return named(Named::tertiarySystemGroupedBackground); }
const DynamicColor& blue() { return named(Named::blue); }
const DynamicColor& brown() { return named(Named::brown); }
const DynamicColor& cyan() { return named(Named::cyan); }
const DynamicColor& gray() { return named(Named::gray); }
const DynamicColor& green() { return named(Named::green); }
const DynamicColor& indigo() { return named(Named::indigo); }
const DynamicColor& mint() { return named(Named::mint); }
const DynamicColor& orange() { return named(Named::orange); }
const DynamicColor& pink() { return named(Named::pink); }
const DynamicColor& purple() { return named(Named::purple); }
const DynamicColor& red() { return named(Named::red); }
const DynamicColor& teal() { return named(Named::teal); }
const DynamicColor& yellow() { return named(Named::yellow); }
const DynamicColor& white() { return named(Named::white); }
const DynamicColor& black() { return named(Named::black); }
const DynamicColor& clear() { return named(Named::clear); }

// QColor lightness runs from 0 to 255, and anything below 128 counts as dark. For example, a
// window colour of (30, 30, 30) has lightness 30 and gives dark, while (240, 240, 240) gives
// light.
Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

} // namespace Colors

// Made with new and never deleted, so it survives static teardown. If the first call comes before
// the application object exists, no filter is installed and the appearance stays light unless it
// is forced.
AppearanceMonitor& AppearanceMonitor::shared() {
    static AppearanceMonitor* instance = new AppearanceMonitor; // lives as long as the process
    return *instance;
}

AppearanceMonitor::AppearanceMonitor() {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        m_appearance = Colors::appearanceOf(QGuiApplication::palette());
    }
}

// A forced value, when one is set, wins over the value taken from the palette.
Appearance AppearanceMonitor::appearance() const {
    return m_forced.value_or(m_appearance);
}

// Compares the effective appearance before and after the change, so forcing the value it already
// has emits nothing.
void AppearanceMonitor::setForcedAppearance(std::optional<Appearance> appearance) {
    const Appearance before = this->appearance();
    m_forced = appearance;
    if (this->appearance() != before)
        Q_EMIT appearanceChanged();
}

// Only a palette change on the application object itself triggers a recheck. The event always goes
// on to the base filter, which lets it through.
bool AppearanceMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

// Refreshes m_appearance even while a value is forced, so clearing the force later shows the
// current palette. No signal fires meanwhile, because the effective value does not change.
void AppearanceMonitor::update() {
    const Appearance before = appearance();
    m_appearance = Colors::appearanceOf(QGuiApplication::palette());
    if (appearance() != before)
        Q_EMIT appearanceChanged();
}
