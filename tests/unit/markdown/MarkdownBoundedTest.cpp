/*
 * Checks Markdown::parseBounded and Markdown::renderBounded: the answer reaches its callback on
 * the calling thread, and a time bound turns work that runs too long into a fallback answer. Each
 * test passes a QObject as context and spins the event loop with QTest::qWaitFor until the
 * callback fires; kWallGuardMs only caps that wait. On fallback a parse answers with a null
 * document and a render answers with the input text unchanged. Once the context is destroyed, no
 * callback comes, whether the work was quick or over its bound.
 */
#include "MarkdownBounded.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <optional>

using namespace std::chrono_literals;

namespace {

// Inputs on which Debian's cmark-gfm 0.29.0.gfm.6 needs seconds or more.
QString pathological(int which) {
    // Shape 0 repeats an unclosed image-and-link opener 40,000 times.
    if (which == 0)
        return QStringLiteral("![[]()").repeated(40000);
    // Any other value builds a table 40,000 columns wide: a header row, then a delimiter row.
    return QStringLiteral("|") + QStringLiteral("a|").repeated(40000) + QStringLiteral("\n|") +
           QStringLiteral("-|").repeated(40000) + QStringLiteral("\n");
}

// Only a guard against hanging; the real timings belong in bench/.
constexpr int kWallGuardMs = 4000;

TEST(MarkdownBounded, OrdinaryTextIsParsedOffThreadAndAnsweredOnTheCaller) {
    QObject context;
    std::optional<Markdown::DocumentPtr> received;
    QThread* answeredOn = nullptr;
    Markdown::parseBounded(QStringLiteral("**hello** *there*"), &context,
                           [&](Markdown::DocumentPtr document) {
                               answeredOn = QThread::currentThread();
                               received = std::move(document);
                           });
    // qWaitFor keeps processing events, so the answer can be delivered to the callback on this
    // thread. Without it, received would stay empty.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, kWallGuardMs));
    ASSERT_NE(*received, nullptr);
    EXPECT_EQ((*received)->plainText(), QStringLiteral("hello there"));
    EXPECT_EQ(answeredOn, QThread::currentThread());
}

class Pathological : public ::testing::TestWithParam<int> {};

TEST_P(Pathological, FallsBackOnceTheBoundPasses) {
    const QString hostile = pathological(GetParam());
    QObject context;
    std::optional<Markdown::DocumentPtr> parsed;
    std::optional<QString> rendered;
    QElapsedTimer clock;
    clock.start();
    // Both calls get a 100 ms bound, far below what these inputs need, so both must take the
    // fallback path.
    Markdown::parseBounded(hostile, &context,
                           [&](Markdown::DocumentPtr document) { parsed = std::move(document); }, 100ms);
    Markdown::renderBounded(hostile, Markdown::Rendering::html, &context,
                            [&](QString text) { rendered = std::move(text); }, 100ms);
    // Starting the work never waits for it.
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return parsed && rendered; }, kWallGuardMs));
    EXPECT_EQ(*parsed, nullptr);
    // A render past its bound hands back the input text unchanged rather than nothing.
    EXPECT_EQ(*rendered, hostile);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pathological, ::testing::Values(0, 1),
                         [](const auto& info) {
                             return std::string(info.param == 0 ? "nestedImages" : "wideTable");
                         });

TEST(MarkdownBounded, RenderingsComeFromTheWorker) {
    QObject context;
    QStringList answers(3);
    int count = 0;
    const QString text = QStringLiteral("**a**\n\n- b\n");
    const Markdown::Rendering kinds[] = {Markdown::Rendering::plainText, Markdown::Rendering::commonMark,
                                         Markdown::Rendering::html};
    for (int i = 0; i < 3; ++i) {
        // i is captured by value so each callback fills its own slot; count, not any one slot,
        // tells when all three have answered.
        Markdown::renderBounded(text, kinds[i], &context, [&, i](QString out) {
            answers[i] = std::move(out);
            ++count;
        });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return count == 3; }, kWallGuardMs));
    // plainText drops the emphasis markers and commonMark keeps them. Both indent the list item by
    // two and end without a line break, while html keeps its final one.
    EXPECT_EQ(answers[0], QStringLiteral("a\n\n  - b"));
    EXPECT_EQ(answers[1], QStringLiteral("**a**\n\n  - b"));
    EXPECT_EQ(answers[2], QStringLiteral("<p><strong>a</strong></p>\n<ul>\n<li>b</li>\n</ul>\n"));
}

TEST(MarkdownBounded, NoAnswerAfterTheContextIsGone) {
    bool called = false;
    {
        QObject context;
        Markdown::parseBounded(QStringLiteral("text"), &context,
                               [&](Markdown::DocumentPtr) { called = true; });
        // The 50 ms bound puts even this input's fallback answer well inside the wait below, but
        // the context dies at the closing brace first.
        Markdown::parseBounded(pathological(0), &context, [&](Markdown::DocumentPtr) { called = true; },
                               50ms);
    }
    // Long enough for both answers to have arrived had the context lived.
    QTest::qWait(300);
    EXPECT_FALSE(called);
}

} // namespace
