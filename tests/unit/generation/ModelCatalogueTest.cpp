/*
 * Checks the model catalogue and its enum helpers. The tests cover the order and ids of the
 * selectable entries, which entry answers a request with or without search, the exact round trip
 * between ModelType values and their raw strings, and how a stored choice that names no case falls
 * back to the default. The last test requires every entry to have a description.
 */
#include "AIModel.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

TEST(ModelCatalogue, SelectableListIsTheTenEntriesInOrderWithStableIds) {
    const QList<AIModel>& all = AIModel::all();
    ASSERT_EQ(all.size(), 10);
    const QStringList names{QStringLiteral("GPT-4o"),       QStringLiteral("GPT-4.1"),  QStringLiteral("GPT-5"),
                            QStringLiteral("GPT-5.4"),      QStringLiteral("GPT-5.6 Luna"),
                            QStringLiteral("Grok 4.3"),     QStringLiteral("Grok 4.5"), QStringLiteral("Grok 4.6"),
                            QStringLiteral("Claude Sonnet 5"), QStringLiteral("Gemini 3.1 Flash-Lite")};
    for (int i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, names[i]);
        // The enum value of each selectable model equals its position in the list, so the ten
        // entries are numbered 0 to 9 in catalogue order.
        EXPECT_EQ(int(all[i].type), i);
        // The search type is never among the selectable entries.
        EXPECT_NE(all[i].type, ModelType::gpt4oSearch);
    }
    // Copies of the static entries: same ids, and the same on every read in one run.
    EXPECT_EQ(all[0].id, AIModel::gpt4o().id);
    EXPECT_EQ(all[9].id, AIModel::gemini35Flash().id);
    EXPECT_EQ(AIModel::all()[3].id, all[3].id);
    // The search model is a separate entry with its own id, yet it sends the same modelID as
    // GPT-5.4.
    EXPECT_NE(AIModel::searchModel().id, AIModel::gpt54().id);
    EXPECT_EQ(AIModel::searchModel().modelID, AIModel::gpt54().modelID);
}

// With search set, the requested type is overridden, so Claude Sonnet 5 plus search is answered by
// the search entry using "gpt-5.4-mini". Without search, asking for gpt4oSearch falls back to the
// GPT-4o entry and "gpt-4o-mini".
TEST(ModelCatalogue, ResolvingARequest) {
    struct Case {
        ModelType requested;
        bool search;
        QString modelID;
        ModelType answeredBy;
    };
    const Case cases[] = {
        {ModelType::claudeSonnet5, true, QStringLiteral("gpt-5.4-mini"), ModelType::gpt4oSearch},
        {ModelType::gpt4oSearch, false, QStringLiteral("gpt-4o-mini"), ModelType::gpt4o},
        {ModelType::gpt54, false, QStringLiteral("gpt-5.4-mini"), ModelType::gpt54},
        {ModelType::gemini35Flash, false, QStringLiteral("gemini-3.1-flash-lite"), ModelType::gemini35Flash},
        {ModelType::grok46, false, QStringLiteral("grok-4.6"), ModelType::grok46},
    };
    for (const Case& c : cases) {
        const AIModel& entry = AIModel::resolve(c.requested, c.search);
        // On a failure, the raw name of the requested type is printed next to the mismatch.
        EXPECT_EQ(entry.modelID, c.modelID) << ModelTypes::rawValue(c.requested).toStdString();
        EXPECT_EQ(entry.type, c.answeredBy);
    }
    EXPECT_FALSE(AIModel::isSelectable(ModelType::gpt4oSearch));
}

TEST(ModelCatalogue, RawValuesAreCaseNamesBothWays) {
    for (ModelType type : ModelTypes::allCases())
        EXPECT_EQ(ModelTypes::fromRawValue(ModelTypes::rawValue(type)), type);
    // The list of all cases has one more member than the selectable list.
    EXPECT_EQ(ModelTypes::allCases().size(), 11);
    EXPECT_EQ(ModelTypes::rawValue(ModelType::gpt56Luna), QStringLiteral("gpt56Luna"));
    // Parsing is exact and case-sensitive. Model ids, other capitalisations, provider names,
    // qualified names and an empty string are all rejected. The last string is "gpt41" followed by
    // an embedded NUL and "x" (length 7), so a match that stops at the NUL must also fail.
    const QString notCases[] = {QStringLiteral("gpt-4o-mini"), QStringLiteral("GPT4O"), QStringLiteral("Gpt4o"), QString(),
                                QStringLiteral("openAI"), QStringLiteral("Catalogue::gpt41"),
                                QStringLiteral("Catalogue::ModelType::gpt41"), QString::fromUtf8("gpt41\0x", 7)};
    for (const QString& notACase : notCases)
        EXPECT_FALSE(ModelTypes::fromRawValue(notACase).has_value()) << notACase.toStdString();

    EXPECT_EQ(AIModelProviders::rawValue(AIModelProvider::spaceXAI), QStringLiteral("spaceXAI"));
    EXPECT_EQ(AIModelProviders::fromRawValue(QStringLiteral("google")), AIModelProvider::google);
    // Provider raw values are case-sensitive too: "google" parses but "Google" does not.
    EXPECT_FALSE(AIModelProviders::fromRawValue(QStringLiteral("Google")).has_value());
    EXPECT_EQ(AIModelProviders::displayName(AIModelProvider::openAI), QStringLiteral("OpenAI"));
}

// enumValue returns the given default both for a missing key and for a stored string that is no
// case name. A valid raw value such as "claudeSonnet5" is read back as its case.
TEST(ModelCatalogue, StoredChoiceThatIsNoCaseNameReadsAsTheDefault) {
    TestSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QStringLiteral("selectedModel2");
    EXPECT_EQ(defaults.enumValue(key, ModelType::gpt4o), ModelType::gpt4o);
    defaults.setValue(key, QStringLiteral("gpt-4o-mini"));
    EXPECT_EQ(defaults.enumValue(key, ModelType::gpt4o), ModelType::gpt4o);
    defaults.setValue(key, QStringLiteral("Catalogue::gpt41"));
    EXPECT_EQ(defaults.enumValue(key, ModelType::gpt4o), ModelType::gpt4o);
    defaults.setValue(key, QStringLiteral("claudeSonnet5"));
    EXPECT_EQ(defaults.enumValue(key, ModelType::gpt4o), ModelType::claudeSonnet5);
}

TEST(ModelCatalogue, EveryTypeHasItsDescription) {
    EXPECT_EQ(AIModel::gpt5().details(), QStringLiteral("The best model for taking on complex tasks across domains."));
    EXPECT_TRUE(AIModel::searchModel().details().startsWith(QStringLiteral("Specialized for AI-powered search")));
    for (const AIModel& model : AIModel::all())
        EXPECT_FALSE(model.details().isEmpty()) << model.name.toStdString();
}
