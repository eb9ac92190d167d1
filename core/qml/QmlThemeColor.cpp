/*
 * Builds the ThemeColor lists for QML by walking ThemeColors::allCases() in order, so position i
 * in every list is the same case. It also maps a QVariant naming a case to that position. The
 * colour lists are resolved against the appearance at read time.
 */
#include "QmlThemeColor.h"

// Relays the monitor's change signal so bindings on colors and backgroundColors re-read.
QmlThemeColor::QmlThemeColor(QObject* parent) : QObject(parent) {
    connect(&AppearanceMonitor::shared(), &AppearanceMonitor::appearanceChanged, this,
            &QmlThemeColor::appearanceChanged);
}

QStringList QmlThemeColor::rawValues() const {
    QStringList list;
    for (ThemeColor c : ThemeColors::allCases())
        list << ThemeColors::rawValue(c);
    return list;
}

QStringList QmlThemeColor::labels() const {
    QStringList list;
    for (ThemeColor c : ThemeColors::allCases())
        list << ThemeColors::label(c);
    return list;
}

namespace {
// Takes the accessor as a function pointer so colors and backgroundColors share one loop. The
// appearance is read once before the loop, so every entry in one list belongs to the same
// appearance.
QList<QColor> resolvedForEachCase(const DynamicColor& (*colorOf)(ThemeColor)) {
    const Appearance appearance = AppearanceMonitor::shared().appearance();
    QList<QColor> list;
    for (ThemeColor c : ThemeColors::allCases())
        list << colorOf(c).resolved(appearance);
    return list;
}
} // namespace

QList<QColor> QmlThemeColor::colors() const {
    return resolvedForEachCase(&ThemeColors::color);
}

QList<QColor> QmlThemeColor::backgroundColors() const {
    return resolvedForEachCase(&ThemeColors::backgroundColor);
}

int QmlThemeColor::indexOf(const QVariant& themeColor) const {
    const QList<ThemeColor> cases = ThemeColors::allCases();
    // Only a QString variant is parsed as a raw value; every other type goes through toInt.
    if (themeColor.typeId() == QMetaType::QString) {
        const auto found = ThemeColors::fromRawValue(themeColor.toString());
        // A raw value that names no case gives -1; a known one gives its position in allCases.
        return found ? int(cases.indexOf(*found)) : -1;
    }
    bool ok = false;
    const int value = themeColor.toInt(&ok);
    // A non-numeric variant or an int outside 0 to size-1 gives -1. With 5 cases, 4 gives 4 and 5
    // gives -1. This treats a case's integer value as its position in allCases.
    return ok && value >= 0 && value < cases.size() ? value : -1;
}

QString QmlThemeColor::label(const QVariant& themeColor) const {
    const int index = indexOf(themeColor);
    // Gives an empty string when indexOf finds no case, so callers need no separate check.
    return index < 0 ? QString() : ThemeColors::label(ThemeColors::allCases().at(index));
}
