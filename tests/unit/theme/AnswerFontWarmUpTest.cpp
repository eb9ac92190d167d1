/*
 * Tests AnswerFontWarmUp against a real QQuickWindow. It waits for the window's first frame, then
 * loads pieceCount pieces, each giving one remainingChanged signal. A key press within quietMs
 * holds it back, and setEnabled() pauses and resumes it. The fixture uses the software renderer
 * and a 50 ms quiet time, and showAndDraw() blocks until a frame has been swapped.
 */
#include "AnswerFontWarmUp.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class AnswerFontWarmUpTest : public ::testing::Test {
protected:
    // Set once for the suite, before any window exists, so a window can draw without a GPU.
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void SetUp() override {
        window.resize(200, 100);
        warmUp.setQuietMs(50);
        warmUp.setWindow(&window);
    }

    void showAndDraw() {
        QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
        window.show();
        ASSERT_TRUE(drawn.wait(5000));
    }

    QQuickWindow window;
    AnswerFontWarmUp warmUp;
};

TEST_F(AnswerFontWarmUpTest, WaitsForTheWindowsFirstFrameThenLoadsEveryPieceLeftAlone) {
    // The window is never shown here, so after 200 ms nothing may have loaded.
    QTest::qWait(200);
    EXPECT_EQ(warmUp.remaining(), AnswerFontWarmUp::pieceCount) << "ran before the window drew";
    QSignalSpy progress(&warmUp, &AnswerFontWarmUp::remainingChanged);
    showAndDraw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return warmUp.remaining() == 0; }, 5000));
    // A piece a turn of the event loop, not all at once.
    EXPECT_EQ(progress.size(), AnswerFontWarmUp::pieceCount);
}

TEST_F(AnswerFontWarmUpTest, TurnedOffItStopsAndTurnedOnAgainItGoesOn) {
    warmUp.setEnabled(false);
    showAndDraw();
    QTest::qWait(300);
    EXPECT_EQ(warmUp.remaining(), AnswerFontWarmUp::pieceCount);

    warmUp.setEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return warmUp.remaining() < AnswerFontWarmUp::pieceCount; }, 5000));
    warmUp.setEnabled(false);
    const int left = warmUp.remaining();
    QTest::qWait(300);
    EXPECT_EQ(warmUp.remaining(), left);
    // left above 0 shows the pause came partway through, not after the work was done.
    EXPECT_GT(left, 0);

    warmUp.setEnabled(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return warmUp.remaining() == 0; }, 5000));
}

TEST_F(AnswerFontWarmUpTest, NothingRunsWhileTheUserTypes) {
    showAndDraw();
    // A key every 10 ms for 400 ms: never 50 ms of quiet.
    for (int i = 0; i < 40; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(&window, &press);
        QTest::qWait(10);
    }
    EXPECT_EQ(warmUp.remaining(), AnswerFontWarmUp::pieceCount);
    EXPECT_TRUE(QTest::qWaitFor([&] { return warmUp.remaining() == 0; }, 5000));
}

} // namespace
