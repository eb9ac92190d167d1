/*
 * Checks that MarkdownBlockModel's rows always equal what MarkdownBlockBuilder makes from one
 * whole parse of the same text, whether that text arrives whole, streams in growing pieces, is
 * parsed off the thread, or is taken from rows built ahead. fullRows gives those reference rows.
 * streamAndCompare and streamedThenFinished drive a model through growing prefixes. TouchedRows
 * records the lowest row any change signal reached, so a test can prove that rows frozen by
 * earlier pieces are never signalled again. Rows built ahead are reached through static calls, so
 * they outlive each model; the bound tests fill them through many separate models.
 */
#include "MarkdownBlockModel.h"
#include "MarkdownDocument.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A missing data file is reported here by name, not later as a puzzling row mismatch; the open
// uses a nonfatal check, so the test goes on with whatever readAll returns.
QString fixture(const char* name) {
    QFile file(QStringLiteral(PENMORIA_TEST_DATA_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// Reference rows: the whole text parsed in one go with the default style, the result every
// streamed, off-thread or prepared path must match.
QList<MarkdownBlock> fullRows(const QString& markdown) {
    const MarkdownDocument document = MarkdownDocument::parse(markdown);
    return MarkdownBlockBuilder::build(document.root(), {}).rows;
}

// The smallest row index any change signal touched since the last reset.
class TouchedRows {
public:
    // m_context is the receiver, so the connections end when this object is destroyed; in
    // streamAndCompare it is declared after the model and so goes first, before its lambdas could
    // see a dead this.
    explicit TouchedRows(QAbstractItemModel* model) {
        // Only the top-left row of a change is taken, because only the lowest touched row is
        // tracked.
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_context,
                         [this](const QModelIndex& from, const QModelIndex&) { touch(from.row()); });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this](const QModelIndex&, int first, int) { touch(first); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this](const QModelIndex&, int first, int) { touch(first); });
    }
    int lowest() const { return m_lowest; }
    // INT_MAX means nothing was touched, so a piece that signals nothing passes any frozen-row
    // check.
    void reset() { m_lowest = INT_MAX; }

private:
    void touch(int row) { m_lowest = std::min(m_lowest, row); }
    QObject m_context;
    int m_lowest = INT_MAX;
};

// One line per row (numeric type, list marker, text), printed beside the reference when rows
// differ.
std::string describe(const QList<MarkdownBlock>& rows) {
    std::string out;
    for (const MarkdownBlock& row : rows)
        out += std::to_string(int(row.type)) + " " + row.listMarker.toStdString() + " " + row.text.toStdString() + "\n";
    return out;
}

// Feeds `markdown` in pieces as a stream does and checks, after every piece, that the rows equal
// a whole parse of the text so far and that no frozen row was touched.
void streamAndCompare(const QString& markdown, const QList<int>& pieceSizes) {
    MarkdownBlockModel model;
    model.setStreaming(true);
    // Fatal mode stops the test at the first broken model contract, such as a bad insert or remove
    // range.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    TouchedRows touched(&model);
    qsizetype at = 0;
    int piece = 0;
    while (at < markdown.size()) {
        // Piece sizes repeat in turn and the last piece is cut at the end of the text; for {3, 17,
        // 1}, `at` runs 3, 20, 21, 24, 41 and so on.
        at = std::min(markdown.size(), at + pieceSizes[piece++ % pieceSizes.size()]);
        const QString text = markdown.left(at);
        // Read before this piece: only rows frozen by earlier pieces are protected, while rows
        // frozen by this very call may still change in it.
        const qsizetype frozenBefore = model.frozenRowCount();
        touched.reset();
        model.setMarkdown(text);
        // These prefixes are small enough to parse at once, so the rows can be compared right
        // after the call.
        ASSERT_FALSE(model.isParsing());
        ASSERT_EQ(model.blocks(), fullRows(text)) << "after " << at << " characters:\n"
                                                  << describe(model.blocks()) << "---\n"
                                                  << describe(fullRows(text));
        ASSERT_GE(touched.lowest(), frozenBefore) << "a frozen row changed after " << at << " characters";
    }
}

TEST(MarkdownBlockModel, StreamingOneCharacterAtATimeMatchesWholeParse) {
    streamAndCompare(fixture("answer.md"), {1});
}

TEST(MarkdownBlockModel, StreamingUnevenPiecesMatchesWholeParse) {
    streamAndCompare(fixture("answer.md"), {3, 17, 1, 40, 7, 2});
    // The same text with CRLF line ends must give the same rows as a whole parse of that CRLF
    // text.
    streamAndCompare(fixture("answer.md").replace(QLatin1Char('\n'), QStringLiteral("\r\n")), {5, 2, 11});
}

TEST(MarkdownBlockModel, OnlyTheLiveTailIsParsed) {
    const QString answer = fixture("answer.md");
    QString text;
    // Twenty copies of the answer make a text far longer than any one block, so a parse that read
    // everything would exceed the bound below.
    for (int i = 0; i < 20; ++i)
        text += answer + QStringLiteral("\n\n");
    MarkdownBlockModel model;
    model.setStreaming(true);
    qsizetype longestParse = 0;
    for (qsizetype at = 64; at < text.size(); at += 64) {
        model.setMarkdown(text.left(at));
        // lastParsedLength is how much text the latest parse read; its maximum over all pieces
        // shows whether the frozen head was skipped.
        longestParse = std::max(longestParse, model.lastParsedLength());
    }
    model.setMarkdown(text);
    EXPECT_EQ(model.blocks(), fullRows(text));
    // Bounded by the largest block plus one piece, not by the answer.
    EXPECT_LT(longestParse, 600) << "of " << text.size();
    // All but the last few rows must be frozen once the stream has been fed.
    EXPECT_GT(model.frozenRowCount(), model.blocks().size() - 3);
}

TEST(MarkdownBlockModel, AppendingToTheLastParagraphChangesOnlyThatRow) {
    MarkdownBlockModel model;
    // Three rows: the heading and two paragraphs; the appended words reach only row 2.
    model.setMarkdown(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond"));
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    model.setMarkdown(QStringLiteral("# Title\n\nFirst paragraph.\n\nSecond one"));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
    EXPECT_EQ(changed[0][1].toModelIndex().row(), 2);
    EXPECT_TRUE(inserted.isEmpty());
    EXPECT_TRUE(removed.isEmpty());

    // A row that turns into another kind is replaced, never updated in place.
    model.setMarkdown(QStringLiteral("# Title\n\nFirst paragraph.\n\n```"));
    // The trailing paragraph turning into a fence is one removal plus one insertion, not a
    // dataChanged.
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(model.blocks().last().type, BlockType::codeBlock);
}

TEST(MarkdownBlockModel, ChangesNameTheRolesThatChanged) {
    MarkdownBlockModel model;
    // Three rows: the intro paragraph and one row per list item.
    model.setMarkdown(QStringLiteral("Intro.\n\n- one\n- tw"));
    ASSERT_EQ(model.rowCount(), 3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Text growing inside the last item changes that row's text and nothing else.
    model.setMarkdown(QStringLiteral("Intro.\n\n- one\n- two"));
    ASSERT_EQ(changed.size(), 1);
    // The third argument of dataChanged is the list of changed roles.
    const QList<int> textOnly = changed[0][2].value<QList<int>>();
    EXPECT_TRUE(textOnly.contains(MarkdownBlockModel::RichTextRole));
    EXPECT_FALSE(textOnly.contains(MarkdownBlockModel::ListMarkerRole));
    EXPECT_FALSE(textOnly.contains(MarkdownBlockModel::TightRole));

    // A blank line makes the list loose: every item's spacing changes, their text does not, and
    // a view that only listens to the named roles still sees it.
    changed.clear();
    model.setMarkdown(QStringLiteral("Intro.\n\n- one\n\n- two"));
    ASSERT_FALSE(changed.isEmpty());
    QList<int> roles;
    int lowest = INT_MAX;
    for (const QList<QVariant>& signal : changed) {
        roles += signal[2].value<QList<int>>();
        lowest = std::min(lowest, signal[0].toModelIndex().row());
    }
    // Both items (rows 1 and 2) change their spacing; the intro at row 0 must not be signalled.
    EXPECT_EQ(lowest, 1);
    EXPECT_TRUE(roles.contains(MarkdownBlockModel::TightRole));
    EXPECT_EQ(model.blocks(), fullRows(QStringLiteral("Intro.\n\n- one\n\n- two")));
}

TEST(MarkdownBlockModel, LinkDefinitionsApplyAcrossTheWholeText) {
    // A definition reaches links before and after it, however far apart they are streamed.
    for (const QString& text :
         {QStringLiteral("See [the docs].\n\nMore text here.\n\nEven more.\n\n[the docs]: https://example.com\n"),
          QStringLiteral("[the docs]: https://example.com\n\nMore text here.\n\nEven more.\n\nSee [the docs].\n")}) {
        MarkdownBlockModel model;
        model.setStreaming(true);
        // One character at a time, so the definition and the link are seen in many separate
        // parses.
        for (qsizetype at = 1; at <= text.size(); ++at)
            model.setMarkdown(text.left(at));
        EXPECT_EQ(model.blocks(), fullRows(text)) << describe(model.blocks());
        // Exactly one row carries the link: the reference row, while the definition itself adds no
        // row with that href.
        EXPECT_EQ(std::count_if(model.blocks().begin(), model.blocks().end(),
                                [](const MarkdownBlock& row) {
                                    return row.text.contains(QStringLiteral("href=\"https://example.com\""));
                                }),
                  1);
    }
}

// Streams `text` in pieces of `size` and ends the stream; the rows then equal a whole parse.
QList<MarkdownBlock> streamedThenFinished(const QString& text, int size, QList<MarkdownBlock>* beforeEnd = nullptr) {
    MarkdownBlockModel model;
    // The tester checks every signal this model sends while streaming and when the stream ends.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setStreaming(true);
    // The full length is always fed while streaming, even when the size does not divide it: length
    // 10 in pieces of 3 gives 3, 6, 9, 10.
    for (qsizetype at = std::min<qsizetype>(size, text.size());; at = std::min(text.size(), at + size)) {
        model.setMarkdown(text.left(at));
        if (at == text.size())
            break;
    }
    // Snapshot taken while the model still streams, before the end lets it reparse.
    if (beforeEnd)
        *beforeEnd = model.blocks();
    // The stream ends and the same text is set again; the rows must then equal a whole parse.
    model.setStreaming(false);
    model.setMarkdown(text);
    return model.blocks();
}

TEST(MarkdownBlockModel, StreamedCorpusEndsEqualToAWholeParse) {
    // Examples are separated by a line of four percent signs; more than eight must be found, or
    // the split failed.
    const QStringList examples = fixture("streaming-corpus.md").split(QStringLiteral("%%%%\n"));
    ASSERT_GT(examples.size(), 8);
    for (const QString& lf : examples) {
        QString crlf = lf;
        crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        for (const QString& text : {lf, crlf}) {
            for (int size : {1, 3, 7}) {
                QList<MarkdownBlock> beforeEnd;
                const QList<MarkdownBlock> finished = streamedThenFinished(text, size, &beforeEnd);
                EXPECT_EQ(finished, fullRows(text)) << "pieces of " << size << ":\n" << text.toStdString();
                // Definitions are found while streaming too, not only when the stream ends.
                if (text.contains(QStringLiteral("/url-"))) {
                    EXPECT_EQ(beforeEnd, fullRows(text)) << "pieces of " << size << ":\n" << describe(beforeEnd);
                }
            }
        }
    }
}

TEST(MarkdownBlockModel, DefinitionsWithMultiLineOrEscapedLabelsLinkWhileStreaming) {
    // A label split over lines before its use, a link before a definition whose label holds a line
    // break, and a label with an escaped bracket.
    for (const QString& text : {QStringLiteral("[\nfoo\n]: https://example.com\n\nSee [foo].\n"),
                                QStringLiteral("See [foo bar].\n\nMore.\n\n[foo\nbar]: https://example.com\n"),
                                QStringLiteral("See [foo\\]bar].\n\nMore.\n\n[foo\\]bar]: https://example.com\n")}) {
        QList<MarkdownBlock> beforeEnd;
        streamedThenFinished(text, 1, &beforeEnd);
        EXPECT_TRUE(std::any_of(beforeEnd.begin(), beforeEnd.end(), [](const MarkdownBlock& row) {
            return row.text.contains(QStringLiteral("href=\"https://example.com\""));
        })) << text.toStdString() << "\n" << describe(beforeEnd);
    }
}

TEST(MarkdownBlockModel, KeepsNoReferenceToTheCallersGrowingText) {
    QString answer;
    // Reserved room lets every append stay in the same buffer, as long as the model shares none of
    // it.
    answer.reserve(1024);
    MarkdownBlockModel model;
    model.setStreaming(true);
    for (int i = 0; i < 50; ++i) {
        answer += QStringLiteral("word%1 ").arg(i);
        // Every tenth word ends a paragraph, so rows are added as well as grown.
        if (i % 10 == 9)
            answer += QStringLiteral("\n\n");
        model.setMarkdown(answer);
        // Only the caller holds its buffer, so its next append happens in place.
        ASSERT_TRUE(answer.isDetached());
    }
    EXPECT_EQ(model.blocks(), fullRows(answer));
}

TEST(MarkdownBlockModel, ReplacedTextIsParsedWhole) {
    MarkdownBlockModel model;
    model.setMarkdown(QStringLiteral("one\n\ntwo\n\nthree"));
    model.setMarkdown(QStringLiteral("- other\n\nfour"));
    EXPECT_EQ(model.blocks(), fullRows(QStringLiteral("- other\n\nfour")));
    // An empty text leaves no rows.
    model.setMarkdown(QString());
    EXPECT_EQ(model.rowCount(), 0);
}

// While streaming, a new text is compared with the last only where they join; a text that was
// changed other than by growing shows as itself at once when that shows it, and at the end at worst.
TEST(MarkdownBlockModel, ATextChangedWhileStreamingEndsAsItself) {
    // A heading, one long paragraph, then a short last paragraph that streaming keeps live.
    const QString start = QStringLiteral("# Plan\n\n") + QString(200, QLatin1Char('a')) + QStringLiteral("\n\nlast words");
    struct Case {
        const char* name;
        QString next;
        bool shownAtOnce;
    };
    QString startChanged = start;
    // Changes the P of the heading, a row already frozen, so a streaming model comparing only the
    // join need not notice it.
    startChanged[2] = QLatin1Char('Q');
    const Case cases[] = {
        {"shorter", start.left(20), true},
        {"changed where it joins", start.left(start.size() - 3) + QStringLiteral("XYZ more"), true},
        {"changed at its start only", startChanged + QStringLiteral(" more"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownBlockModel model;
        model.setStreaming(true);
        model.setMarkdown(start);
        model.setMarkdown(c.next);
        if (c.shownAtOnce) {
            EXPECT_EQ(model.blocks(), fullRows(c.next));
        }
        // Ending the stream and setting the text again must undo any stale frozen rows.
        model.setStreaming(false);
        model.setMarkdown(c.next);
        EXPECT_EQ(model.blocks(), fullRows(c.next));
    }
}

TEST(MarkdownBlockModel, LargeTextIsParsedOffThreadAndMatches) {
    QString text;
    // At least three times the sync limit, so setMarkdown must hand the parse to another thread.
    while (text.size() < 3 * MarkdownBlockModel::syncParseLimit)
        text += fixture("answer.md") + QStringLiteral("\n\n");
    MarkdownBlockModel model;
    QSignalSpy parsed(&model, &MarkdownBlockModel::parsed);
    model.setMarkdown(text);
    EXPECT_TRUE(model.isParsing());
    // No rows are shown until the background parse reports.
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(parsed.wait(10000));
    EXPECT_FALSE(model.plainFallback());
    EXPECT_EQ(model.blocks(), fullRows(text));
}

TEST(MarkdownBlockModel, HostileTextFallsBackToPlainTextWhenTheBoundPasses) {
    // cmark-gfm needs seconds for this; the window must not wait for it.
    QString hostile;
    // Forty thousand copies of this pattern; the 50 ms bound below is far shorter than its parse
    // takes.
    for (int i = 0; i < 40000; ++i)
        hostile += QStringLiteral("![[]()");
    MarkdownBlockModel model;
    model.setParseBound(std::chrono::milliseconds(50));
    QSignalSpy parsed(&model, &MarkdownBlockModel::parsed);
    model.setMarkdown(hostile);
    EXPECT_TRUE(model.isParsing());
    ASSERT_TRUE(parsed.wait(10000));
    EXPECT_TRUE(model.plainFallback());
    EXPECT_EQ(model.blocks(), MarkdownBlockBuilder::plainRows(hostile));

    // While it only grows it stays plain, without starting another parse.
    model.setMarkdown(hostile + QStringLiteral("\n\nmore"));
    EXPECT_FALSE(model.isParsing());
    EXPECT_EQ(model.blocks().last().text, QStringLiteral("<div style=\"white-space:pre-wrap\">more</div>"));

    // Other text is read as Markdown again.
    model.setMarkdown(QStringLiteral("**fine**"));
    EXPECT_FALSE(model.plainFallback());
    EXPECT_EQ(model.blocks(), fullRows(QStringLiteral("**fine**")));
}

// Rows built ahead off the thread for a settled text are what a model showing that exact text with
// that style takes, without parsing; any other text or style, or a text still streaming, is parsed.
TEST(MarkdownBlockModel, RowsBuiltAheadAreTakenOnlyForTheSameSettledTextAndStyle) {
    const QString answer = fixture("answer.md");
    // Builds rows for the text with the default style off the thread; isReady is polled until they
    // are kept.
    MarkdownBlockModel::prepare(answer, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return MarkdownBlockModel::isReady(answer, {}); }, 10000));

    MarkdownBlockBuilder::Style red;
    red.linkColor = QStringLiteral("#ff0000");
    QString edited = answer;
    // The first 'a' becomes 'b': same length, different text, so the ready rows must not be taken.
    edited[answer.indexOf(QLatin1Char('a'))] = QLatin1Char('b');
    const struct {
        const char* name;
        QString text;
        MarkdownBlockBuilder::Style style;
        bool streaming;
        int parses;
    } cases[] = {
        {"the same settled text", answer, {}, false, 0},
        {"one character changed", edited, {}, false, 1},
        {"one character shorter", answer.chopped(1), {}, false, 1},
        {"another style", answer, red, false, 1},
        {"still streaming", answer, {}, true, 1},
    };
    for (const auto& c : cases) {
        MarkdownBlockModel model;
        model.setStyle(c.style);
        model.setStreaming(c.streaming);
        model.setMarkdown(c.text);
        // Only the exact settled text with its style is taken without a parse; every other case
        // parses once.
        EXPECT_EQ(model.parseCount(), c.parses) << c.name;
        EXPECT_EQ(model.blocks(), MarkdownBlockBuilder::build(MarkdownDocument::parse(c.text).root(), c.style).rows)
            << c.name;
    }
}

TEST(MarkdownBlockModel, RowsKeptReadyAreBounded) {
    QStringList texts;
    // readyCapacity plus one short texts, each set in its own model, which keeps its rows ready
    // after the sync parse.
    for (int i = 0; i <= MarkdownBlockModel::readyCapacity; ++i) {
        texts << QStringLiteral("Answer %1").arg(i);
        MarkdownBlockModel model;
        model.setMarkdown(texts.last());
    }
    // The oldest went first; a text over the limit is never kept.
    EXPECT_FALSE(MarkdownBlockModel::isReady(texts.first(), {}));
    EXPECT_TRUE(MarkdownBlockModel::isReady(texts.at(1), {}));
    EXPECT_TRUE(MarkdownBlockModel::isReady(texts.last(), {}));
    // One character over readyTextLimit: neither prepare nor the model's own parse may keep it.
    const QString long_ = QString(MarkdownBlockModel::readyTextLimit + 1, QLatin1Char('x'));
    MarkdownBlockModel::prepare(long_, {});
    MarkdownBlockModel model;
    QSignalSpy parsed(&model, &MarkdownBlockModel::parsed);
    model.setMarkdown(long_);
    // This text is parsed off the thread here, so the test waits for parsed before checking.
    ASSERT_TRUE(parsed.wait(10000));
    EXPECT_FALSE(MarkdownBlockModel::isReady(long_, {}));
}

TEST(MarkdownBlockModel, StyleChangeRebuildsEveryRow) {
    MarkdownBlockModel model;
    // Links in the first and last rows, with a plain row between, show that the style reaches
    // every row, not only the last.
    model.setMarkdown(QStringLiteral("[a](https://a.example)\n\nplain\n\n[b](https://b.example)"));
    MarkdownBlockBuilder::Style style;
    style.linkColor = QStringLiteral("#ff0000");
    model.setStyle(style);
    EXPECT_TRUE(model.blocks().first().text.contains(QStringLiteral("color:#ff0000")));
    EXPECT_TRUE(model.blocks().last().text.contains(QStringLiteral("color:#ff0000")));
}

} // namespace
