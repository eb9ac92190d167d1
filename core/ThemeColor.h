#pragma once

#include "Colors.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The colour of answer bubbles, chosen by the user and stored by case name under "bubbleColor"
// (a stored text that names no case reads as standard).
namespace Theme {
Q_NAMESPACE

// Case order is the pickers' order; raw values are the case names.
enum class ThemeColor { standard, system, brown, cyan, gray, green, indigo, mint, orange, pink, purple, red, teal, yellow };
Q_ENUM_NS(ThemeColor)

} // namespace Theme

using Theme::ThemeColor;

namespace ThemeColors {

inline const QString settingsKey = QStringLiteral("bubbleColor");
inline constexpr ThemeColor defaultValue = ThemeColor::standard;

QList<ThemeColor> allCases();
QString rawValue(ThemeColor color);
// Exact, case-sensitive: "Teal" and "" give none.
std::optional<ThemeColor> fromRawValue(const QString& raw);
// Identifiable by the raw value.
inline QString id(ThemeColor color) { return rawValue(color); }
// The pickers' label: "Default" for standard, else the raw value with its first letter capitalised.
QString label(ThemeColor color);

// The colour of an answer's text and of the bubble's "Options" symbol.
const DynamicColor& color(ThemeColor color);
// The tint of an answer bubble (drawn at opacity 0.1 over the system background).
const DynamicColor& backgroundColor(ThemeColor color);

// The stored choice in the standard user defaults.
ThemeColor stored();
void store(ThemeColor color);

} // namespace ThemeColors
