// The yardstick for cold start and memory: a bare Qt Quick Controls window of the app's size and
// style, in a program of its own. Prints "frame" and "cpu <ms>" (the process's CPU time since it
// started) at its first frame, with the CPU time at each phase on stderr, then "rss <KiB>" and quits.
#include "BenchClock.h"
#include "ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    const auto cpuMs = [] { return double(bench::processCpuNs()) / 1e6; };
    const double atMain = cpuMs();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const double atApplication = cpuMs();
    QQmlApplicationEngine engine;
    const double atEngine = cpuMs();
    engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { visible: true; width: 1000; "
                    "height: 820; Label { anchors.centerIn: parent; text: \"Hello\" } }");
    const double atLoaded = cpuMs();
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    bool first = true;
    QObject::connect(window, &QQuickWindow::frameSwapped, &application, [=, &first] {
        if (!std::exchange(first, false))
            return;
        const double atFrame = cpuMs();
        std::fprintf(stderr, "process CPU at main %.0f, application %.0f, engine %.0f, QML loaded %.0f, first frame %.0f ms\n",
                     atMain, atApplication, atEngine, atLoaded, atFrame);
        std::printf("frame\ncpu %.1f\n", atFrame);
        std::fflush(stdout);
        QTimer::singleShot(500, qApp, [] {
            std::printf("rss %ld\n", residentKiB());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }, Qt::DirectConnection);
    return QGuiApplication::exec();
}
