#include "FrameTurns.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// What a kind of work saw of its turns, on one clock with the frames.
struct Record {
    QElapsedTimer clock;
    std::vector<qint64> turns;     // when each turn began
    std::vector<qint64> frames;    // when each frame began
    std::vector<qint64> ends;      // when each frame was done
    std::vector<qint64> steps;     // when each step asked for a frame
    int left = 0;                  // turns still to do
    int waitMs = 0;                // what each turn asks to wait before the next
    void start(int turns, int wait = 0) {
        clock.start();
        left = turns;
        waitMs = wait;
        this->turns.clear();
        frames.clear();
        ends.clear();
        steps.clear();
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
Record steppedRecord;
int steppedTurn(const QDeadlineTimer& deadline) {
    return steppedRecord.turn(deadline);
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

// Frames asked for by steps a few milliseconds before they begin, as scrolling does: no turn starts
// between a step and the frame it asked for, so none delays it.
TEST(FrameTurns, NoTurnStartsBetweenAStepAndTheFrameItAskedFor) {
    std::unique_ptr<QQuickWindow> window = shownWindow();
    ASSERT_TRUE(window);
    steppedRecord.start(25);
    // Frames are timed first, so that the turns see each frame's beginning as it is recorded.
    QObject::connect(window.get(), &QQuickWindow::afterAnimating, window.get(), [] {
        steppedRecord.frames.push_back(steppedRecord.clock.nsecsElapsed());
    });
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [] {
        steppedRecord.ends.push_back(steppedRecord.clock.nsecsElapsed());
    });
    QTimer stepper;
    stepper.setTimerType(Qt::PreciseTimer);
    stepper.setInterval(24);
    QObject::connect(&stepper, &QTimer::timeout, window.get(), [&] {
        steppedRecord.steps.push_back(steppedRecord.clock.nsecsElapsed());
        window->contentItem()->setX(steppedRecord.steps.size() % 2);
        // A step wants work done ahead, as a view moved by it does.
        FrameTurns::want(window.get(), &steppedTurn, 1);
    });
    stepper.start();
    ASSERT_TRUE(QTest::qWaitFor([] { return steppedRecord.left == 0; }, 10000)) << steppedRecord.left << " turns left";
    stepper.stop();

    const Record& r = steppedRecord;
    // Until its frames have come, a window that idled cannot tell that a frame is on its way; nor
    // can it when the machine held a frame up past two refreshes, or a step was due while the
    // frame before was still being drawn (the turn right after that frame then follows the step).
    const auto second = std::upper_bound(r.frames.cbegin(), r.frames.cend(), r.steps.front()) + 1;
    ASSERT_LT(second, r.frames.cend());
    int checked = 0;
    for (qint64 step : r.steps) {
        const auto frame = std::upper_bound(r.frames.cbegin(), r.frames.cend(), step);
        if (step < *second || frame == r.frames.cend())
            continue;
        const qint64 before = *(frame - 1);
        const auto end = std::upper_bound(r.ends.cbegin(), r.ends.cend(), before);
        if (*frame - before > 33'000'000 || end == r.ends.cend() || *end > step)
            continue;
        ++checked;
        for (qint64 turn : r.turns)
            EXPECT_FALSE(turn > step && turn < *frame) << "a turn " << (turn - step) / 1000 << " us after a step, "
                                                       << (*frame - turn) / 1000 << " us before its frame";
    }
    EXPECT_GT(checked, 0) << "no step came on time";
}
