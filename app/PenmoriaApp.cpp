#include "PenmoriaApp.h"

#include "ChatProvider.h"
#include "PersistenceController.h"
#include "RouteConfiguration.h"
#include "Secrets.h"
#include "UserDefaults.h"

PenmoriaApp::PenmoriaApp(Start start, QObject* parent) : QObject(parent) {
    // Keys are scrubbed from every message before anything can print one.
    Secrets::installMessageFilter();
    registerDefaults();
    ChatProvider::configureClientKit();
    if (start == Start::Complete)
        finishStart();
    else
        RouteConfiguration::shared().expectStoredKeys();
    // The workspace does its once-per-launch work the first time it is shown.
    UserDefaults::standard().setValue(QStringLiteral("firstAppOpen"), false);
}

void PenmoriaApp::finishStart() {
    PersistenceController::shared();
    RouteConfiguration::shared().loadStoredKeys();
}

PersistenceController& PenmoriaApp::persistenceController() {
    return PersistenceController::shared();
}

void PenmoriaApp::registerDefaults() {
    UserDefaults::standard().registerDefaults({
        {QStringLiteral("hapticFeedback"), true},
        {QStringLiteral("appOpenCount"), 0},
        {QStringLiteral("onboardingPresented"), false},
        {QStringLiteral("firstAppOpen"), false},
    });
}
