#include "PenmoriaApp.h"

#include "ChatProvider.h"
#include "PersistenceController.h"
#include "Secrets.h"
#include "UserDefaults.h"

namespace {

// Keys are scrubbed from every message before anything can print one.
PersistenceController& startStore() {
    Secrets::installMessageFilter();
    return PersistenceController::shared();
}

} // namespace

PenmoriaApp::PenmoriaApp(QObject* parent) : QObject(parent), m_persistenceController(startStore()) {
    registerDefaults();
    ChatProvider::configureClientKit();
    // The workspace does its once-per-launch work the first time it is shown.
    UserDefaults::standard().setValue(QStringLiteral("firstAppOpen"), false);
}

void PenmoriaApp::registerDefaults() {
    UserDefaults::standard().registerDefaults({
        {QStringLiteral("hapticFeedback"), true},
        {QStringLiteral("appOpenCount"), 0},
        {QStringLiteral("onboardingPresented"), false},
        {QStringLiteral("firstAppOpen"), false},
    });
}
