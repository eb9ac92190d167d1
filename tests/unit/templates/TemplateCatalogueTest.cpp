/*
 * Checks the fixed template catalogue: the five main tools and 32 general templates come back in a
 * set order, with identities that stay the same across reads and are all distinct, while a freshly
 * made Template gets a new one. A second test splits every prompt to count its blanks and groups
 * the names by symbol.
 */
#include "Template.h"
#include "TemplateStoreSupport.h"
#include "TemplateText.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts placeholder blocks by adding each comparison's bool as 1 or 0, so "Translate this text:
// ______ to ______" gives 2.
int blanks(const QString& prompt) {
    int count = 0;
    for (const TemplateText::Block& block : TemplateText::split(prompt))
        count += block.type == CustomTemplateItemType::placeholder;
    return count;
}

} // namespace

TEST(TemplateCatalogue, ListsInOrderWithStableIdentities) {
    const QList<Template>& tools = Template::mainTemplates();
    const QList<Template>& general = Template::allTemplates();
    EXPECT_EQ(names(tools), (QStringList{u"Writer"_s, u"Paraphrase"_s, u"Proofread"_s, u"Translate"_s, u"Plagiarism"_s}));
    ASSERT_EQ(general.size(), 32);
    EXPECT_EQ(general.first().name, QStringLiteral("Email"));
    EXPECT_EQ(general.last().name, QStringLiteral("Tell Me"));
    EXPECT_EQ(general.last().prompt, QStringLiteral("What is ______ ? Tell me about it"));
    EXPECT_EQ(tools.at(3).prompt, QStringLiteral("Translate this text: ______ to ______"));
    EXPECT_EQ(tools.at(3).symbol, QStringLiteral("globe"));

    // A second read gives the same values, identities included; every identity is its own.
    const QList<Template> again = Template::mainTemplates() + Template::allTemplates();
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < again.size(); ++i) {
        // The combined list holds the 5 tools first, so index i maps to tools for i < 5 and to
        // general at i - 5 after that.
        const Template& first = i < 5 ? tools.at(i) : general.at(i - 5);
        EXPECT_EQ(again.at(i).id, first.id);
        EXPECT_FALSE(again.at(i).id.isNull());
        ids.insert(again.at(i).id);
    }
    // 5 + 32 = 37 distinct ids means no identity is shared.
    EXPECT_EQ(ids.size(), 37);
    // A template made elsewhere is a new identity.
    EXPECT_NE(Template().id, Template().id);
}

TEST(TemplateCatalogue, BlanksAreWholeWordsAndSymbolsRepeatOnlyOnce) {
    QStringList twoBlanks;
    QHash<QString, QStringList> bySymbol;
    for (const Template& entry : Template::mainTemplates() + Template::allTemplates()) {
        const int count = blanks(entry.prompt);
        EXPECT_GE(count, 1) << entry.name.toStdString();
        // Every token in the text is a blank the split finds.
        EXPECT_EQ(count, entry.prompt.count(TemplateText::storedToken)) << entry.name.toStdString();
        if (count == 2)
            twoBlanks << entry.name;
        bySymbol[entry.symbol] << entry.name;
    }
    // The order follows the loop, main tools before general ones.
    EXPECT_EQ(twoBlanks, (QStringList{u"Writer"_s, u"Translate"_s, u"Email"_s, u"Difference"_s}));
    for (auto it = bySymbol.cbegin(); it != bySymbol.cend(); ++it) {
        // QHash order is arbitrary, but each name list keeps insertion order, so Essay comes
        // before Define.
        if (it.key() == QStringLiteral("text.book.closed"))
            EXPECT_EQ(it.value(), (QStringList{u"Essay"_s, u"Define"_s}));
        else
            EXPECT_EQ(it.value().size(), 1) << it.key().toStdString();
    }
}
