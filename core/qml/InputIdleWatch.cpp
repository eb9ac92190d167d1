/*
 * Watches one window's events through an event filter and a single-shot timer. Each user input
 * event clears idle and starts the timer over; the timer firing sets idle. idleChanged is emitted
 * only when the value actually changes.
 */
#include "InputIdleWatch.h"

#include <QEvent>

InputIdleWatch::InputIdleWatch(QObject* parent) : QObject(parent) {
    m_quiet.setSingleShot(true);
    // The quiet time is one second until setQuietMs changes it.
    m_quiet.setInterval(1000);
    connect(&m_quiet, &QTimer::timeout, this, [this] { setIdle(true); });
}

void InputIdleWatch::setWindow(QWindow* window) {
    if (window == m_window)
        return;
    // The filter moves with the window, so events of the previous window no longer restart the
    // count.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
    restart();
    Q_EMIT windowChanged();
}

void InputIdleWatch::setQuietMs(int ms) {
    if (ms == m_quiet.interval())
        return;
    m_quiet.setInterval(ms);
    // A new interval clears idle and counts from zero, even when the window was already idle.
    restart();
    Q_EMIT quietMsChanged();
}

// The quiet time counts again from now; without a window there is nothing to be idle in.
void InputIdleWatch::restart() {
    setIdle(false);
    if (m_window)
        m_quiet.start();
    else
        m_quiet.stop();
}

bool InputIdleWatch::isUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool InputIdleWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && isUserInput(event->type()))
        restart();
    // Returns false so every event still reaches the window; the filter only observes.
    return false;
}

void InputIdleWatch::setIdle(bool idle) {
    if (idle == m_idle)
        return;
    m_idle = idle;
    Q_EMIT idleChanged();
}
