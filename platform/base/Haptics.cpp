/*
 * Counts each haptic request by kind and emits requested for it. The two free functions ask only
 * when the "hapticFeedback" setting allows it, and an unset setting counts as true.
 */
#include "Haptics.h"

#include "UserDefaults.h"

Haptics& Haptics::shared() {
    static Haptics instance;
    return instance;
}

void Haptics::selectionChanged() {
    ++m_selection;
    Q_EMIT requested(Kind::Selection);
}

void Haptics::notifySuccess() {
    ++m_success;
    Q_EMIT requested(Kind::Success);
}

// Resets only the counts and emits nothing.
void Haptics::resetCounts() {
    m_selection = 0;
    m_success = 0;
}

void selectionHapticIfEnabled() {
    if (UserDefaults::standard().boolValue(QStringLiteral("hapticFeedback"), true))
        Haptics::shared().selectionChanged();
}

void successHapticIfEnabled() {
    if (UserDefaults::standard().boolValue(QStringLiteral("hapticFeedback"), true))
        Haptics::shared().notifySuccess();
}
