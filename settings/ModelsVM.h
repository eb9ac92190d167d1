#pragma once

#include "AIModel.h"
#include "ModelPicker.h"
#include "OpenAIStatusFetch.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The model picker's state: the search, the stored choice, the provider sections the grid shows and
// OpenAI's status badge. One per presentation of the picker; the running status fetch goes with it.
//   sections: [{provider (raw value), displayName, headerLogo, cardLogo, models: [{type (raw value), name, details}]}],
//             only the providers with entries left by the search, in provider order.
class ModelsVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString selectedModel READ selectedModel NOTIFY selectedModelChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY searchTextChanged)
    Q_PROPERTY(bool noModelsFound READ noModelsFound NOTIFY searchTextChanged)
    Q_PROPERTY(bool statusKnown READ statusKnown NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(StatusColor statusColor READ statusColor NOTIFY statusChanged)
    Q_PROPERTY(bool statusIssue READ statusIssue NOTIFY statusChanged)
    Q_PROPERTY(bool fetchingStatus READ fetchingStatus NOTIFY fetchingStatusChanged)
public:
    enum class StatusColor { Secondary, Green, Yellow, Red };
    Q_ENUM(StatusColor)

    static inline const QString selectedModelKey = QStringLiteral("selectedModel2");

    explicit ModelsVM(QObject* parent = nullptr);
    ~ModelsVM() override;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // The stored type's case name; gpt4o when the key is absent or names no case.
    QString selectedModel() const;
    QVariantList sections() const;
    bool noModelsFound() const;

    bool statusKnown() const { return m_rawStatus.has_value(); }
    QString statusText() const { return status().text; }
    StatusColor statusColor() const;
    bool statusIssue() const { return status().issue; }
    bool fetchingStatus() const { return m_fetch.isRunning(); }
    void setRawStatus(std::optional<QString> raw);

    // Each time the picker is shown: the stored choice is validated and the status fetched.
    Q_INVOKABLE void appear();
    // A stored type that the selectable list does not hold becomes gpt4o.
    Q_INVOKABLE void validateSelection();
    Q_INVOKABLE void fetchOpenAIStatus();
    // A card's tap: the selection haptic, then the type is stored. The screen closes itself.
    Q_INVOKABLE void selectWithHaptic(const QString& type);
    Q_INVOKABLE void select(const QString& type);
    // The provider's status page (raw value), opened in the browser.
    Q_INVOKABLE void openStatusPage(const QString& provider) const;

Q_SIGNALS:
    void searchTextChanged();
    void selectedModelChanged();
    void statusChanged();
    void fetchingStatusChanged();

private:
    ModelPicker::OpenAIStatus status() const { return ModelPicker::openAIStatus(m_rawStatus); }

    QString m_searchText;
    std::optional<QString> m_rawStatus;
    OpenAIStatusFetch m_fetch;
};
