// One tall Markdown block in a scrolled view 700 px wide (a table of 3,000 rows, or with --code a
// code block of 2,000 lines): time to its first frame, resident and peak memory, and the frames of
// scrolling through it (offscreen, software scene graph). See bench/README.md.
#include "BenchClock.h"
#include "ResidentMemory.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

// ru_maxrss from getrusage is the highest resident set size the process has reached so far, in KiB
// on Linux, so it also counts memory that has since been freed.
Q_IMPORT_QML_PLUGIN(Penmoria_MarkdownPlugin)

namespace {

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Both branches end every line with a newline. In the table, %1 appears twice per row, so both
// take i; row 5 reads "| 5 | row number 5 | value 35 |".
QString tallMarkdown(bool code) {
    QString text;
    if (code) {
        text = QStringLiteral("```\n");
        for (int i = 0; i < 2000; ++i)
            text += QStringLiteral("line %1 of the code block, with some words after it\n").arg(i);
        return text + QStringLiteral("```\n");
    }
    text = QStringLiteral("| n | name | value |\n|---|---|---|\n");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("| %1 | row number %1 | value %2 |\n").arg(i).arg(i * 7);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Only an exact "--code" as the first argument selects the code block; any other argument, or
    // none, gives the table.
    const bool code = argc > 1 && qstrcmp(argv[1], "--code") == 0;
    QQuickWindow window;
    window.resize(700, 800);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Penmoria.Markdown\n"
                      "Flickable { width: 700; height: 800; clip: true; contentHeight: markdown.implicitHeight\n"
                      "  MarkdownView { id: markdown; objectName: \"markdown\"; width: 700;"
                      " font.family: \"DejaVu Sans\"; monospaceFamily: \"DejaVu Sans Mono\" } }",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* flickable = qobject_cast<QQuickItem*>(root.get());
    flickable->setParentItem(window.contentItem());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    // The spy counts frameSwapped from here on. wait(2000) returns at the next frame or after 2 s,
    // so bareKiB is taken with the empty view drawn.
    QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
    frames.wait(2000);
    const long bareKiB = residentKiB();

    QObject* markdown = root->findChild<QObject*>(QStringLiteral("markdown"));
    const qint64 start = bench::nowNs();
    markdown->setProperty("text", tallMarkdown(code));
    // contentHeight follows the view's implicitHeight. The clock stops one frame, or one 1 s wait,
    // after it first passes 10,000 px, so firstFrameMs includes that frame.
    while (flickable->property("contentHeight").toReal() < 10000)
        frames.wait(1000);
    frames.wait(1000);
    const double firstFrameMs = double(bench::nowNs() - start) / 1e6;
    const long shownKiB = residentKiB();

    // Frame work: from the start of synchronizing to the frame's end (the software renderer draws
    // on this thread).
    qint64 frameStart = 0;
    std::vector<double> frameMs;
    // Both connections are direct, so the stamps are taken when the signals are emitted. A swap
    // adds a span only when a sync stamped a start, and it then resets the start to 0.
    QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window,
                     [&frameStart] { frameStart = bench::nowNs(); }, Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        if (frameStart)
            frameMs.push_back(double(bench::nowNs() - frameStart) / 1e6);
        frameStart = 0;
    }, Qt::DirectConnection);
    // end is the largest contentY that keeps the view full. The jumps to the middle, the end and
    // back to the top happen before frameMs is cleared, so their frames are not counted.
    const qreal end = flickable->property("contentHeight").toReal() - flickable->height();
    for (const qreal y : {end / 2, end}) {
        flickable->setProperty("contentY", y);
        frames.wait(1000);
    }
    flickable->setProperty("contentY", 0);
    frames.wait(1000);
    frameMs.clear();
    // 300 steps of 100 px down from the middle, one a frame.
    for (int i = 0; i < 300; ++i) {
        // The step at i = 299 asks for end / 2 + 29,900 px.
        flickable->setProperty("contentY", end / 2 + i * 100);
        frames.wait(1000);
    }
    // percentile with p = 1 picks the last sorted value, which is the maximum.
    std::printf("%s (%.0f px tall): first frame %.0f ms; resident %.1f MiB before, %.1f MiB shown; "
                "peak %.1f MiB | scrolling 300 steps of 100 px: frame work p50 %.2f ms, p95 %.2f ms, max %.2f ms\n",
                code ? "code block of 2,000 lines" : "table of 3,000 rows", flickable->property("contentHeight").toReal(),
                firstFrameMs, bareKiB / 1024.0, shownKiB / 1024.0, peakResidentKiB() / 1024.0,
                bench::percentile(frameMs, 0.5), bench::percentile(frameMs, 0.95), bench::percentile(frameMs, 1));
    return 0;
}
