#pragma once

#include "InputIdleWatch.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// Lays out and draws a hidden sample of a chat in each font it uses (an answer's body with bold,
// italic, code and a link; its three heading sizes; a code block; the question's body), one font a
// turn of the event loop, once the window has drawn its first frame and the user has left it alone.
// The first answer of a process then finds its font faces loaded and its glyphs drawn instead of
// loading them in its first frames. It runs only while `enabled` (the workspace turns it off while
// the chat has bubbles: an answer loads what it needs itself) and pauses at any input.
class AnswerFontWarmUp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    // The answer's body font; the others follow from it as the Markdown view derives them.
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    // How long the window must be left alone first.
    Q_PROPERTY(int quietMs READ quietMs WRITE setQuietMs NOTIFY quietMsChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY remainingChanged)
public:
    explicit AnswerFontWarmUp(QObject* parent = nullptr);

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    QFont font() const { return m_font; }
    void setFont(const QFont& font);
    int quietMs() const { return m_idle.quietMs(); }
    void setQuietMs(int ms) { m_idle.setQuietMs(ms); }
    int remaining() const { return pieceCount - m_next; }

    static constexpr int pieceCount = 11;
    // Piece `index` (0 … pieceCount - 1) of the sample: one font, laid out and drawn.
    static void warm(const QFont& body, int index);

Q_SIGNALS:
    void windowChanged();
    void enabledChanged();
    void fontChanged();
    void quietMsChanged();
    void remainingChanged();

private:
    void update();
    void runPiece();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_firstFrame;
    InputIdleWatch m_idle;
    QTimer m_turn;
    QFont m_font;
    bool m_enabled = true;
    bool m_drawn = false;
    int m_next = 0;
};
