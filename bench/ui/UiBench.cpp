// End-to-end figures of the workspace screen (offscreen): an answer streamed into the real screen,
// a chat of 200 bubbles, and cold start against a bare Qt Quick Controls window. See bench/README.md.
#include "LoopbackProviderServer.h"
#include "PenmoriaApp.h"
#include "ScreenDriver.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(Penmoria_AppPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_CorePlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_MarkdownPlugin)
Q_IMPORT_QML_PLUGIN(Penmoria_WorkspacePlugin)

namespace {

qint64 nowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 threadCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

qint64 processCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// Times every event the GUI thread handles at the top level: pieces arriving, timers, frames.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        // Other threads (the server's) deliver their events through here too.
        if (QThread::currentThread() != thread())
            return QGuiApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool result = QGuiApplication::notify(receiver, event);
            --m_depth;
            return result;
        }
        const qint64 start = nowNs();
        m_renderNs = 0;
        m_framed = false;
        const bool result = QGuiApplication::notify(receiver, event);
        --m_depth;
        if (recording) {
            // Drawing the frame is the render thread's work on a desktop with a GPU; it is counted
            // apart.
            const double ms = double(nowNs() - start - m_renderNs) / 1e6;
            work.push_back(ms);
            if (m_framed)
                frameWork.push_back(ms);
            renderMs.push_back(double(m_renderNs) / 1e6);
        }
        return result;
    }

    void renderStarted() {
        m_renderStart = nowNs();
        m_renderCpuStart = threadCpuNs();
    }
    void renderEnded() {
        if (m_renderStart) {
            m_renderNs += nowNs() - m_renderStart;
            renderCpuNs += threadCpuNs() - m_renderCpuStart;
        }
        m_renderStart = 0;
        m_framed = true;
    }

    qint64 renderCpuNs = 0;

    bool recording = false;
    std::vector<double> work;
    std::vector<double> frameWork;
    std::vector<double> renderMs;

private:
    int m_depth = 0;
    bool m_framed = false;
    qint64 m_renderNs = 0;
    qint64 m_renderStart = 0;
    qint64 m_renderCpuStart = 0;
};

QString makeAnswer(int targetChars) {
    QString text;
    int section = 0;
    while (text.size() < targetChars) {
        ++section;
        text += QStringLiteral("## Section %1: planning the week\n\n").arg(section);
        text += QStringLiteral("A good plan is **small**, *repeatable* and easy to keep. Start with what matters, "
                               "write it down, and check it each evening; `habits` beat ~~willpower~~. See "
                               "[the guide](https://example.com/guide) for more.\n\n");
        text += QStringLiteral("1. Pick three goals.\n2. Block the time.\n3. Review on Friday.\n\n");
        text += QStringLiteral("```python\ndef plan(week):\n    for day in week:\n        if day.free:\n"
                               "            day.add(\"focus block\")\n    return week\n```\n\n");
        text += QStringLiteral("| Day | Focus | Minutes |\n|:----|:-----:|--------:|\n| Mon | Writing | 90 |\n"
                               "| Tue | Review | 45 |\n| Wed | Planning | 30 |\n\n");
    }
    return text.left(targetChars);
}

QStringList splitInto(const QString& text, int pieces) {
    QStringList out;
    const qsizetype size = text.size() / pieces;
    for (int i = 0; i < pieces; ++i)
        out << text.mid(i * size, i == pieces - 1 ? -1 : size);
    return out;
}

// The loopback server on a thread of its own, so the GUI thread's figures are the client's.
class ServerThread {
public:
    ServerThread() {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(&m_context, [this] { m_server = new LoopbackProviderServer; },
                                  Qt::BlockingQueuedConnection);
        m_server->exportRouteEnvironment();
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    void enqueue(const QStringList& pieces, int delayMs) {
        QMetaObject::invokeMethod(
            &m_context,
            [this, pieces, delayMs] {
                m_server->enqueueStream(QStringLiteral("/v1/chat/completions"),
                                        LoopbackProviderServer::chatCompletionEvents(pieces), delayMs);
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_context;
    LoopbackProviderServer* m_server = nullptr;
};

class Screen : public ScreenDriver {
public:
    Screen(QQuickWindow* window, QQuickItem* view) : ScreenDriver(view), m_window(window) {}
    QQuickWindow* window() const { return m_window; }

private:
    QQuickWindow* m_window;
};

struct StreamFigures {
    int pieces = 0;
    int chars = 0;
    double workP50 = 0, workP95 = 0, workMax = 0;
    double frameP95 = 0, frameMax = 0;
    double intervalP99 = 0, intervalMax = 0;
    int intervalsOver33 = 0;
    int frames = 0;
    double guiCpuMs = 0, renderCpuMs = 0, processCpuMs = 0, wallMs = 0, renderMs = 0;
};

std::vector<qint64> g_swaps;

StreamFigures streamAnswer(TimedApplication& app, Screen& screen, ServerThread& server, int pieces, int chars) {
    const QString answer = makeAnswer(chars);
    server.enqueue(splitInto(answer, pieces), 1);
    app.work.clear();
    app.frameWork.clear();
    app.renderMs.clear();
    app.renderCpuNs = 0;
    g_swaps.clear();
    screen.eval(QStringLiteral("model.prompt = 'Plan my week.'"));
    const qint64 cpu0 = threadCpuNs();
    const qint64 process0 = processCpuNs();
    const qint64 wall0 = nowNs();
    app.recording = true;
    screen.eval(QStringLiteral("model.sendPrompt(chatProvider)"));
    screen.waitUntil(QStringLiteral("chatProvider.response !== ''"));
    const size_t firstSwap = g_swaps.size();
    // Checked every 50 ms: each check compiles a script expression on the GUI thread, which is the
    // harness's cost, not the screen's.
    screen.waitUntil(QStringLiteral("!model.isLoading"), 120000, 50);
    QTest::qWait(100);
    app.recording = false;

    StreamFigures f;
    f.pieces = pieces;
    f.chars = int(answer.size());
    f.guiCpuMs = double(threadCpuNs() - cpu0 - app.renderCpuNs) / 1e6;
    f.renderCpuMs = double(app.renderCpuNs) / 1e6;
    f.processCpuMs = double(processCpuNs() - process0) / 1e6;
    f.wallMs = double(nowNs() - wall0) / 1e6;
    f.workP50 = percentile(app.work, 0.5);
    f.workP95 = percentile(app.work, 0.95);
    f.workMax = percentile(app.work, 1.0);
    f.frameP95 = percentile(app.frameWork, 0.95);
    f.frameMax = percentile(app.frameWork, 1.0);
    for (double r : app.renderMs)
        f.renderMs += r;
    std::vector<double> intervals;
    for (size_t i = std::max<size_t>(firstSwap, 1); i < g_swaps.size(); ++i)
        intervals.push_back(double(g_swaps[i] - g_swaps[i - 1]) / 1e6);
    f.frames = int(intervals.size());
    f.intervalP99 = percentile(intervals, 0.99);
    f.intervalMax = percentile(intervals, 1.0);
    f.intervalsOver33 = int(std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 33.0; }));
    return f;
}

void printStream(const char* label, const StreamFigures& f) {
    std::printf("%-34s pieces %6d chars %6d | work/update p50 %.3f p95 %.3f max %.2f ms | frame work p95 %.2f max "
                "%.2f ms | frame interval p99 %.1f max %.1f ms, %d over 33 ms of %d | GUI CPU without drawing %.0f ms (%.1f us/piece), "
                "drawing (software) %.0f ms, process CPU %.0f ms, wall %.0f ms\n",
                label, f.pieces, f.chars, f.workP50, f.workP95, f.workMax, f.frameP95, f.frameMax, f.intervalP99,
                f.intervalMax, f.intervalsOver33, f.frames, f.guiCpuMs, 1000.0 * f.guiCpuMs / f.pieces,
                f.renderCpuMs, f.processCpuMs, f.wallMs);
    std::fflush(stdout);
}

long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// A child process: one window, "frame" on its first frame, then its resident memory.
int coldStartChild(int argc, char* argv[], bool app) {
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QElapsedTimer phases;
    phases.start();
    std::unique_ptr<PenmoriaApp> penmoria;
    if (app)
        penmoria = std::make_unique<PenmoriaApp>();
    const qint64 startUp = phases.elapsed();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (app)
        engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    else
        engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { visible: true; width: 1000; "
                        "height: 820; Label { anchors.centerIn: parent; text: \"Hello\" } }");
    const qint64 loaded = phases.elapsed();
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&phases, startUp, loaded] {
        static bool first = true;
        if (!first)
            return;
        first = false;
        std::fprintf(stderr, "start-up %lld ms, QML loaded %lld ms, first frame %lld ms\n", startUp, loaded,
                     phases.elapsed());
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

void coldStart(const QString& program) {
    auto run = [&](const QString& mode, double* ms, long* rss) {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
        child.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        child.start(program, {mode});
        *ms = -1;
        *rss = 0;
        while (*rss == 0 && child.waitForReadyRead(20000)) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "frame")
                    *ms = double(timer.nsecsElapsed()) / 1e6;
                else if (line.startsWith("rss "))
                    *rss = line.mid(4).toLong();
            }
        }
        child.waitForFinished(10000);
        if (*ms < 0)
            std::fprintf(stderr, "%s did not draw: %s\n", qPrintable(mode), child.readAllStandardError().constData());
    };
    std::vector<double> bareMs, appMs, bareRss, appRss;
    for (int i = 0; i < 5; ++i) {
        double ms = 0;
        long rss = 0;
        run(QStringLiteral("--bare"), &ms, &rss);
        bareMs.push_back(ms);
        bareRss.push_back(double(rss));
        run(QStringLiteral("--app"), &ms, &rss);
        appMs.push_back(ms);
        appRss.push_back(double(rss));
    }
    const double bare = percentile(bareMs, 0.5), penmoria = percentile(appMs, 0.5);
    const double bareMiB = percentile(bareRss, 0.5) / 1024, appMiB = percentile(appRss, 0.5) / 1024;
    std::printf("cold start to first frame (median of 5): bare Qt Quick Controls window %.0f ms, Penmoria %.0f ms "
                "(%.2fx)\nresident memory after start: bare %.1f MiB, Penmoria %.1f MiB (+%.1f MiB)\n",
                bare, penmoria, penmoria / bare, bareMiB, appMiB, appMiB - bareMiB);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--cold-start") == 0) {
        QCoreApplication app(argc, argv);
        coldStart(QCoreApplication::applicationFilePath());
        return 0;
    }
    if (argc > 1 && (qstrcmp(argv[1], "--bare") == 0 || qstrcmp(argv[1], "--app") == 0))
        return coldStartChild(argc, argv, qstrcmp(argv[1], "--app") == 0);

    // One render loop on the GUI thread, so frames can be timed there; drawing is counted apart.
    qputenv("QSG_RENDER_LOOP", "basic");
    TimedApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    TestSupport::start();
    ServerThread server;

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->resize(1000, 820);
    auto* view = window->findChild<QQuickItem*>(QStringLiteral("penmoriaView"));
    if (!view || !QTest::qWaitForWindowExposed(window))
        return 1;
    QObject::connect(window, &QQuickWindow::beforeRendering, &app, [&app] { app.renderStarted(); }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&app] {
        app.renderEnded();
        g_swaps.push_back(nowNs());
    }, Qt::DirectConnection);
    std::printf("scene graph: %s\n", window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                         ? "software" : "hardware API (offscreen)");
    Screen screen(window, view);

    printStream("answer, 1,000 pieces", streamAnswer(app, screen, server, 1000, 4000));
    screen.eval(QStringLiteral("model.clearChat(chatProvider)"));
    printStream("answer, 10,000 pieces", streamAnswer(app, screen, server, 10000, 40000));
    screen.eval(QStringLiteral("model.clearChat(chatProvider)"));

    // A chat of 200 bubbles: 99 short exchanges, then scrolling, then one more answer at its end.
    for (int i = 0; i < 99; ++i) {
        server.enqueue(splitInto(makeAnswer(600), 20), 0);
        screen.eval(QStringLiteral("model.prompt = 'Question %1'; model.sendPrompt(chatProvider)").arg(i));
        screen.waitUntil(QStringLiteral("!model.isLoading && model.chatBubbles.count === %1").arg(2 * (i + 1)));
    }
    QTest::qWait(300);
    app.work.clear();
    app.frameWork.clear();
    g_swaps.clear();
    app.recording = true;
    const double contentHeight = screen.eval(QStringLiteral("chatList.contentHeight")).toDouble();
    for (int step = 0; step < 240; ++step) {
        screen.eval(QStringLiteral("chatList.contentY = %1").arg(contentHeight * (1.0 - step / 240.0)));
        QTest::qWait(16);
    }
    app.recording = false;
    std::vector<double> intervals;
    for (size_t i = 1; i < g_swaps.size(); ++i)
        intervals.push_back(double(g_swaps[i] - g_swaps[i - 1]) / 1e6);
    std::printf("%-34s bubbles %d | frame work p95 %.2f max %.2f ms | frame interval p99 %.1f max %.1f ms, %ld over "
                "33 ms of %zu\n",
                "scrolling a chat of 198 bubbles", 198, percentile(app.frameWork, 0.95),
                percentile(app.frameWork, 1.0), percentile(intervals, 0.99), percentile(intervals, 1.0),
                long(std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 33.0; })),
                intervals.size());
    screen.eval(QStringLiteral("chatList.contentY = chatList.contentHeight - chatList.height"));
    printStream("answer at the end of 200 bubbles", streamAnswer(app, screen, server, 1000, 4000));

    coldStart(QCoreApplication::applicationFilePath());
    return 0;
}
