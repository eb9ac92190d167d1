/*
 * Checks how RouteConfiguration picks the address and credentials for each provider route. It
 * draws on environment variables, the address in the settings file and the keys kept in the secret
 * store. The table test fixes the order of precedence, and the other tests cover route isolation,
 * key redaction and waiting on the secret store. Waits are measured with generous margins, and
 * every wait can end on the store's answer, a cancel or the time limit.
 */
#include "RouteConfiguration.h"
#include "LoopbackProviderServer.h"
#include "Secrets.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using Auth = ServiceEndpoint::Auth;
using KeyKind = RouteConfiguration::KeyKind;

// Each test starts with no route variables and no stored keys, so a route is configured only by
// what the test itself sets.
class RouteConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoopbackProviderServer::clearRouteEnvironment();
        config.clearStoredKeys();
    }
    void TearDown() override { LoopbackProviderServer::clearRouteEnvironment(); }

    TestSandbox sandbox;
    RouteConfiguration config;
};

// Each case resets the environment, the settings address and the stored keys, then resolves the
// Anthropic route. An address with a partial key beats a provider key, a provider key alone uses
// the public address, and an address alone gives an open server with no key. The environment wins
// over settings and the store, blank or whitespace-only values count as absent, and a partial key
// without an address leaves the route unconfigured.
TEST_F(RouteConfigurationTest, FirstRuleThatAppliesDecidesTheEndpoint) {
    struct Case {
        const char* name;
        QByteArray envUrl, envKey, envApiKey;
        QString settingsUrl, storedPartial, storedProvider;
        std::optional<Auth> auth; // none: not configured
        QString url;
        QString key;
    } cases[] = {
        {"proxy from the environment", "https://proxy.example/0a1b2c3d/4e5f6a7b", "partial-env-key-123", "", {}, {}, {},
         Auth::PartialKey, QStringLiteral("https://proxy.example/0a1b2c3d/4e5f6a7b"), QStringLiteral("partial-env-key-123")},
        {"address and partial key win over a provider key", "https://proxy.example/x", "partial-env-key-123", "sk-env-provider-1",
         {}, {}, {}, Auth::PartialKey, QStringLiteral("https://proxy.example/x"), QStringLiteral("partial-env-key-123")},
        {"provider key alone uses the public address", "", "", "sk-env-provider-1", {}, {}, {}, Auth::ProviderKey,
         QStringLiteral("https://api.anthropic.com"), QStringLiteral("sk-env-provider-1")},
        {"provider key with an address uses the address", "http://127.0.0.1:9/compat", "", "sk-env-provider-1", {}, {}, {},
         Auth::ProviderKey, QStringLiteral("http://127.0.0.1:9/compat"), QStringLiteral("sk-env-provider-1")},
        {"partial key without an address is not enough", "", "partial-env-key-123", "", {}, {}, {}, std::nullopt, {}, {}},
        {"an address alone is an open server", "http://127.0.0.1:8080", "", "", {}, {}, {}, Auth::None,
         QStringLiteral("http://127.0.0.1:8080"), QString()},
        {"settings address with a stored partial key", "", "", "", QStringLiteral("https://proxy.example/s"),
         QStringLiteral("partial-stored-key-1"), {}, Auth::PartialKey, QStringLiteral("https://proxy.example/s"),
         QStringLiteral("partial-stored-key-1")},
        {"environment address wins over settings", "https://env.example", "", "", QStringLiteral("https://settings.example"),
         QStringLiteral("partial-stored-key-1"), {}, Auth::PartialKey, QStringLiteral("https://env.example"),
         QStringLiteral("partial-stored-key-1")},
        {"environment key wins over the stored one", "", "", "sk-env-provider-1", {}, {}, QStringLiteral("sk-stored-provider-2"),
         Auth::ProviderKey, QStringLiteral("https://api.anthropic.com"), QStringLiteral("sk-env-provider-1")},
        {"stored provider key", "", "", "", {}, {}, QStringLiteral("sk-stored-provider-2"), Auth::ProviderKey,
         QStringLiteral("https://api.anthropic.com"), QStringLiteral("sk-stored-provider-2")},
        {"nothing at all", "", "", "", {}, {}, {}, std::nullopt, {}, {}},
        {"blank values count as none", "  ", " ", "\t", QStringLiteral(" "), {}, {}, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackProviderServer::clearRouteEnvironment();
        // An empty field stands for an unset variable; the clear above has already removed any
        // value from the previous case.
        if (!c.envUrl.isEmpty())
            qputenv("PENMORIA_ANTHROPIC_URL", c.envUrl);
        if (!c.envKey.isEmpty())
            qputenv("PENMORIA_ANTHROPIC_KEY", c.envKey);
        if (!c.envApiKey.isEmpty())
            qputenv("PENMORIA_ANTHROPIC_API_KEY", c.envApiKey);
        // The settings address is written in every case, even when it is empty, so the previous
        // case's value never leaks into this one.
        UserDefaults::standard().setValue(RouteConfiguration::addressSettingsKey(ProviderRoute::Anthropic), c.settingsUrl);
        config.clearStoredKeys();
        config.setStoredKey(ProviderRoute::Anthropic, KeyKind::Partial, c.storedPartial);
        config.setStoredKey(ProviderRoute::Anthropic, KeyKind::Provider, c.storedProvider);

        // resolve returns a variant that holds either a ServiceEndpoint or a ClientError.
        const RouteConfiguration::Resolved resolved = config.resolve(ProviderRoute::Anthropic);
        if (!c.auth) {
            ASSERT_TRUE(std::holds_alternative<ClientError>(resolved));
            // An unconfigured route reports a fixed message that names the variables to set.
            EXPECT_EQ(std::get<ClientError>(resolved).localizedDescription(),
                      QStringLiteral("The Anthropic route is not configured: set PENMORIA_ANTHROPIC_URL and "
                                     "PENMORIA_ANTHROPIC_KEY, or PENMORIA_ANTHROPIC_API_KEY."));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<ServiceEndpoint>(resolved));
        const ServiceEndpoint endpoint = std::get<ServiceEndpoint>(resolved);
        EXPECT_EQ(endpoint.auth, *c.auth);
        EXPECT_EQ(endpoint.baseUrl, QUrl(c.url));
        EXPECT_EQ(endpoint.key, c.key);
    }
}

// Setting one route's provider key configures only that route and leaves the other three
// unresolved. The resolved endpoint then uses that route's public address.
TEST_F(RouteConfigurationTest, EachRouteReadsItsOwnVariablesAndPublicAddress) {
    struct Case {
        ProviderRoute route;
        const char* variable;
        const char* publicAddress;
    } cases[] = {
        {ProviderRoute::OpenAI, "PENMORIA_OPENAI_API_KEY", "https://api.openai.com"},
        {ProviderRoute::SpaceXAI, "PENMORIA_SPACEXAI_API_KEY", "https://api.x.ai"},
        {ProviderRoute::Anthropic, "PENMORIA_ANTHROPIC_API_KEY", "https://api.anthropic.com"},
        {ProviderRoute::Gemini, "PENMORIA_GEMINI_API_KEY", "https://generativelanguage.googleapis.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        LoopbackProviderServer::clearRouteEnvironment();
        qputenv(c.variable, "provider-key-for-this-route");
        for (const Case& other : cases) {
            // The inner loop resolves all four routes each time, so a variable that leaked into
            // another route would show up as a wrongly configured route.
            const bool configured = std::holds_alternative<ServiceEndpoint>(config.resolve(other.route));
            EXPECT_EQ(configured, other.route == c.route);
        }
        EXPECT_EQ(std::get<ServiceEndpoint>(config.resolve(c.route)).baseUrl, QUrl(QString::fromLatin1(c.publicAddress)));
    }
}

// Keys from the environment and from the store are both replaced by "[redacted]", whether they
// stand alone or inside longer text. The partial key is stored for the OpenAI route, yet it is
// still scrubbed.
TEST_F(RouteConfigurationTest, EveryKeyIsScrubbedFromPrintedText) {
    qputenv("PENMORIA_GEMINI_API_KEY", "AIzaEnvironmentKey0123456789");
    config.setStoredKey(ProviderRoute::OpenAI, KeyKind::Partial, QStringLiteral("stored-partial-key-abcdef"));
    (void)config.resolve(ProviderRoute::Gemini);
    EXPECT_EQ(Secrets::scrub(QStringLiteral("key=AIzaEnvironmentKey0123456789")), QStringLiteral("key=[redacted]"));
    EXPECT_EQ(Secrets::scrub(QStringLiteral("stored-partial-key-abcdef")), QStringLiteral("[redacted]"));
}

TEST_F(RouteConfigurationTest, AbsentSecretStoreIsNoKeyAndNeverHangs) {
    // In CI there is no secret service: the read answers "nothing" (or not at all) within the wait, and
    // the route reports itself unconfigured.
    config.setStoreWait(std::chrono::milliseconds(500));
    config.loadStoredKeys();
    QElapsedTimer clock;
    clock.start();
    const RouteConfiguration::Resolved resolved = QCoro::waitFor(config.endpoint(ProviderRoute::SpaceXAI));
    EXPECT_LT(clock.elapsed(), 1500);
    if (std::holds_alternative<ServiceEndpoint>(resolved))
        GTEST_SKIP() << "this desktop's secret store holds a SpaceXAI key";
    EXPECT_TRUE(std::get<ClientError>(resolved).localizedDescription().startsWith(QStringLiteral("The SpaceXAI route is not configured")));
}

TEST_F(RouteConfigurationTest, KeysToBeReadLaterAreWaitedForAsIfTheStoreWereAnswering) {
    // The application reads the store after its first frame; a prompt sent before then must not fail
    // as "not configured" when the key is in the store.
    using namespace std::chrono_literals;
    qputenv("PENMORIA_GEMINI_URL", "http://127.0.0.1:9");
    config.setStoreWait(600ms);
    // expectStoredKeys marks the store read as pending without starting it, so endpoint waits the
    // full 600 ms store wait. The 550 ms lower bound allows for timer slack. Because the address
    // is set, the route then resolves as an open server.
    config.expectStoredKeys();
    EXPECT_TRUE(config.isLoadingStoredKeys());
    QElapsedTimer clock;
    clock.start();
    const RouteConfiguration::Resolved resolved = QCoro::waitFor(config.endpoint(ProviderRoute::Gemini));
    EXPECT_GE(clock.elapsed(), 550);
    EXPECT_TRUE(std::holds_alternative<ServiceEndpoint>(resolved)); // an open server at the address

    // A key in the environment needs no store.
    qputenv("PENMORIA_OPENAI_API_KEY", "sk-environment-key-0123456789");
    clock.restart();
    EXPECT_TRUE(std::holds_alternative<ServiceEndpoint>(QCoro::waitFor(config.endpoint(ProviderRoute::OpenAI))));
    EXPECT_LT(clock.elapsed(), 300);
}

// The hold keeps the store read pending, so each wait has to end in one of three ways. In the
// first, the 600 ms limit passes and the address alone gives an open server. In the second, a key
// is stored and the hold released after 50 ms, and the wait ends early with that key. In the
// third, the canceller fires after 50 ms and the result is a Cancelled error.
TEST_F(RouteConfigurationTest, WaitForTheSecretStoreEndsAtItsAnswerTheCancelOrTheTimeLimit) {
    using namespace std::chrono_literals;
    qputenv("PENMORIA_GEMINI_URL", "http://127.0.0.1:9");
    config.setStoreWait(600ms);
    const auto timed = [this](const WaitCanceller* canceller) {
        QElapsedTimer clock;
        clock.start();
        const RouteConfiguration::Resolved resolved = QCoro::waitFor(config.endpoint(ProviderRoute::Gemini, canceller));
        return std::pair{clock.elapsed(), resolved};
    };

    config.holdStoredKeysForTesting(true);
    auto [waited, resolved] = timed(nullptr);
    EXPECT_GE(waited, 550);
    EXPECT_LT(waited, 1500);
    EXPECT_TRUE(std::holds_alternative<ServiceEndpoint>(resolved)); // an open server at the address

    // The timer has the config as its context, so its callback runs on the event loop that waitFor
    // spins during the next call.
    QTimer::singleShot(50ms, &config, [this] {
        config.setStoredKey(ProviderRoute::Gemini, KeyKind::Provider, QStringLiteral("AIzaStoredKey0123456789"));
        config.holdStoredKeysForTesting(false);
    });
    std::tie(waited, resolved) = timed(nullptr);
    EXPECT_LT(waited, 400);
    ASSERT_TRUE(std::holds_alternative<ServiceEndpoint>(resolved));
    EXPECT_EQ(std::get<ServiceEndpoint>(resolved).key, QStringLiteral("AIzaStoredKey0123456789"));

    config.holdStoredKeysForTesting(true);
    WaitCanceller canceller;
    // The canceller is the timer's context, so the cancel cannot fire after the canceller is gone.
    QTimer::singleShot(50ms, &canceller, &WaitCanceller::cancel);
    std::tie(waited, resolved) = timed(&canceller);
    // The hold is released right after the wait so that the assertions below cannot leave it set.
    config.holdStoredKeysForTesting(false);
    EXPECT_LT(waited, 400);
    ASSERT_TRUE(std::holds_alternative<ClientError>(resolved));
    EXPECT_EQ(std::get<ClientError>(resolved).kind(), ClientError::Kind::Cancelled);
}

} // namespace
