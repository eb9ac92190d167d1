/*
 * Tests TemplateText. split() turns a stored prompt into fixed-text and blank blocks, and join()
 * rebuilds the text from filled block contents. promptPreview() renders editor blocks as a preview
 * string, templateText() turns a preview into its stored form, and inlineMarkdownHtml() draws a
 * small markdown subset as HTML. Case tables pin the exact whitespace, punctuation and Unicode
 * rules. Round-trip checks show that splitting, filling and joining give back every catalogue
 * prompt.
 */
#include "Template.h"
#include "TemplateText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using TemplateText::Block;
constexpr auto text = CustomTemplateItemType::text;
constexpr auto blank = CustomTemplateItemType::placeholder;

Block fixed(const char* content) {
    return {QString::fromUtf8(content), text};
}
// Blank blocks from split() carry empty content, so every expected blank uses this one value.
const Block input{QString(), blank};

// The join of a split with each blank filled by `fill`, as the fill-in screen generates it.
QString fillAndJoin(const QString& stored, const QString& fill) {
    QStringList contents;
    for (const Block& block : TemplateText::split(stored))
        contents << (block.type == blank ? fill : block.content);
    return TemplateText::join(contents);
}

// What a fill-in join must give: the stored text with each blank word replaced.
QString replaceBlankWords(const QString& stored, const QString& fill) {
    // Splitting on single spaces means only a whole word equal to the token is replaced. For
    // example, "What is ______ ?" with "X" gives "What is X ?", while a glued "______?" stays as
    // it is, matching split()'s rule.
    QStringList words = stored.split(u' ');
    for (QString& word : words)
        if (word == TemplateText::storedToken)
            word = fill;
    return words.join(u' ');
}

} // namespace

TEST(TemplateTextSplit, ShapesOfBlanksAndFixedText) {
    struct Case {
        const char* name;
        QString stored;
        QList<Block> blocks;
    };
    const QString longText = QString(100000, u'x');
    // A blank is a word of exactly six underscores with a space or a text end on each side. The
    // split eats one space on each side of it, and any further spaces stay in the neighbouring
    // fixed text. So "Hello  there ______  after" keeps " after".
    const Case cases[] = {
        {"two blanks", QStringLiteral("Translate this text: ______ to ______"),
         {fixed("Translate this text:"), input, fixed("to"), input}},
        {"separate question mark", QStringLiteral("What is ______ ? Tell me about it"),
         {fixed("What is"), input, fixed("? Tell me about it")}},
        {"glued question mark is text", QStringLiteral("What is ______? Tell me about it"),
         {fixed("What is ______? Tell me about it")}},
        {"blank in the middle", QStringLiteral("Explain ______ step by step"),
         {fixed("Explain"), input, fixed("step by step")}},
        {"blank at the start", QStringLiteral("______ is great"), {input, fixed("is great")}},
        {"blanks side by side", QStringLiteral("A ______ ______ B"), {fixed("A"), input, input, fixed("B")}},
        {"only a blank", QStringLiteral("______"), {input}},
        {"only blanks", QStringLiteral("______ ______ ______"), {input, input, input}},
        {"empty text", QString(), {}},
        {"no blank", QStringLiteral("Tell me a story"), {fixed("Tell me a story")}},
        {"seven underscores", QStringLiteral("Fill _______ here"), {fixed("Fill _______ here")}},
        {"five underscores", QStringLiteral("Fill _____ here"), {fixed("Fill _____ here")}},
        {"glued to punctuation", QStringLiteral("Say (______) and ______."), {fixed("Say (______) and ______.")}},
        {"newline hides the blank", QStringLiteral("Write:\n______ now"), {fixed("Write:\n______ now")}},
        {"tab hides the blank", QStringLiteral("Write ______\tnow"), {fixed("Write ______\tnow")}},
        {"editor token is text", QStringLiteral("A **______** B"), {fixed("A **______** B")}},
        {"doubled spaces survive", QStringLiteral("Hello  there ______  after"),
         {fixed("Hello  there"), input, fixed(" after")}},
        {"trailing space makes no block", QStringLiteral("Ask ______ "), {fixed("Ask"), input}},
        {"two trailing spaces keep one", QStringLiteral("Ask ______  "), {fixed("Ask"), input, fixed(" ")}},
        {"leading space before a blank", QStringLiteral(" ______"), {input}},
        {"two leading spaces", QStringLiteral("  ______"), {fixed(" "), input}},
        {"emoji and combining marks", QStringLiteral("Caf\u00e9 e\u0301 \U0001F600 ______ \U0001F469\u200D\U0001F4BB"),
         {fixed("Caf\u00e9 e\u0301 \U0001F600"), input, fixed("\U0001F469\u200D\U0001F4BB")}},
        {"a long text", longText + QStringLiteral(" ______ ") + longText,
         {{longText, text}, input, {longText, text}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateText::split(c.stored), c.blocks) << c.name;
}

TEST(TemplateTextSplit, JoinOfFilledSplitGivesBackEveryCatalogueText) {
    QList<Template> catalogue = Template::mainTemplates() + Template::allTemplates();
    // 5 tools plus 32 general templates.
    ASSERT_EQ(catalogue.size(), 37);
    for (const Template& entry : catalogue) {
        // Filling each blank with the token itself must give back the stored prompt character for
        // character.
        EXPECT_EQ(fillAndJoin(entry.prompt, TemplateText::storedToken), entry.prompt) << entry.name.toStdString();
        EXPECT_EQ(fillAndJoin(entry.prompt, QStringLiteral("Berlin")),
                  replaceBlankWords(entry.prompt, QStringLiteral("Berlin")))
            << entry.name.toStdString();
    }
}

TEST(TemplateTextSplit, JoinLosesNoFixedCharacterOfOddTexts) {
    // Shapes whose fixed text has no space at its ends round-trip exactly with filled blanks.
    const QString texts[] = {
        QStringLiteral("Hello  there ______ after"),
        QStringLiteral("______ ______"),
        QStringLiteral("x ______ y ______ z"),
        QStringLiteral("What is ______ ? Tell me about it"),
        QStringLiteral("\u00e9\u0301 ______ \U0001F600\U0001F600 ______"),
        QStringLiteral("line one\nline two ______ (______)"),
    };
    // Replacing whole blank words on the stored text must equal what split, fill and join produce.
    for (const QString& stored : texts)
        EXPECT_EQ(fillAndJoin(stored, QStringLiteral("FILL")), replaceBlankWords(stored, QStringLiteral("FILL")))
            << stored.toStdString();
}

TEST(TemplateTextPreview, BlockTextsAndTheStoredForm) {
    using TemplateText::EditorBlock;
    // edit() builds a text block. custom is the editor's blank, which carries editorToken as its
    // content.
    const auto edit = [](const char* content) { return EditorBlock{QString::fromUtf8(content), text}; };
    const EditorBlock custom{TemplateText::editorToken, blank};
    struct Case {
        const char* name;
        QList<EditorBlock> blocks;
        QString preview;
        QString stored;
    };
    // Blocks are joined with single spaces. A later text block has its first grapheme lower-cased,
    // and a blank shows as **______**. The ends are trimmed, and an empty result previews as
    // "...". templateText() drops the ** markers and each "...", so "Hmm...." keeps one dot.
    const Case cases[] = {
        {"worked example", {edit("Write a poem about"), custom, edit(" In the style of Shakespeare.")},
         QStringLiteral("Write a poem about **______** in the style of Shakespeare."),
         QStringLiteral("Write a poem about ______ in the style of Shakespeare.")},
        {"later text block lower-cased", {edit("Tell me about"), custom, edit("Berlin and its history")},
         QStringLiteral("Tell me about **______** berlin and its history"),
         QStringLiteral("Tell me about ______ berlin and its history")},
        {"empty block in the middle", {edit("Hello"), edit(""), edit("World")}, QStringLiteral("Hello  world"),
         QStringLiteral("Hello  world")},
        {"one empty block", {edit("")}, QStringLiteral("..."), QString()},
        {"two empty blocks", {edit(""), edit("")}, QStringLiteral(" "), QStringLiteral(" ")},
        {"no blocks", {}, QStringLiteral("..."), QString()},
        {"one custom input", {custom}, QStringLiteral("**______**"), QStringLiteral("______")},
        {"two custom inputs", {custom, custom}, QStringLiteral("**______** **______**"),
         QStringLiteral("______ ______")},
        {"empty text before a custom input", {edit(""), custom}, QStringLiteral(" **______**"),
         QStringLiteral(" ______")},
        {"custom input first", {custom, edit("X")}, QStringLiteral("**______** x"), QStringLiteral("______ x")},
        {"ends trimmed, inner newline kept", {edit("  \n Line one\nline two \n")},
         QStringLiteral("Line one\nline two"), QStringLiteral("Line one\nline two")},
        {"dots removed from the stored form", {edit("Wait... what")}, QStringLiteral("Wait... what"),
         QStringLiteral("Wait what")},
        {"four dots leave one", {edit("Hmm....")}, QStringLiteral("Hmm...."), QStringLiteral("Hmm.")},
        {"typed tokens", {edit("A ______ and **______**")}, QStringLiteral("A ______ and **______**"),
         QStringLiteral("A ______ and ______")},
        {"first grapheme lower-cased whole", {edit("a"), edit("\u00c9\u0301cole")},
         QStringLiteral("a \u00e9\u0301cole"), QStringLiteral("a \u00e9\u0301cole")},
        {"lower-casing that grows", {edit("a"), edit("\u0130stanbul")},
         QStringLiteral("a i\u0307stanbul"), QStringLiteral("a i\u0307stanbul")},
    };
    for (const Case& c : cases) {
        // Each preview is fed straight into templateText(), so the stored column checks the two
        // steps chained.
        const QString preview = TemplateText::promptPreview(c.blocks);
        EXPECT_EQ(preview, c.preview) << c.name;
        EXPECT_EQ(TemplateText::templateText(preview), c.stored) << c.name;
    }
}

TEST(TemplateTextPreview, StoredEditorTextOpensWithItsBlanks) {
    // A word of six underscores typed in a text block becomes a blank when the template is opened.
    const QString stored = TemplateText::templateText(TemplateText::promptPreview(
        {{QStringLiteral("Compare ______ with"), text}, {TemplateText::editorToken, blank}}));
    // The six underscores typed inside the text block survive as a plain word in the stored text.
    EXPECT_EQ(stored, QStringLiteral("Compare ______ with ______"));
    // Once stored, the typed token and the editor blank both split as blanks.
    EXPECT_EQ(TemplateText::split(stored), (QList<Block>{fixed("Compare"), input, fixed("with"), input}));
}

TEST(TemplateTextPreview, InlineMarkdownIsDrawnAndEverythingElseEscaped) {
    struct Case {
        const char* markdown;
        const char* html;
    };
    // Bold, * and _ italics, ~~ strike and backtick code are drawn, and code content is not parsed
    // further. Underscores inside a word are not italics. HTML characters are escaped and a
    // newline becomes <br>.
    const Case cases[] = {
        {"Write about **______** now", "Write about <b>______</b> now"},
        {"a *b* _c_ ~~d~~ `*e*`", "a <i>b</i> <i>c</i> <s>d</s> <tt>*e*</tt>"},
        {"<img src=\"http://x/y.png\"> & <a href=x>", "&lt;img src=&quot;http://x/y.png&quot;&gt; &amp; &lt;a href=x&gt;"},
        {"snake_case_name and ______ alone", "snake_case_name and ______ alone"},
        {"one\ntwo", "one<br>two"},
        {"...", "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemplateText::inlineMarkdownHtml(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.html))
            << c.markdown;
}
