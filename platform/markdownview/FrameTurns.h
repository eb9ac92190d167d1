#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

// Short turns of work done between a window's frames (GUI thread only). While frames come, turns
// run only in the first half of a refresh after a frame began, so that none is running when the
// next frame, or the step of an animation before it, is due; the first turn right after each frame
// always runs, so that frames coming back to back do not starve the work. While no frame has begun
// for two refreshes (the window idles, or there is none), turns run one after another. Between
// turns the event loop handles what came meanwhile.
class FrameTurns : public QObject {
    Q_OBJECT
public:
    // One turn of a kind of work, until `deadline`: how long its next turn must wait at the least
    // in ms (0: the next chance), or -1 once it has nothing left to do.
    using Turn = int (*)(const QDeadlineTimer& deadline);

    // Asks for turns of `turn`, `turnMs` long, between the frames of `window` (null: none),
    // until it has nothing left. Kinds of work waiting take their turns in the order they came.
    static void want(QQuickWindow* window, Turn turn, int turnMs);
    // Whether turns of `turn` are waiting.
    static bool isWaiting(Turn turn);
    // Whether turns of any kind are waiting.
    static bool isAnyWaiting() { return !instance().m_wanted.isEmpty(); }

private:
    struct Wanted {
        Turn turn = nullptr;
        int turnMs = 0;
        qint64 notBeforeNs = 0;
    };

    FrameTurns();
    static FrameTurns& instance();
    void watch(QQuickWindow* window);
    void schedule();
    void runTurn();
    // From when a turn `turnMs` long may start, at `at` or later.
    qint64 startFrom(qint64 at, int turnMs) const;

    QElapsedTimer m_clock;
    QTimer m_timer;
    QList<Wanted> m_wanted;
    QList<QPointer<QQuickWindow>> m_windows;
    qint64 m_frameBeganNs;
    qint64 m_refreshNs;
    bool m_afterFrame = false;
};
