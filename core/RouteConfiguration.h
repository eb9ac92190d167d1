#pragma once

#include "ClientError.h"
#include "Services.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <chrono>
#include <memory>
#include <variant>

class SecretStore;

// Ends a wait of RouteConfiguration::endpoint() early (the request it was for was cancelled).
class WaitCanceller : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel() {
        m_cancelled = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// The four request routes of the generation service.
enum class ProviderRoute { OpenAI, SpaceXAI, Anthropic, Gemini };

// Where each route sends its requests, and with which key. Configuration, never compiled in and never
// logged. For each route, first rule that applies:
//   1. an address and a partial key: the key-protecting proxy at that address;
//   2. a provider API key: the provider itself, at the address if one is given, else its public one;
//   3. an address alone: an open server there (a local one), no key sent;
//   4. nothing: the route fails its requests with a message naming the settings to make.
// Each value is read from the environment (PENMORIA_<ROUTE>_URL, _KEY, _API_KEY) first; otherwise
// the address comes from the settings store ("routes/<Route>/url") and the keys from the desktop's
// secret store, read once at start-up. Every key is registered so that nothing printed shows it.
class RouteConfiguration : public QObject {
    Q_OBJECT
public:
    using Resolved = std::variant<ServiceEndpoint, ClientError>;
    enum class KeyKind { Partial, Provider };

    static RouteConfiguration& shared();

    RouteConfiguration();
    ~RouteConfiguration() override;

    // Starts reading the keys from the secret store; returns at once. Later calls do nothing.
    void loadStoredKeys();
    // The keys will be read later (loadStoredKeys): until then they count as loading, so a request
    // made meanwhile waits for them as it would for a store still answering.
    void expectStoredKeys();
    bool isLoadingStoredKeys() const;

    // The route's endpoint now, from what is known.
    Resolved resolve(ProviderRoute route) const;
    // The same, after waiting for the secret store while it is still answering (at most storeWait)
    // when the environment does not already give the route a key. A canceller ends the wait at once.
    QCoro::Task<Resolved> endpoint(ProviderRoute route, const WaitCanceller* canceller = nullptr);

    // What the secret store gave for a key (the loader's entry; tests stand in for the store with it).
    void setStoredKey(ProviderRoute route, KeyKind kind, const QString& value);
    void clearStoredKeys();
    void setStoreWait(std::chrono::milliseconds wait) { m_storeWait = wait; }
    // Tests stand in for a secret store that is slow to answer: while held, the store counts as still
    // reading; releasing it answers "nothing new".
    void holdStoredKeysForTesting(bool hold);

    static QString displayName(ProviderRoute route);
    static QString environmentPrefix(ProviderRoute route); // "PENMORIA_ANTHROPIC"
    static QString addressSettingsKey(ProviderRoute route);
    static QString secretStoreService();
    static QString secretStoreKey(ProviderRoute route, KeyKind kind);
    static QUrl publicAddress(ProviderRoute route);

Q_SIGNALS:
    void storedKeysLoaded();

private:
    QString storedKey(ProviderRoute route, KeyKind kind) const;

    std::unique_ptr<SecretStore> m_store;
    QHash<QString, QString> m_storedKeys;
    std::chrono::milliseconds m_storeWait{3000};
    bool m_heldForTesting = false;
    bool m_expected = false;
};
