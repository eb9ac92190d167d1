/*
 * Resolves a text style from its case name, falling back to body.
 */
#include "QmlFonts.h"

#include "EnumRawValues.h"

QFont QmlFonts::appStyle(const QString& textStyle) const {
    return Fonts::appStyle(EnumRawValues::fromRawValue<TextStyle>(textStyle).value_or(TextStyle::body));
}
