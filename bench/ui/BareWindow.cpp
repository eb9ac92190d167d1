// The yardstick for cold start and memory: a bare Qt Quick Controls window of the app's size and
// style, in a program of its own. Prints "frame" at its first frame, then "rss <KiB>" and quits.
#include "ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QQmlApplicationEngine engine;
    engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { visible: true; width: 1000; "
                    "height: 820; Label { anchors.centerIn: parent; text: \"Hello\" } }");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    bool first = true;
    QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&first] {
        if (!std::exchange(first, false))
            return;
        std::printf("frame\n");
        std::fflush(stdout);
        QTimer::singleShot(500, qApp, [] {
            std::printf("rss %ld\n", residentKiB());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }, Qt::DirectConnection);
    return QGuiApplication::exec();
}
