#include "FrameTurns.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// What a kind of work saw of its turns.
struct Record {
    QElapsedTimer clock;
    std::vector<qint64> turns;     // when each turn began
    int left = 0;                  // turns still to do
    int waitMs = 0;                // what each turn asks to wait before the next
    void start(int turns, int wait = 0) {
        clock.start();
        left = turns;
        waitMs = wait;
        this->turns.clear();
    }
    int turn(const QDeadlineTimer& deadline) {
        turns.push_back(clock.nsecsElapsed());
        // Each turn uses its time, as drawing ahead does.
        while (!deadline.hasExpired()) {
        }
        return --left > 0 ? waitMs : -1;
    }
};

Record idleRecord;
int idleTurn(const QDeadlineTimer& deadline) {
    return idleRecord.turn(deadline);
}
Record busyRecord;
int busyTurn(const QDeadlineTimer& deadline) {
    return busyRecord.turn(deadline);
}

std::unique_ptr<QQuickWindow> shownWindow() {
    auto window = std::make_unique<QQuickWindow>();
    window->resize(200, 200);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    QSignalSpy frames(window.get(), &QQuickWindow::frameSwapped);
    window->update();
    frames.wait(5000);
    return window;
}

} // namespace

// With no frame coming (no window, or one left alone), waiting work is still done, turn after
// turn, and a turn that asks to wait is not run again before that time.
TEST(FrameTurns, WithNoFramesComingTheWaitingWorkIsStillDone) {
    for (const bool withWindow : {false, true}) {
        SCOPED_TRACE(withWindow ? "an idle window" : "no window");
        std::unique_ptr<QQuickWindow> window;
        if (withWindow) {
            window = shownWindow();
            ASSERT_TRUE(window);
        }
        int frames = 0;
        if (window)
            QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&frames] { ++frames; });
        idleRecord.start(6, 4);
        FrameTurns::want(window.get(), &idleTurn, 1);
        EXPECT_TRUE(FrameTurns::isWaiting(&idleTurn));
        ASSERT_TRUE(QTest::qWaitFor([] { return idleRecord.left == 0; }, 5000)) << idleRecord.left << " turns left";
        EXPECT_FALSE(FrameTurns::isWaiting(&idleTurn));
        EXPECT_EQ(frames, 0);
        for (size_t i = 1; i < idleRecord.turns.size(); ++i)
            EXPECT_GE(idleRecord.turns[i] - idleRecord.turns[i - 1], 4'000'000) << "turn " << i;
        // Nothing left: no more turns.
        QTest::qWait(30);
        EXPECT_EQ(idleRecord.turns.size(), 6u);
    }
}

// Frames drawn back to back, each asking for the next as it ends, still leave turns between them.
TEST(FrameTurns, FramesBackToBackLeaveTurnsBetweenThem) {
    std::unique_ptr<QQuickWindow> window = shownWindow();
    ASSERT_TRUE(window);
    int frames = 0;
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
        ++frames;
        if (busyRecord.left > 0)
            window->update();
    });
    busyRecord.start(20);
    window->update();
    FrameTurns::want(window.get(), &busyTurn, 2);
    ASSERT_TRUE(QTest::qWaitFor([] { return busyRecord.left == 0; }, 10000)) << busyRecord.left << " turns left";
    EXPECT_GE(frames, 10) << "frames did not come back to back";
}
