/*
 * Maps an image name to its SVG among the compiled-in resources, either as a resource path or as a
 * qrc URL. Both lookups first check the name against the fixed list, so an unknown name gives an
 * empty path or URL instead of one that points nowhere.
 */
#include "ImageAssets.h"

namespace ImageAssets {

QStringList names() {
    return {QStringLiteral("appIconPreview"), QStringLiteral("openai"), QStringLiteral("xai"),
            QStringLiteral("grok"),           QStringLiteral("anthropic"), QStringLiteral("gemini"),
            QStringLiteral("google"),
            // The onboarding pages' pictures, drawn white for the accent circle.
            QStringLiteral("onboardingDraft"), QStringLiteral("onboardingPolish"), QStringLiteral("onboardingSearch"),
            QStringLiteral("onboardingTemplates"), QStringLiteral("onboardingFinish")};
}

// names() builds a fresh list of twelve entries on every call, so each lookup is a linear,
// case-sensitive scan.
bool contains(const QString& name) {
    return names().contains(name);
}

QString filePath(const QString& name) {
    if (!contains(name))
        return QString();
    return QStringLiteral(":/Penmoria/Images/") + name + QStringLiteral(".svg");
}

QUrl url(const QString& name) {
    if (!contains(name))
        return QUrl();
    return QUrl(QStringLiteral("qrc:/Penmoria/Images/") + name + QStringLiteral(".svg"));
}

} // namespace ImageAssets
