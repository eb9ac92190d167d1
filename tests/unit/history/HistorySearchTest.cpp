/*
 * Checks the history search against HistorySearch::matches, the rule applied record by record. It
 * runs a table of tricky searches (case, Unicode, markdown, FTS and SQL syntax, one or two
 * characters) through HistoryListModel, once walking every record and once narrowed by the index
 * from the first record on. Further tests cover an empty store, rapid keystrokes, very long or
 * missing fields, how previews and row texts are made, how an index query quotes its trigrams, and
 * how few candidates HistoryStoreReader walks once the index narrows a search.
 */
#include "HistorySearch.h"
#include "HistoryStoreReader.h"
#include "HistoryTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Record = HistoryStore::Record;

// Oldest first; the list shows them the other way round.
const QList<Record>& records() {
    // The third field set to false leaves "Undated answer" without a date; the cases expect it
    // after every dated record.
    static const QList<Record> list{
        {QStringLiteral("Été à Paris"), QStringLiteral("Le soleil brille.")},
        {QStringLiteral("Die Straße"), QStringLiteral("Eine GROSSE Stadt")},
        {QStringLiteral("İstanbul trip"), QStringLiteral("Plan the days")},
        {QStringLiteral("e\u0301te\u0301 decomposed"), QStringLiteral("combining marks")},
        {std::nullopt, QStringLiteral("Only in the **answer** text")},
        {QStringLiteral("Prompt only marker"), std::nullopt},
        {QStringLiteral("a b"), QStringLiteral("x")},
        {QStringLiteral("nospace"), QStringLiteral("nospace")},
        {QStringLiteral("quote \"NEAR\" OR *star*"), QStringLiteral("'); DROP TABLE PNContent; --")},
        {QStringLiteral("code"), QStringLiteral("```js\nlet x = 1;\n```\n# Heading\n")},
        {QStringLiteral("Undated answer"), QStringLiteral("no date at all"), false},
        {QStringLiteral("ΣΊΣΥΦΟΣ"), QStringLiteral("Greek")},
        {QStringLiteral("🎉 party"), QStringLiteral("emoji 🎉🎉")},
        {QStringLiteral("Ends with ✓"), QStringLiteral("Its answer ends with 終わ")},
    };
    return list;
}

// name becomes the gtest name of the instance, so it must be unique in the table.
struct SearchCase {
    const char* name;
    QString search;
    // The prompts (or answers, for a record without a prompt) found, newest first.
    QStringList found;
};

// The text that stands for a record in the expected lists: its prompt, else its answer, else
// empty.
QString label(const Record& record) { return record.prompt ? *record.prompt : record.response.value_or(QString()); }

class HistorySearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(HistorySearchTable, FindsWhatTheRuleFindsNewestFirst) {
    const SearchCase& c = GetParam();
    HistoryStore store;
    // Filled only after save, because primary keys are given when the records are stored.
    QHash<qint64, QString> labels;
    QList<PNContentPtr> added;
    for (const Record& record : records())
        added << store.add(record);
    store.save();
    for (qsizetype i = 0; i < added.size(); ++i)
        labels.insert(added[i]->primaryKey(), label(records()[i]));

    // The rule applied by brute force to every record in the store's own order.
    QList<qint64> expected;
    // The context returns the records newest first, the order the list shows, so expected can be
    // compared with the listed keys as they stand.
    for (const PNContentPtr& record : store.context().fetch<PNContent>()) {
        if (HistorySearch::matches(record->prompt(), record->response(), c.search))
            expected << record->primaryKey();
    }

    // Walking every record, and narrowed by the index from the first record on.
    for (const int recordsBeforeIndex : {1000, 0}) {
        SCOPED_TRACE(recordsBeforeIndex);
        HistoryListModel model(store.context(), store.path);
        model.setRecordsBeforeIndex(recordsBeforeIndex);
        model.setSearchText(c.search);
        ASSERT_TRUE(settle(model));
        const QList<qint64> listed = listedKeys(model);
        EXPECT_EQ(listed, expected);

        QStringList found;
        for (const qint64 key : listed)
            found << labels.value(key);
        // Labels make a failure readable and also check the expected lists written by hand in the
        // table.
        EXPECT_EQ(found, c.found);
        // An empty result must show "No Results Found" and not "No Chats", since the store has
        // records.
        EXPECT_EQ(model.content(),
                  c.found.isEmpty() ? HistoryListModel::Content::noResults : HistoryListModel::Content::rows);
    }
}

const QString answerOnly = QStringLiteral("Only in the **answer** text");

// Worked examples: " b" is not trimmed, so it finds "a b" and "Le soleil brille." but not
// "İstanbul trip", whose b has no space before it. "ON" finds "Only" twice and "PNContent" in the
// quoted answer. "prompt: code" finds nothing because column-filter syntax is matched as plain
// text. Quotes, stars, NEAR, OR and SQL fragments likewise only match records that hold them
// literally.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistorySearchTable,
    ::testing::Values(
        SearchCase{"UpperCaseFindsLowerCase", QStringLiteral("ÉTÉ À"), {QStringLiteral("Été à Paris")}},
        SearchCase{"LowerCaseFindsUpperCase", QStringLiteral("été"), {QStringLiteral("Été à Paris")}},
        // ß has no one-letter upper case: "STRASSE" lower-cases to "strasse", which no record holds.
        SearchCase{"SharpS", QStringLiteral("straße"), {QStringLiteral("Die Straße")}},
        SearchCase{"SharpSIsNotSs", QStringLiteral("STRASSE"), {}},
        SearchCase{"SsInAnswer", QStringLiteral("grosse"), {QStringLiteral("Die Straße")}},
        // "İ" lower-cases to "i" and a combining dot above, on both sides.
        SearchCase{"DottedCapitalI", QStringLiteral("İstanbul"), {QStringLiteral("İstanbul trip")}},
        SearchCase{"PlainIstanbulMissesDottedI", QStringLiteral("istanbul"), {}},
        // No normalisation: a decomposed é is not the precomposed one.
        SearchCase{"CombiningMarks", QStringLiteral("E\u0301TE\u0301"), {QStringLiteral("e\u0301te\u0301 decomposed")}},
        SearchCase{"PrecomposedMissesDecomposed", QStringLiteral("été d"), {}},
        SearchCase{"LoneCombiningMark", QStringLiteral("\u0301"), {QStringLiteral("e\u0301te\u0301 decomposed")}},
        SearchCase{"Emoji", QStringLiteral("🎉🎉"), {QStringLiteral("🎉 party")}},
        SearchCase{"OneSpace", QStringLiteral(" "),
                   {QStringLiteral("Ends with ✓"), QStringLiteral("🎉 party"), QStringLiteral("code"), QStringLiteral("quote \"NEAR\" OR *star*"),
                    QStringLiteral("a b"), QStringLiteral("Prompt only marker"), answerOnly,
                    QStringLiteral("e\u0301te\u0301 decomposed"), QStringLiteral("İstanbul trip"),
                    QStringLiteral("Die Straße"), QStringLiteral("Été à Paris"), QStringLiteral("Undated answer")}},
        SearchCase{"Untrimmed", QStringLiteral(" b"), {QStringLiteral("a b"), QStringLiteral("Été à Paris")}},
        SearchCase{"PromptOnly", QStringLiteral("marker"), {QStringLiteral("Prompt only marker")}},
        SearchCase{"AnswerOnly", QStringLiteral("IN THE"), {answerOnly}},
        SearchCase{"MarkdownOfTheAnswer", QStringLiteral("**answer**"), {answerOnly}},
        SearchCase{"CodeFence", QStringLiteral("```js"), {QStringLiteral("code")}},
        SearchCase{"HeadingMark", QStringLiteral("\n# head"), {QStringLiteral("code")}},
        SearchCase{"QuoteCharacter", QStringLiteral("\""), {QStringLiteral("quote \"NEAR\" OR *star*")}},
        SearchCase{"QuotedPhrase", QStringLiteral("\"near\" or"), {QStringLiteral("quote \"NEAR\" OR *star*")}},
        SearchCase{"Star", QStringLiteral("*star"), {QStringLiteral("quote \"NEAR\" OR *star*")}},
        SearchCase{"NearOperator", QStringLiteral("NEAR"), {QStringLiteral("quote \"NEAR\" OR *star*")}},
        SearchCase{"OrOperator", QStringLiteral("OR"), {QStringLiteral("quote \"NEAR\" OR *star*")}},
        SearchCase{"SqlInjection", QStringLiteral("'); DROP TABLE"), {QStringLiteral("quote \"NEAR\" OR *star*")}},
        SearchCase{"FtsColumnFilter", QStringLiteral("prompt: code"), {}},
        SearchCase{"TwoCharacters", QStringLiteral("ON"),
                   {QStringLiteral("quote \"NEAR\" OR *star*"), QStringLiteral("Prompt only marker"), answerOnly}},
        // One or two characters at the very end of a text, and ones no record holds.
        SearchCase{"LastCharacter", QStringLiteral("✓"), {QStringLiteral("Ends with ✓")}},
        SearchCase{"LastTwoCharacters", QStringLiteral("終わ"), {QStringLiteral("Ends with ✓")}},
        SearchCase{"SecondToLastCharacter", QStringLiteral("終"), {QStringLiteral("Ends with ✓")}},
        SearchCase{"WholeOneCharacterAnswer", QStringLiteral("X"),
                   {QStringLiteral("code"), QStringLiteral("a b"), answerOnly}},
        SearchCase{"OneCharacterNowhere", QStringLiteral("ж"), {}},
        SearchCase{"TwoCharactersNowhere", QStringLiteral("qz"), {}},
        SearchCase{"UndatedListedLast", QStringLiteral("date"), {QStringLiteral("Undated answer")}},
        SearchCase{"NothingMatches", QStringLiteral("zzzz"), {}}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST(HistorySearch, EmptySearchListsEveryRecord) {
    HistoryStore store;
    for (const Record& record : records())
        store.add(record);
    store.save();
    HistoryListModel model(store.context(), store.path);
    ASSERT_TRUE(settle(model));
    // All 14 records are listed with no search.
    EXPECT_EQ(model.rowCount(), records().size());
    model.setSearchText(QStringLiteral("zzzz"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.content(), HistoryListModel::Content::noResults);
    model.setSearchText(QString());
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.rowCount(), records().size());
}

// An empty store shows "No Chats" even while a search is typed.
TEST(HistorySearch, EmptyStoreShowsNoChatsWhateverTheSearch) {
    HistoryStore store;
    HistoryListModel model(store.context(), store.path);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.content(), HistoryListModel::Content::noChats);
    model.setSearchText(QStringLiteral("anything"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(model.content(), HistoryListModel::Content::noChats);
}

// Only "prompt 29" counts: the earlier searches were replaced before they settled. It finds Chat
// prompts 29 and 290 to 299, eleven, newest first.
TEST(HistorySearch, LastOfQuickKeystrokesWins) {
    HistoryStore store;
    for (int i = 0; i < 300; ++i)
        store.add({QStringLiteral("prompt %1").arg(i), QStringLiteral("answer %1 apple").arg(i)});
    store.save();
    HistoryListModel model(store.context(), store.path);
    ASSERT_TRUE(settle(model));
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("ap"), QStringLiteral("app"),
                                QStringLiteral("answer 12"), QStringLiteral("prompt 29")})
        model.setSearchText(text);
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(listedTitles(model), (QStringList{QStringLiteral("prompt 299"), QStringLiteral("prompt 298"),
                                                QStringLiteral("prompt 297"), QStringLiteral("prompt 296"),
                                                QStringLiteral("prompt 295"), QStringLiteral("prompt 294"),
                                                QStringLiteral("prompt 293"), QStringLiteral("prompt 292"),
                                                QStringLiteral("prompt 291"), QStringLiteral("prompt 290"),
                                                QStringLiteral("prompt 29")}));
}

TEST(HistorySearch, LongAnswerAndMissingFieldsAreSearchedAndShown) {
    HistoryStore store;
    // About a million characters put the word far past any short beginning, so the search must
    // read the whole answer.
    QString huge(1024 * 1024, QLatin1Char('w'));
    huge += QStringLiteral(" needle");
    store.add({QStringLiteral("big"), huge});
    // No prompt, no answer and no date: its title and preview both show "...".
    store.add({std::nullopt, std::nullopt, false});
    store.save();
    HistoryListModel model(store.context(), store.path);
    model.setSearchText(QStringLiteral("NEEDLE"));
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(listedTitles(model), QStringList{QStringLiteral("big")});
    model.setSearchText(QString());
    ASSERT_TRUE(settle(model));
    EXPECT_EQ(listedTitles(model), (QStringList{QStringLiteral("big"), QStringLiteral("...")}));
    EXPECT_EQ(model.data(model.index(1), HistoryListModel::previewRole).toString(), QStringLiteral("..."));
}

struct PreviewCase {
    const char* name;
    std::optional<QString> response;
    QString preview;
};

class HistoryPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(HistoryPreview, IsThePlainTextTrimmedWithParagraphsJoined) {
    EXPECT_EQ(HistorySearch::preview(GetParam().response), GetParam().preview);
}

// A missing answer previews as "...", an empty one as empty text. Blank lines at the start are
// dropped, bold marks stripped, and paragraphs joined by one space.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryPreview,
    ::testing::Values(
        PreviewCase{"NoAnswer", std::nullopt, QStringLiteral("...")},
        PreviewCase{"BlankLinesThenTwoParagraphs", QStringLiteral("\n\n\nFirst **bold** one.\n\nSecond one.\n"),
                    QStringLiteral("First bold one. Second one.")},
        PreviewCase{"Empty", QString(), QString()}),
    [](const ::testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.name); });

// A row is given the first characters of the exact preview (and title), whether or not the answer
// was long enough to be rendered from its beginning only.
TEST(HistorySearch, RowTextsAreTheBeginningOfTheExactOnes) {
    // Repeats the numbered block until the text reaches 5000 characters, then adds the end, so the
    // markup of interest lies past any row cut.
    const auto longer = [](const QString& block, const QString& end = QString()) -> QString {
        QString text;
        for (int i = 0; text.size() < 5000; ++i)
            text += block.arg(i);
        return text + end;
    };
    // The row text is the exact text cut to rowTextLength, minus a trailing high surrogate so a
    // cut never splits a surrogate pair.
    const auto expected = [](QString text) -> QString {
        text.truncate(HistorySearch::rowTextLength);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        return text;
    };
    struct Case {
        const char* name;
        QString answer;
    };
    // Markdown whose meaning depends on what comes later: loose lists, fences and HTML blocks with
    // blank lines, and reference definitions at the end. A preview rendered from the beginning
    // only must still agree with the exact one.
    const QList<Case> cases{
        {"Paragraphs", longer(QStringLiteral("Paragraph %1 with **bold** and `code` in it.\n\n"))},
        {"LooseList", longer(QStringLiteral("- item %1\n\n  more of it\n\n"), QStringLiteral("After.\n"))},
        {"ListLooseOnlyAtItsEnd", longer(QStringLiteral("- item %1\n")) + QStringLiteral("\n- last\n")},
        {"FenceWithBlankLines", QStringLiteral("Intro.\n\n```\n") + longer(QStringLiteral("line %1\n\nword\n")) +
                                    QStringLiteral("```\n\nAfter.\n")},
        {"HtmlBlockWithBlankLines", QStringLiteral("<pre>\n") + longer(QStringLiteral("raw %1\n\ntext\n")) +
                                        QStringLiteral("</pre>\n\nAfter.\n")},
        {"ReferenceDefinedAtTheEnd", longer(QStringLiteral("See [the page][ref] and [^n] number %1.\n\n"),
                                            QStringLiteral("[ref]: https://example.com\n\n[^n]: A note.\n"))},
        {"ReferenceInAQuoteAtTheEnd", longer(QStringLiteral("See [it][q] %1.\n\n"), QStringLiteral("> [q]: /url\n"))},
        {"MostlyMarkup", longer(QStringLiteral("[%1](https://example.com/a/very/long/path/that/is/not/shown/at/all/"
                                               "in/the/plain/text/of/the/answer/%1)\n\n"))},
        {"EmojiAtTheCut", QString(999, QLatin1Char('a')) + longer(QStringLiteral("🎉 %1\n\nword "))},
        {"ShortAnswer", QStringLiteral("Just **this**.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HistorySearch::rowPreview(c.answer), expected(HistorySearch::preview(c.answer)));
        // The title is the raw answer cut, without rendering.
        EXPECT_EQ(HistorySearch::rowTitle(c.answer), expected(c.answer));
    }
    EXPECT_EQ(HistorySearch::rowPreview(std::nullopt), QStringLiteral("..."));
    EXPECT_EQ(HistorySearch::rowTitle(std::nullopt), QStringLiteral("..."));
}

TEST(HistorySearch, IndexQueryQuotesEveryTrigram) {
    // "a\"b c" has the trigrams a"b, "b␣ and b␣c; each is wrapped in quotes with inner quotes
    // doubled, then joined with AND.
    EXPECT_EQ(HistorySearch::indexQuery(QStringLiteral("a\"b c")),
              QStringLiteral("\"a\"\"b\" AND \"\"\"b \" AND \"b c\""));
    // Two emoji are four UTF-16 units but only two characters, too few for a trigram; three are
    // enough, so length is counted in characters.
    EXPECT_FALSE(HistorySearch::usesIndex(QStringLiteral("🎉🎉")));
    EXPECT_TRUE(HistorySearch::usesIndex(QStringLiteral("🎉🎉🎉")));
}

// Past the newest records the index leaves only the records that can hold the search: a short
// search that finds little reads few records, also when its characters end a text.
TEST(HistorySearch, IndexNarrowsShortSearchesToTheRecordsThatHoldThem) {
    HistoryStore store;
    QList<PNContentPtr> added;
    for (int i = 0; i < 60; ++i)
        added << store.add({QStringLiteral("Prompt %1").arg(i), QStringLiteral("Answer")});
    // The record with the short endings sits between 60 older and 60 newer ones, so only the index
    // can reach it without walking every record.
    added << store.add({QStringLiteral("Ends with ✓"), QStringLiteral("tail 終わ")});
    for (int i = 0; i < 60; ++i)
        added << store.add({QStringLiteral("Later %1").arg(i), QStringLiteral("Answer")});
    store.save();
    // Without a finished index every record past the first ten would be a candidate and the counts
    // below would not hold.
    ASSERT_TRUE(store.indexed()); // else every record is a candidate
    HistoryListModel model(store.context(), store.path);
    ASSERT_TRUE(settle(model));
    HistoryKeys keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << HistoryKey{model.primaryKeyAt(row), 0, false};

    struct Case {
        QString query;
        qsizetype candidates; // walked after the first ten records
    };
    // End marks let one- and two-character searches at the end of a text reach the index: "✓" and
    // "終わ" each leave one candidate, and "qz" none.
    for (const Case& c : {Case{QStringLiteral("✓"), 1}, Case{QStringLiteral("終わ"), 1},
                          Case{QStringLiteral("qz"), 0}, Case{QStringLiteral("ith ✓"), 1}}) {
        SCOPED_TRACE(c.query.toStdString());
        HistoryStoreReader reader(store.path);
        // The first ten keys are walked without the index, and the candidates counted come after
        // them.
        reader.recordsBeforeIndex = 10;
        QSignalSpy searched(&reader, &HistoryStoreReader::searched);
        reader.search(1, HistorySearch::lowered(c.query), keys, 0, 40);
        ASSERT_EQ(searched.size(), 1);
        const QList<QVariant> step = searched.first();
        // The second argument of the signal holds the candidates left by the index.
        EXPECT_EQ(step[1].value<HistoryKeys>().size(), c.candidates);
        // The walk ends after the ten plain records and the candidates, e.g. 11 when one record
        // can hold the search.
        EXPECT_EQ(step[3].value<qsizetype>(), 10 + c.candidates); // where the walk ended
        EXPECT_TRUE(step[4].toBool());
    }
}

} // namespace
