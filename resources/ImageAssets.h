#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The application's own images, looked up by name. The provider badges are single-colour pictures
// meant to be tinted where they are shown; "appIconPreview" is the full-colour app icon.
namespace ImageAssets {

QStringList names();
bool contains(const QString& name);
// ":/Penmoria/Images/<name>.svg", or "" for a name that is not an asset.
QString filePath(const QString& name);
// qrc:/Penmoria/Images/<name>.svg, or an empty URL for a name that is not an asset.
QUrl url(const QString& name);

// The application's icon (for windows and the desktop entry).
inline QString appIconPath() { return filePath(QStringLiteral("appIconPreview")); }

} // namespace ImageAssets

// Typed handles of the two images used by name in code.
namespace ImageResource {
inline QUrl openai() { return ImageAssets::url(QStringLiteral("openai")); }
inline QUrl xai() { return ImageAssets::url(QStringLiteral("xai")); }
} // namespace ImageResource
