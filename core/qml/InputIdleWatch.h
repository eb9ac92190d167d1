#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// Whether the user has left a window alone: `idle` turns true once no key, mouse, wheel, touch or
// input-method event has reached the window for `quietMs`, and false at the next one. Work that
// may cost a frame (making screens ahead) waits for it, so it never meets a user typing.
class InputIdleWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int quietMs READ quietMs WRITE setQuietMs NOTIFY quietMsChanged)
    Q_PROPERTY(bool idle READ isIdle NOTIFY idleChanged)
public:
    explicit InputIdleWatch(QObject* parent = nullptr);

    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    int quietMs() const { return m_quiet.interval(); }
    void setQuietMs(int ms);
    bool isIdle() const { return m_idle; }

    static bool isUserInput(QEvent::Type type);

Q_SIGNALS:
    void windowChanged();
    void quietMsChanged();
    void idleChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setIdle(bool idle);
    void restart();

    QPointer<QWindow> m_window;
    QTimer m_quiet;
    bool m_idle = false;
};
