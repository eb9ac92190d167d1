#pragma once

#include <QList>
#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// The model catalogue: made once per process, never stored. What persists is only the ModelType,
// by case name, under "selectedModel2".
namespace Catalogue {
Q_NAMESPACE

// Case order indexes the prompt-length limit table; raw values are the case names.
enum class ModelType {
    gpt4o,
    gpt41,
    gpt5,
    gpt54,
    gpt56Luna,
    grok43,
    grok45,
    grok46,
    claudeSonnet5,
    gemini35Flash,
    gpt4oSearch,
};
Q_ENUM_NS(ModelType)

enum class AIModelProvider { openAI, spaceXAI, anthropic, google };
Q_ENUM_NS(AIModelProvider)

} // namespace Catalogue

using Catalogue::AIModelProvider;
using Catalogue::ModelType;

namespace ModelTypes {
QList<ModelType> allCases();
QString rawValue(ModelType type);
std::optional<ModelType> fromRawValue(const QString& raw);
int position(ModelType type);
} // namespace ModelTypes

namespace AIModelProviders {
QList<AIModelProvider> allCases();
QString rawValue(AIModelProvider provider);
std::optional<AIModelProvider> fromRawValue(const QString& raw);
QString displayName(AIModelProvider provider);
} // namespace AIModelProviders

struct AIModel {
    QUuid id;
    QString name;
    QString modelID;
    ModelType type;
    AIModelProvider provider;

    QString details() const;

    static const AIModel& gpt4o();
    static const AIModel& gpt41();
    static const AIModel& gpt5();
    static const AIModel& gpt54();
    static const AIModel& gpt56Luna();
    static const AIModel& grok43();
    static const AIModel& grok45();
    static const AIModel& grok46();
    static const AIModel& claudeSonnet5();
    static const AIModel& gemini35Flash();
    static const AIModel& searchModel();

    // The ten selectable entries, in order (copies of the static members, same ids).
    static const QList<AIModel>& all();

    // The entry that answers a request: the search model in Search Mode, else the first entry of
    // all() with the type, else gpt4o.
    static const AIModel& resolve(ModelType requested, bool searchEnabled);

    // Whether the selectable list has an entry of this type (the stored choice is reset otherwise).
    static bool isSelectable(ModelType type);
};
