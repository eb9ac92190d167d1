#pragma once

#include <QElapsedTimer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>

#include <cstdio>

// Drives a screen from C++ (screenshots, benchmarks): script snippets run in the screen's own scope.
class ScreenDriver {
public:
    explicit ScreenDriver(QQuickItem* screen) : m_screen(screen) {}

    QVariant eval(const QString& js) const {
        QQmlExpression expression(qmlContext(m_screen), m_screen, js);
        const QVariant value = expression.evaluate();
        if (expression.hasError())
            std::fprintf(stderr, "%s\n", qPrintable(expression.error().toString()));
        return value;
    }

    // Runs the event loop until `condition` holds; false when the time is up first.
    bool waitUntil(const QString& condition, int timeoutMs = 120000, int stepMs = 5) const {
        QElapsedTimer timer;
        timer.start();
        while (!eval(condition).toBool()) {
            if (timer.elapsed() > timeoutMs) {
                std::fprintf(stderr, "timed out waiting for %s\n", qPrintable(condition));
                return false;
            }
            QTest::qWait(stepMs);
        }
        return true;
    }

private:
    QQuickItem* m_screen;
};
