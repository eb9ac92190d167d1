/*
 * Backs the model picker screen. The search text filters provider sections that are rebuilt on
 * every read. The chosen model lives only in the user defaults store and reaches QML through the
 * store's change signal. The status badge is derived on each read from the last raw status the
 * fetch delivered. appear() starts each showing: it resets an unselectable stored choice, then
 * starts a fetch whose finished signal feeds setRawStatus.
 */
#include "ModelsVM.h"

#include "Haptics.h"
#include "StatusAddresses.h"
#include "UserDefaults.h"

ModelsVM::ModelsVM(QObject* parent) : QObject(parent) {
    // Nothing is cached here, so a write to this key from anywhere, select() included, is reported
    // through this one signal.
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == selectedModelKey)
            Q_EMIT selectedModelChanged();
    });
    // The fetch drops its reply before emitting finished, so fetchingStatus already reads false
    // when its signal follows.
    connect(&m_fetch, &OpenAIStatusFetch::finished, this, [this](std::optional<QString> description) {
        setRawStatus(std::move(description));
        Q_EMIT fetchingStatusChanged();
    });
}

ModelsVM::~ModelsVM() = default;

void ModelsVM::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

QString ModelsVM::selectedModel() const {
    return ModelTypes::rawValue(UserDefaults::standard().enumValue(selectedModelKey, ModelType::gpt4o));
}

QVariantList ModelsVM::sections() const {
    QVariantList sections;
    for (const AIModelProvider provider : AIModelProviders::allCases()) {
        const QList<AIModel> entries = ModelPicker::models(provider, m_searchText);
        // A provider with no entries left by the search gets no section, so a search that matches
        // one provider's models yields a single section.
        if (entries.isEmpty())
            continue;
        QVariantList cards;
        for (const AIModel& model : entries) {
            cards.append(QVariantMap{
                {QStringLiteral("type"), ModelTypes::rawValue(model.type)},
                {QStringLiteral("name"), model.name},
                {QStringLiteral("details"), model.details()},
            });
        }
        sections.append(QVariantMap{
            {QStringLiteral("provider"), AIModelProviders::rawValue(provider)},
            {QStringLiteral("displayName"), AIModelProviders::displayName(provider)},
            {QStringLiteral("headerLogo"), ModelPicker::headerLogo(provider)},
            {QStringLiteral("cardLogo"), ModelPicker::cardLogo(provider)},
            {QStringLiteral("models"), cards},
        });
    }
    return sections;
}

bool ModelsVM::noModelsFound() const {
    return ModelPicker::matchesSearch(AIModel::all(), m_searchText).isEmpty();
}

ModelsVM::StatusColor ModelsVM::statusColor() const {
    // secondary, and any value not matched by a case, shows as Secondary.
    switch (status().color) {
    case ModelPicker::StatusColor::green: return StatusColor::Green;
    case ModelPicker::StatusColor::yellow: return StatusColor::Yellow;
    case ModelPicker::StatusColor::red: return StatusColor::Red;
    case ModelPicker::StatusColor::secondary: break;
    }
    return StatusColor::Secondary;
}

void ModelsVM::setRawStatus(std::optional<QString> raw) {
    // Two empty optionals compare equal, so repeated failed fetches emit no further statusChanged.
    if (raw == m_rawStatus)
        return;
    m_rawStatus = std::move(raw);
    Q_EMIT statusChanged();
}

void ModelsVM::appear() {
    validateSelection();
    fetchOpenAIStatus();
}

void ModelsVM::validateSelection() {
    const ModelType stored = UserDefaults::standard().enumValue(selectedModelKey, ModelType::gpt4o);
    if (!AIModel::isSelectable(stored))
        UserDefaults::standard().setEnumValue(selectedModelKey, ModelType::gpt4o);
}

void ModelsVM::fetchOpenAIStatus() {
    // A fetch that is still running is cancelled first, which emits finished with no value, so the
    // badge drops to unknown before the new request goes out.
    m_fetch.start(StatusAddresses::statusDocument());
    Q_EMIT fetchingStatusChanged();
}

void ModelsVM::selectWithHaptic(const QString& type) {
    selectionHapticIfEnabled();
    select(type);
}

void ModelsVM::select(const QString& type) {
    const std::optional<ModelType> chosen = ModelTypes::fromRawValue(type);
    // A string that names no model type stores nothing.
    if (!chosen)
        return;
    UserDefaults::standard().setEnumValue(selectedModelKey, *chosen);
}

void ModelsVM::openStatusPage(const QString& provider) const {
    StatusAddresses::openStatusPage(provider);
}
