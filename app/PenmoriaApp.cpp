#include "PenmoriaApp.h"

#include "Secrets.h"
#include "UserDefaults.h"

PenmoriaApp::PenmoriaApp(QObject* parent) : QObject(parent) {
    Secrets::installMessageFilter();
    registerDefaults();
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
