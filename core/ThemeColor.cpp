/*
 * Maps each bubble colour case to its name, its picker label and two dynamic colours, and reads
 * and writes the user's choice under settingsKey. Name conversions go through EnumRawValues, so
 * they follow the enum's case names.
 */
#include "ThemeColor.h"

#include "EnumRawValues.h"
#include "UserDefaults.h"

namespace ThemeColors {

QList<ThemeColor> allCases() {
    return EnumRawValues::allCases<ThemeColor>();
}

QString rawValue(ThemeColor color) {
    return EnumRawValues::rawValue(color);
}

std::optional<ThemeColor> fromRawValue(const QString& raw) {
    return EnumRawValues::fromRawValue<ThemeColor>(raw);
}

QString label(ThemeColor color) {
    // Standard is the one case whose label is not its name. Every other case capitalises only its
    // first letter, e.g. "teal" gives "Teal".
    if (color == ThemeColor::standard)
        return QStringLiteral("Default");
    const QString raw = rawValue(color);
    return raw.left(1).toUpper() + raw.mid(1);
}

const DynamicColor& color(ThemeColor color) {
    // Only the system case differs from its tint: its text is the label colour.
    return color == ThemeColor::system ? Colors::label() : backgroundColor(color);
}

// Returns references to the colours that Colors hands out. Standard tints with the accent blue and
// system with the system background, which is why color() gives the system case the label colour
// for its text.
const DynamicColor& backgroundColor(ThemeColor color) {
    switch (color) {
    case ThemeColor::standard:
        return Colors::accentBlue();
    case ThemeColor::system:
        return Colors::systemBackground();
    case ThemeColor::brown:
        return Colors::brown();
    case ThemeColor::cyan:
        return Colors::cyan();
    case ThemeColor::gray:
        return Colors::gray();
    case ThemeColor::green:
        return Colors::green();
    case ThemeColor::indigo:
        return Colors::indigo();
    case ThemeColor::mint:
        return Colors::mint();
    case ThemeColor::orange:
        return Colors::orange();
    case ThemeColor::pink:
        return Colors::pink();
    case ThemeColor::purple:
        return Colors::purple();
    case ThemeColor::red:
        return Colors::red();
    case ThemeColor::teal:
        return Colors::teal();
    case ThemeColor::yellow:
        return Colors::yellow();
    }
    // Reached only for a value outside the listed cases, such as one cast from an integer; it
    // falls back to the standard tint.
    return Colors::accentBlue();
}

// defaultValue is the fallback handed to the defaults store for when settingsKey holds nothing
// usable.
ThemeColor stored() {
    return UserDefaults::standard().enumValue(settingsKey, defaultValue);
}

void store(ThemeColor color) {
    UserDefaults::standard().setEnumValue(settingsKey, color);
}

} // namespace ThemeColors
