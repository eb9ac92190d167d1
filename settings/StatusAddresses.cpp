/*
 * Resolves where service status is fetched and shown. Each address comes from configuration when
 * it parses strictly as an http or https address with a host. Otherwise it comes from the built-in
 * public status pages.
 */
#include "StatusAddresses.h"

#include "UserDefaults.h"

#include <QDesktopServices>

namespace StatusAddresses {

namespace {

QString publicStatusPage(AIModelProvider provider) {
    switch (provider) {
    case AIModelProvider::openAI: return QStringLiteral("https://status.openai.com");
    case AIModelProvider::spaceXAI: return QStringLiteral("https://status.x.ai");
    case AIModelProvider::anthropic: return QStringLiteral("https://status.anthropic.com");
    case AIModelProvider::google: return QStringLiteral("https://aistudio.google.com/status");
    }
    // Reached only for a value outside the listed providers; it gives an empty address.
    return {};
}

// A configured address counts only when it is a whole http(s) address.
bool usable(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

QUrl statusDocument() {
    // The environment variable is checked before the settings store, so it overrides a stored
    // address.
    const QUrl fromEnvironment(qEnvironmentVariable(qPrintable(documentEnvironmentVariable)), QUrl::StrictMode);
    if (usable(fromEnvironment))
        return fromEnvironment;
    const QUrl fromSettings(UserDefaults::standard().stringValue(documentSettingsKey, QString()), QUrl::StrictMode);
    if (usable(fromSettings))
        return fromSettings;
    QUrl url(publicStatusPage(AIModelProvider::openAI));
    // The fallback keeps the public page's scheme and host and replaces its path.
    url.setPath(QStringLiteral("/api/v2/status.json"));
    return url;
}

QUrl statusPage(AIModelProvider provider) {
    // For example, a provider whose raw value is p is configured under "statusPages/p".
    const QString key = QStringLiteral("statusPages/") + AIModelProviders::rawValue(provider);
    const QUrl configured(UserDefaults::standard().stringValue(key, QString()), QUrl::StrictMode);
    return usable(configured) ? configured : QUrl(publicStatusPage(provider));
}

void openStatusPage(const QString& provider) {
    if (const std::optional<AIModelProvider> p = AIModelProviders::fromRawValue(provider))
        QDesktopServices::openUrl(statusPage(*p));
}

} // namespace StatusAddresses
