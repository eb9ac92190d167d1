/*
 * Defines the fixed model catalogue and the helpers for its two enumerations. Each entry is a
 * function-local static built on its first call with a fresh random id, so ids stay the same
 * within a run but not across runs. all() copies ten entries into a list that leaves searchModel
 * out, and resolve() and isSelectable() search that list by type. The enum helpers forward to
 * EnumRawValues, while displayName and details map each case to fixed text.
 */
#include "AIModel.h"

#include "EnumRawValues.h"

#include <algorithm>

namespace ModelTypes {
QList<ModelType> allCases() { return EnumRawValues::allCases<ModelType>(); }
QString rawValue(ModelType type) { return EnumRawValues::rawValue(type); }
std::optional<ModelType> fromRawValue(const QString& raw) { return EnumRawValues::fromRawValue<ModelType>(raw); }
// The scoped enum has no explicit values, so this is the case's place in the declaration: gpt4o
// gives 0 and gpt4oSearch gives 10.
int position(ModelType type) { return int(type); }
} // namespace ModelTypes

namespace AIModelProviders {
QList<AIModelProvider> allCases() { return EnumRawValues::allCases<AIModelProvider>(); }
QString rawValue(AIModelProvider provider) { return EnumRawValues::rawValue(provider); }
std::optional<AIModelProvider> fromRawValue(const QString& raw) {
    return EnumRawValues::fromRawValue<AIModelProvider>(raw);
}
// Fixed display text per provider; the empty string after the switch is returned only for a value
// outside the four declared cases.
QString displayName(AIModelProvider provider) {
    switch (provider) {
    case AIModelProvider::openAI:
        return QStringLiteral("OpenAI");
    case AIModelProvider::spaceXAI:
        return QStringLiteral("SpaceXAI");
    case AIModelProvider::anthropic:
        return QStringLiteral("Anthropic");
    case AIModelProvider::google:
        return QStringLiteral("Google");
    }
    return {};
}
} // namespace AIModelProviders

namespace {
// Function-local statics: made on first use, once, safe against concurrent first use.
#define PENMORIA_ENTRY(fn, nameText, modelIdText, typeCase, providerCase)                                \
    const AIModel& AIModel::fn() {                                                                         \
        static const AIModel entry{QUuid::createUuid(), QStringLiteral(nameText), QStringLiteral(modelIdText), \
                                   ModelType::typeCase, AIModelProvider::providerCase};                  \
        return entry;                                                                                      \
    }
} // namespace

// The define sits inside the unnamed namespace, but macros ignore scopes, so each line expands
// here into a definition of the AIModel member named by its first argument. The function name and
// the type case need not match: searchModel carries the gpt4oSearch type.
PENMORIA_ENTRY(gpt4o, "GPT-4o", "gpt-4o-mini", gpt4o, openAI)
PENMORIA_ENTRY(gpt41, "GPT-4.1", "gpt-4.1-mini", gpt41, openAI)
PENMORIA_ENTRY(gpt5, "GPT-5", "gpt-5-mini", gpt5, openAI)
PENMORIA_ENTRY(gpt54, "GPT-5.4", "gpt-5.4-mini", gpt54, openAI)
PENMORIA_ENTRY(gpt56Luna, "GPT-5.6 Luna", "gpt-5.6-luna", gpt56Luna, openAI)
PENMORIA_ENTRY(grok43, "Grok 4.3", "grok-4.3", grok43, spaceXAI)
PENMORIA_ENTRY(grok45, "Grok 4.5", "grok-4.5", grok45, spaceXAI)
PENMORIA_ENTRY(grok46, "Grok 4.6", "grok-4.6", grok46, spaceXAI)
PENMORIA_ENTRY(claudeSonnet5, "Claude Sonnet 5", "claude-sonnet-5", claudeSonnet5, anthropic)
PENMORIA_ENTRY(gemini35Flash, "Gemini 3.1 Flash-Lite", "gemini-3.1-flash-lite", gemini35Flash, google)
PENMORIA_ENTRY(searchModel, "GPT-5.4 Mini Search", "gpt-5.4-mini", gpt4oSearch, openAI)
#undef PENMORIA_ENTRY

const QList<AIModel>& AIModel::all() {
    // Built on the first call from copies of the entries, which brings each of the ten statics
    // into being; the copies keep the entries' ids, and searchModel is left out, so it is never
    // selectable.
    static const QList<AIModel> list{gpt4o(),  gpt41(),  gpt5(),   gpt54(),         gpt56Luna(),
                                     grok43(), grok45(), grok46(), claudeSonnet5(), gemini35Flash()};
    return list;
}

// With searchEnabled the requested type is ignored. Otherwise a linear search: resolve(grok45,
// false) returns the seventh entry of all(), while resolve(gpt4oSearch, false) finds nothing,
// since that type is only on searchModel, and falls back to gpt4o.
const AIModel& AIModel::resolve(ModelType requested, bool searchEnabled) {
    if (searchEnabled)
        return searchModel();
    const auto& list = all();
    const auto it = std::find_if(list.begin(), list.end(), [&](const AIModel& m) { return m.type == requested; });
    return it != list.end() ? *it : gpt4o();
}

bool AIModel::isSelectable(ModelType type) {
    const auto& list = all();
    // The same match as resolve without the fallback, so isSelectable(gpt4oSearch) is false.
    return std::any_of(list.begin(), list.end(), [&](const AIModel& m) { return m.type == type; });
}

QString AIModel::details() const {
    // Text is chosen by type, not by entry, so searchModel gets the gpt4oSearch text; the empty
    // return below is reached only for a value outside the declared cases.
    switch (type) {
    case ModelType::gpt4o:
        return QStringLiteral("Highly capable and intelligent model ideal for complex writing, reasoning, and structured text tasks.");
    case ModelType::gpt41:
        return QStringLiteral("Designed for advanced problem solving and handling complex writing tasks across various domains.");
    case ModelType::gpt5:
        return QStringLiteral("The best model for taking on complex tasks across domains.");
    case ModelType::gpt54:
        return QStringLiteral("Use for your most important work when you want deeper reasoning, stronger wording, and a more refined final draft.");
    case ModelType::gpt56Luna:
        return QStringLiteral("A premium model for sophisticated writing, nuanced reasoning, and highly polished final drafts.");
    case ModelType::grok43:
        return QStringLiteral("Great for fast, creative writing help, sharp rewrites, brainstorming, and flexible everyday drafts.");
    case ModelType::grok45:
        return QStringLiteral("An intelligent model for complex writing, engineering, and sophisticated workflow tasks.");
    case ModelType::grok46:
        return QStringLiteral("A frontier model for advanced writing, agentic tasks, and demanding knowledge work.");
    case ModelType::claudeSonnet5:
        return QStringLiteral("The best combination of speed and intelligence for polished writing, editing, and complex drafting.");
    case ModelType::gemini35Flash:
        return QStringLiteral("A fast, cost-effective model for everyday writing, summarizing, and lightweight drafting tasks.");
    case ModelType::gpt4oSearch:
        return QStringLiteral("Specialized for AI-powered search and knowledge tasks. Ideal for answering questions, finding information, and summarizing sources with precision.");
    }
    return {};
}
