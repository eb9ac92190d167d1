#pragma once

#include "SyncMonitor.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The settings screen's state: the flags of its three sheets and the four settings it shows, each
// read from the user defaults at every access and written at once on change. One per presentation
// of the screen.
class SettingsVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool supportViewPresented READ supportViewPresented WRITE setSupportViewPresented NOTIFY supportViewPresentedChanged)
    Q_PROPERTY(bool modelsViewPresented READ modelsViewPresented WRITE setModelsViewPresented NOTIFY modelsViewPresentedChanged)
    Q_PROPERTY(bool voicesViewPresented READ voicesViewPresented WRITE setVoicesViewPresented NOTIFY voicesViewPresentedChanged)
    Q_PROPERTY(bool hapticsEnabled READ hapticsEnabled WRITE setHapticsEnabled NOTIFY hapticsEnabledChanged)
    Q_PROPERTY(QString selectedAgeLevel READ selectedAgeLevel WRITE setSelectedAgeLevel NOTIFY selectedAgeLevelChanged)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY selectedModelChanged)
    // The bubble colour's raw value (case name).
    Q_PROPERTY(QString themeColor READ themeColor WRITE setThemeColor NOTIFY themeColorChanged)
    Q_PROPERTY(QStringList ageLevels READ ageLevels CONSTANT)
    Q_PROPERTY(int selectedAgeLevelIndex READ selectedAgeLevelIndex NOTIFY selectedAgeLevelChanged)
public:
    static inline const QString hapticsKey = QStringLiteral("hapticFeedback");
    static inline const QString ageLevelKey = QStringLiteral("selectedAgeLevel");
    static inline const QString selectedModelKey = QStringLiteral("selectedModel2");

    explicit SettingsVM(QObject* parent = nullptr);

    bool supportViewPresented() const { return m_supportViewPresented; }
    void setSupportViewPresented(bool value);
    bool modelsViewPresented() const { return m_modelsViewPresented; }
    void setModelsViewPresented(bool value);
    bool voicesViewPresented() const { return m_voicesViewPresented; }
    void setVoicesViewPresented(bool value);

    bool hapticsEnabled() const;
    void setHapticsEnabled(bool value);
    // "18+" when absent or not one of ageLevels.
    QString selectedAgeLevel() const;
    void setSelectedAgeLevel(const QString& level);
    QString selectedModel() const;
    QString themeColor() const;
    void setThemeColor(const QString& rawValue);
    QStringList ageLevels() const;
    int selectedAgeLevelIndex() const { return int(ageLevels().indexOf(selectedAgeLevel())); }

    // The sync row's two lines for a state: "Sync In Progress" with its start, "Sync Successful" or
    // "Sync Failed" with its end, "Sync Did Not Start" alone. Dates in the locale's short date and
    // short time.
    struct SyncStatusText {
        QString status;
        std::optional<QString> date;
    };
    static SyncStatusText syncStatusText(const SyncState& state, const QLocale& locale = QLocale());

    // The line under the sync row: which folder the machines share, or how to choose one.
    static QString syncFolderDescription(const QString& path, bool setByEnvironment);

    // The store's review page; on the desktop its web page.
    Q_INVOKABLE void openReviewPage() const;
    Q_INVOKABLE void openPrivacyPolicy() const;
    Q_INVOKABLE void openTermsOfUse() const;
    // The model picker has closed: the console names the model now chosen, changed or not.
    Q_INVOKABLE void logModelChange() const;
    // "Share Penmoria": the store page's address onto the clipboard, or into a new e-mail.
    Q_INVOKABLE void copyShareLink() const;
    Q_INVOKABLE void mailShareLink() const;

Q_SIGNALS:
    void supportViewPresentedChanged();
    void modelsViewPresentedChanged();
    void voicesViewPresentedChanged();
    void hapticsEnabledChanged();
    void selectedAgeLevelChanged();
    void selectedModelChanged();
    void themeColorChanged();

private:
    bool m_supportViewPresented = false;
    bool m_modelsViewPresented = false;
    bool m_voicesViewPresented = false;
};
