#pragma once

#include <QFont>
#include <QObject>

namespace Fonts {
Q_NAMESPACE

// The dynamic text styles.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };
Q_ENUM_NS(TextStyle)

// A style's size in points at the default text size. One point here is one device-independent pixel,
// the unit every other measure of the layout uses, so sizes are set as pixel sizes.
int pointSize(TextStyle style);
// The style's own weight: semibold for the headline, regular otherwise.
QFont::Weight weight(TextStyle style);

// The system font family in its default design.
QFont appDesign();
// The system font of a text style in the app design, with the style's own weight.
QFont appStyle(TextStyle style);

const QFont& appBody();
const QFont& appFootnote();
const QFont& appSubheadline();
const QFont& appCaption();
const QFont& appTitle();
const QFont& appTitle2();
const QFont& appTitle3();

} // namespace Fonts

using Fonts::TextStyle;
