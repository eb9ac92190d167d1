/*
 * Backs the settings screen. The three sheet flags are plain fields, changed through one helper
 * that emits only on a real change. The haptics, age level, model and theme settings are read from
 * the defaults store on every access and written straight back. A single listener on the store
 * maps each changed key to its property's signal, so a write from any screen refreshes these
 * bindings. Static helpers turn a sync state and a sync folder into display text.
 */
#include "SettingsVM.h"

#include "AIModel.h"
#include "AppInformation.h"
#include "Console.h"
#include "SupportMail.h"
#include "ThemeColor.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace {

// The signal is passed as a member-function pointer so the three flag setters can share one
// compare, store and emit step; field must be a member of vm.
void setFlag(SettingsVM* vm, bool& field, bool value, void (SettingsVM::*changed)()) {
    if (field == value)
        return;
    field = value;
    Q_EMIT(vm->*changed)();
}

} // namespace

SettingsVM::SettingsVM(QObject* parent) : QObject(parent) {
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        // Keys other than these four are ignored; the theme key comes from ThemeColors rather than
        // being declared here.
        if (key == hapticsKey)
            Q_EMIT hapticsEnabledChanged();
        else if (key == ageLevelKey)
            Q_EMIT selectedAgeLevelChanged();
        else if (key == selectedModelKey)
            Q_EMIT selectedModelChanged();
        else if (key == ThemeColors::settingsKey)
            Q_EMIT themeColorChanged();
    });
}

void SettingsVM::setSupportViewPresented(bool value) {
    setFlag(this, m_supportViewPresented, value, &SettingsVM::supportViewPresentedChanged);
}

void SettingsVM::setModelsViewPresented(bool value) {
    setFlag(this, m_modelsViewPresented, value, &SettingsVM::modelsViewPresentedChanged);
}

void SettingsVM::setVoicesViewPresented(bool value) {
    setFlag(this, m_voicesViewPresented, value, &SettingsVM::voicesViewPresentedChanged);
}

bool SettingsVM::hapticsEnabled() const {
    // With no stored value, haptics count as enabled.
    return UserDefaults::standard().boolValue(hapticsKey, true);
}

void SettingsVM::setHapticsEnabled(bool value) {
    // No signal is emitted here; the notify is left to the store listener set up in the
    // constructor.
    UserDefaults::standard().setValue(hapticsKey, value);
}

QStringList SettingsVM::ageLevels() const {
    // Order matters: the first entry is the fallback for an absent or unknown stored value, and
    // the positions give selectedAgeLevelIndex. For example, a stored "14-17" reads as index 1.
    return {QStringLiteral("18+"), QStringLiteral("14-17"), QStringLiteral("11-13"), QStringLiteral("4-10")};
}

QString SettingsVM::selectedAgeLevel() const {
    const QString stored = UserDefaults::standard().stringValue(ageLevelKey, QString());
    return ageLevels().contains(stored) ? stored : ageLevels().constFirst();
}

void SettingsVM::setSelectedAgeLevel(const QString& level) {
    // A level outside the list leaves the store unchanged.
    if (ageLevels().contains(level))
        UserDefaults::standard().setValue(ageLevelKey, level);
}

QString SettingsVM::selectedModel() const {
    return ModelTypes::rawValue(UserDefaults::standard().enumValue(selectedModelKey, ModelType::gpt4o));
}

QString SettingsVM::themeColor() const {
    return ThemeColors::rawValue(ThemeColors::stored());
}

void SettingsVM::setThemeColor(const QString& rawValue) {
    // An unknown raw value stores nothing, so the current colour stays.
    if (const std::optional<ThemeColor> color = ThemeColors::fromRawValue(rawValue))
        ThemeColors::store(*color);
}

SettingsVM::SyncStatusText SettingsVM::syncStatusText(const SyncState& state, const QLocale& locale) {
    const auto written = [&locale](const QDateTime& date) { return locale.toString(date, QLocale::ShortFormat); };
    // In progress shows the start time, while success and failure show the end time. Not started,
    // or a value outside the listed cases, gets no date.
    switch (state.kind()) {
    case SyncState::Kind::inProgress: return {QStringLiteral("Sync In Progress"), written(state.started())};
    case SyncState::Kind::succeeded: return {QStringLiteral("Sync Successful"), written(state.ended())};
    case SyncState::Kind::failed: return {QStringLiteral("Sync Failed"), written(state.ended())};
    case SyncState::Kind::notStarted: break;
    }
    return {QStringLiteral("Sync Did Not Start"), std::nullopt};
}

QString SettingsVM::syncFolderDescription(const QString& path, bool setByEnvironment) {
    // An empty path takes precedence over the environment flag.
    if (path.isEmpty()) {
        return QStringLiteral("No sync folder chosen. Choose a folder that a file-sync service (Syncthing, "
                              "Nextcloud, a network share) keeps in step between your computers.");
    }
    if (setByEnvironment)
        return QStringLiteral("Sync folder, set by PENMORIA_SYNC_DIR: ") + path;
    return QStringLiteral("Sync folder: ") + path;
}

void SettingsVM::openReviewPage() const {
    QDesktopServices::openUrl(QUrl(AppInformation::desktopReviewURL()));
}

void SettingsVM::openPrivacyPolicy() const {
    QDesktopServices::openUrl(QUrl(AppInformation::privacyPolicyURL()));
}

void SettingsVM::openTermsOfUse() const {
    QDesktopServices::openUrl(QUrl(AppInformation::termsOfUseURL()));
}

void SettingsVM::logModelChange() const {
    // The model is read from the store at call time, so the log names whatever is stored now.
    Console::print(QStringLiteral("Changed model to ") + selectedModel());
}

void SettingsVM::copyShareLink() const {
    QGuiApplication::clipboard()->setText(AppInformation::appStoreShareURL());
}

void SettingsVM::mailShareLink() const {
    // With an empty address and subject, the mailto address carries only a body field holding the
    // share link.
    QDesktopServices::openUrl(SupportMail::mailtoUrl(QString(), QString(), AppInformation::appStoreShareURL()));
}
