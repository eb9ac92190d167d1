/*
 * Works out, for each request route, which address and key its requests use: environment variables
 * come first, then the settings store for the address and the keys read from the secret store and
 * held in memory. loadStoredKeys reads the keys once. Until that read answers, isLoadingStoredKeys
 * reports loading, and endpoint() waits for storedKeysLoaded, a cancel or the store wait,
 * whichever comes first, before calling resolve(). Each key found is registered with Secrets.
 */
#include "RouteConfiguration.h"

#include "SecretStore.h"
#include "Secrets.h"
#include "UserDefaults.h"

#include <QCoroSignal>

namespace {

// The routes whose two keys loadStoredKeys asks the secret store for.
constexpr ProviderRoute allRoutes[] = {ProviderRoute::OpenAI, ProviderRoute::SpaceXAI, ProviderRoute::Anthropic,
                                       ProviderRoute::Gemini};

// An unset or blank variable gives an empty string, which callers treat as absent.
QString environment(const QString& name) {
    return qEnvironmentVariable(name.toUtf8().constData()).trimmed();
}

} // namespace

RouteConfiguration& RouteConfiguration::shared() {
    static RouteConfiguration configuration;
    return configuration;
}

RouteConfiguration::RouteConfiguration() = default;
RouteConfiguration::~RouteConfiguration() = default;

QString RouteConfiguration::displayName(ProviderRoute route) {
    switch (route) {
    case ProviderRoute::OpenAI: return QStringLiteral("OpenAI");
    case ProviderRoute::SpaceXAI: return QStringLiteral("SpaceXAI");
    case ProviderRoute::Anthropic: return QStringLiteral("Anthropic");
    case ProviderRoute::Gemini: return QStringLiteral("Gemini");
    }
    // Reached only for a value outside the enum.
    return {};
}

QString RouteConfiguration::environmentPrefix(ProviderRoute route) {
    return QStringLiteral("PENMORIA_") + displayName(route).toUpper();
}

QString RouteConfiguration::addressSettingsKey(ProviderRoute route) {
    return QStringLiteral("routes/%1/url").arg(displayName(route));
}

QString RouteConfiguration::secretStoreService() {
    return QStringLiteral("Penmoria");
}

QString RouteConfiguration::secretStoreKey(ProviderRoute route, KeyKind kind) {
    // For example, Partial gives "<name> partial key"; these names are both the secret store's
    // entries and the keys of m_storedKeys.
    return displayName(route) + (kind == KeyKind::Partial ? QStringLiteral(" partial key") : QStringLiteral(" API key"));
}

QUrl RouteConfiguration::publicAddress(ProviderRoute route) {
    switch (route) {
    case ProviderRoute::OpenAI: return QUrl(QStringLiteral("https://api.openai.com"));
    case ProviderRoute::SpaceXAI: return QUrl(QStringLiteral("https://api.x.ai"));
    case ProviderRoute::Anthropic: return QUrl(QStringLiteral("https://api.anthropic.com"));
    case ProviderRoute::Gemini: return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
    }
    return {};
}

void RouteConfiguration::loadStoredKeys() {
    // An existing store means a read has already started, so a repeat call neither reads again nor
    // connects a second handler.
    if (m_store)
        return;
    m_store = std::make_unique<SecretStore>(secretStoreService());
    // Connected before read() so that an answer is caught however soon it comes; each value is
    // registered as a secret before it is kept.
    connect(m_store.get(), &SecretStore::finished, this, [this] {
        const QHash<QString, QString> found = m_store->values();
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            Secrets::registerSecret(it.value());
            m_storedKeys.insert(it.key(), it.value());
        }
        Q_EMIT storedKeysLoaded();
    });
    QStringList keys;
    for (ProviderRoute route : allRoutes)
        keys << secretStoreKey(route, KeyKind::Partial) << secretStoreKey(route, KeyKind::Provider);
    // From here on, the store's isReading() takes over from the expectation.
    m_expected = false;
    m_store->read(keys);
}

void RouteConfiguration::expectStoredKeys() {
    // Ignored once loadStoredKeys has run: the flag is cleared only there, so setting it later
    // would leave loading true for good.
    if (!m_store)
        m_expected = true;
}

bool RouteConfiguration::isLoadingStoredKeys() const {
    return m_heldForTesting || m_expected || (m_store && m_store->isReading());
}

void RouteConfiguration::holdStoredKeysForTesting(bool hold) {
    // Only a change from held to released emits storedKeysLoaded and wakes a waiting endpoint().
    const bool released = m_heldForTesting && !hold;
    m_heldForTesting = hold;
    if (released)
        Q_EMIT storedKeysLoaded();
}

void RouteConfiguration::setStoredKey(ProviderRoute route, KeyKind kind, const QString& value) {
    const QString key = value.trimmed();
    // A value that is blank after trimming removes the key, so resolve() then finds none for it.
    if (key.isEmpty()) {
        m_storedKeys.remove(secretStoreKey(route, kind));
        return;
    }
    Secrets::registerSecret(key);
    m_storedKeys.insert(secretStoreKey(route, kind), key);
}

void RouteConfiguration::clearStoredKeys() {
    m_storedKeys.clear();
}

QString RouteConfiguration::storedKey(ProviderRoute route, KeyKind kind) const {
    return m_storedKeys.value(secretStoreKey(route, kind));
}

RouteConfiguration::Resolved RouteConfiguration::resolve(ProviderRoute route) const {
    const QString prefix = environmentPrefix(route);
    QString address = environment(prefix + QStringLiteral("_URL"));
    if (address.isEmpty())
        address = UserDefaults::standard().stringValue(addressSettingsKey(route), QString()).trimmed();
    QString partialKey = environment(prefix + QStringLiteral("_KEY"));
    if (partialKey.isEmpty())
        partialKey = storedKey(route, KeyKind::Partial);
    QString providerKey = environment(prefix + QStringLiteral("_API_KEY"));
    if (providerKey.isEmpty())
        providerKey = storedKey(route, KeyKind::Provider);
    // Keys from the environment never pass through the loader, so they are registered here.
    Secrets::registerSecret(partialKey);
    Secrets::registerSecret(providerKey);

    const QUrl url(address);
    // An address with a partial key wins even when a provider key is set too. With an address and
    // only a provider key, the provider key goes to that address rather than the public one.
    if (!address.isEmpty() && !partialKey.isEmpty())
        return ServiceEndpoint{url, ServiceEndpoint::Auth::PartialKey, partialKey, std::nullopt};
    if (!providerKey.isEmpty())
        return ServiceEndpoint{address.isEmpty() ? publicAddress(route) : url, ServiceEndpoint::Auth::ProviderKey,
                               providerKey, std::nullopt};
    if (!address.isEmpty())
        return ServiceEndpoint{url, ServiceEndpoint::Auth::None, QString(), std::nullopt};
    return ClientError::precondition(QStringLiteral("The %1 route is not configured: set %2_URL and %2_KEY, or %2_API_KEY.")
                                         .arg(displayName(route), prefix));
}

QCoro::Task<RouteConfiguration::Resolved> RouteConfiguration::endpoint(ProviderRoute route, const WaitCanceller* canceller) {
    const QString prefix = environmentPrefix(route);
    // A key from the environment makes the stored keys irrelevant, so the route need not wait for
    // them.
    const bool keyInEnvironment = !environment(prefix + QStringLiteral("_KEY")).isEmpty() ||
                                  !environment(prefix + QStringLiteral("_API_KEY")).isEmpty();
    if (!keyInEnvironment && isLoadingStoredKeys() && !(canceller && canceller->isCancelled())) {
        // Whichever comes first: the store's answer, the cancel, or the end of the wait.
        WaitCanceller wake;
        // wake is local, so these connections end with it once the wait is over.
        connect(this, &RouteConfiguration::storedKeysLoaded, &wake, &WaitCanceller::cancel);
        if (canceller)
            connect(canceller, &WaitCanceller::cancelled, &wake, &WaitCanceller::cancel);
        // Returns on cancelled or after m_storeWait; either way resolve() then uses whatever keys
        // are known.
        co_await qCoro(&wake, &WaitCanceller::cancelled, m_storeWait);
    }
    // Checked after the wait, so a cancel during it yields a cancelled error rather than an
    // endpoint.
    if (canceller && canceller->isCancelled())
        co_return ClientError::cancelled();
    co_return resolve(route);
}
