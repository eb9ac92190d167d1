#pragma once

#include <QColor>
#include <QObject>
#include <optional>

class QPalette;

enum class Appearance { light, dark };

// A colour that adapts to light and dark appearance.
struct DynamicColor {
    QColor light;
    QColor dark;

    QColor resolved(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    bool operator==(const DynamicColor&) const = default;
};

// The shared colours, each made once on first use. Values are the phone platform's published system
// colours for its light and dark appearance.
namespace Colors {

// The application's accent colour: the standard blue.
const DynamicColor& accentBlue();

const DynamicColor& label();
const DynamicColor& secondaryLabel();
const DynamicColor& tertiaryLabel();
const DynamicColor& placeholderText();
const DynamicColor& separator();
const DynamicColor& systemBackground();
const DynamicColor& secondarySystemBackground();
const DynamicColor& tertiarySystemBackground();
const DynamicColor& systemGroupedBackground();
const DynamicColor& secondarySystemGroupedBackground();
const DynamicColor& tertiarySystemGroupedBackground();

// The standard named colours.
const DynamicColor& blue();
const DynamicColor& brown();
const DynamicColor& cyan();
const DynamicColor& gray();
const DynamicColor& green();
const DynamicColor& indigo();
const DynamicColor& mint();
const DynamicColor& orange();
const DynamicColor& pink();
const DynamicColor& purple();
const DynamicColor& red();
const DynamicColor& teal();
const DynamicColor& yellow();
const DynamicColor& white();
const DynamicColor& black();
const DynamicColor& clear();

// Dark when the palette's window colour is dark.
Appearance appearanceOf(const QPalette& palette);

} // namespace Colors

// The appearance the application is drawn in: follows the application palette (Qt 6.4 has no colour
// scheme hint), unless forced. GUI thread only.
class AppearanceMonitor : public QObject {
    Q_OBJECT
public:
    static AppearanceMonitor& shared();

    Appearance appearance() const;
    bool isDark() const { return appearance() == Appearance::dark; }

    // Pins the appearance (tests, or a user choice); std::nullopt follows the palette again.
    void setForcedAppearance(std::optional<Appearance> appearance);

Q_SIGNALS:
    void appearanceChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppearanceMonitor();
    void update();

    Appearance m_appearance = Appearance::light;
    std::optional<Appearance> m_forced;
};
