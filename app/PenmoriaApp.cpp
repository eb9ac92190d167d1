#include "PenmoriaApp.h"

#include "ChatProvider.h"
#include "PersistenceController.h"
#include "RouteConfiguration.h"
#include "Secrets.h"
#include "UserDefaults.h"

namespace {

// Keys are scrubbed from every message before anything can print one.
PersistenceController& startStore() {
    Secrets::installMessageFilter();
    return PersistenceController::shared();
}

} // namespace

PenmoriaApp::PenmoriaApp(StoredKeys storedKeys, QObject* parent)
    : QObject(parent), m_persistenceController(startStore()) {
    registerDefaults();
    ChatProvider::configureClientKit();
    if (storedKeys == StoredKeys::ReadNow)
        readStoredKeys();
    else
        RouteConfiguration::shared().expectStoredKeys();
    // The workspace does its once-per-launch work the first time it is shown.
    UserDefaults::standard().setValue(QStringLiteral("firstAppOpen"), false);
}

void PenmoriaApp::readStoredKeys() {
    RouteConfiguration::shared().loadStoredKeys();
}

void PenmoriaApp::registerDefaults() {
    UserDefaults::standard().registerDefaults({
        {QStringLiteral("hapticFeedback"), true},
        {QStringLiteral("appOpenCount"), 0},
        {QStringLiteral("onboardingPresented"), false},
        {QStringLiteral("firstAppOpen"), false},
    });
}
