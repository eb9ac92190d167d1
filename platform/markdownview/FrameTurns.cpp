#include "FrameTurns.h"

#include <QCoreApplication>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 kNever = std::numeric_limits<qint64>::min() / 4;
constexpr qint64 kDefaultRefreshNs = 1'000'000'000 / 60;

} // namespace

FrameTurns::FrameTurns()
    : QObject(QCoreApplication::instance()), m_frameBeganNs(kNever), m_refreshNs(kDefaultRefreshNs) {
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setObjectName(QStringLiteral("frame turns"));
    connect(&m_timer, &QTimer::timeout, this, &FrameTurns::runTurn);
}

FrameTurns& FrameTurns::instance() {
    static QPointer<FrameTurns> turns;
    if (!turns)
        turns = new FrameTurns;
    return *turns;
}

void FrameTurns::want(QQuickWindow* window, Turn turn, int turnMs) {
    FrameTurns& self = instance();
    self.watch(window);
    const bool waiting = std::any_of(self.m_wanted.cbegin(), self.m_wanted.cend(),
                                     [turn](const Wanted& w) { return w.turn == turn; });
    if (waiting)
        return;
    self.m_wanted.append({turn, turnMs, self.m_clock.nsecsElapsed()});
    self.schedule();
}

bool FrameTurns::isWaiting(Turn turn) {
    const QList<Wanted>& wanted = instance().m_wanted;
    return std::any_of(wanted.cbegin(), wanted.cend(), [turn](const Wanted& w) { return w.turn == turn; });
}

void FrameTurns::watch(QQuickWindow* window) {
    if (!window || m_windows.contains(window))
        return;
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    // The scene's animations are advanced as the frame begins, on this thread whatever the loop.
    connect(window, &QQuickWindow::afterAnimating, this, [this, window] {
        m_frameBeganNs = m_clock.nsecsElapsed();
        const QScreen* screen = window->screen();
        const qreal rate = screen ? screen->refreshRate() : 0;
        m_refreshNs = rate >= 1 ? qint64(1e9 / rate) : kDefaultRefreshNs;
        // The first timer after the frame's own work: the time right after the frame.
        m_afterFrame = true;
        m_timer.start(0);
    });
}

qint64 FrameTurns::startFrom(qint64 at, int turnMs) const {
    const qint64 idleFrom = m_frameBeganNs + 2 * m_refreshNs;
    if (at >= idleFrom)
        return at;
    // The first turn right after a frame runs even when the frame took most of the refresh, so
    // that frames back to back leave a turn between them.
    if (m_afterFrame || at + qint64(turnMs) * 1'000'000 <= m_frameBeganNs + m_refreshNs / 2)
        return at;
    return idleFrom;
}

void FrameTurns::schedule() {
    if (m_wanted.isEmpty()) {
        m_timer.stop();
        return;
    }
    const qint64 now = m_clock.nsecsElapsed();
    qint64 next = std::numeric_limits<qint64>::max();
    for (const Wanted& w : std::as_const(m_wanted))
        next = std::min(next, startFrom(std::max(now, w.notBeforeNs), w.turnMs));
    // Rounded up: a turn that wakes early finds it may not start yet and waits again.
    m_timer.start(int((next - now + 999'999) / 1'000'000));
}

void FrameTurns::runTurn() {
    const qint64 now = m_clock.nsecsElapsed();
    const bool afterFrame = std::exchange(m_afterFrame, false);
    const auto ready = std::find_if(m_wanted.cbegin(), m_wanted.cend(), [now](const Wanted& w) {
        return w.notBeforeNs <= now;
    });
    if (ready == m_wanted.cend() || (!afterFrame && startFrom(now, ready->turnMs) > now)) {
        schedule();
        return;
    }
    const Wanted wanted = *ready;
    // The others come first next time, so that each kind of work gets its turns.
    m_wanted.erase(ready);
    const int wait = wanted.turn(QDeadlineTimer(wanted.turnMs, Qt::PreciseTimer));
    const bool again = std::any_of(m_wanted.cbegin(), m_wanted.cend(),
                                   [&wanted](const Wanted& w) { return w.turn == wanted.turn; });
    if (wait >= 0 && !again)
        m_wanted.append({wanted.turn, wanted.turnMs, m_clock.nsecsElapsed() + qint64(wait) * 1'000'000});
    schedule();
}
