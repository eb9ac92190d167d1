// End-to-end figures of the workspace screen (offscreen): answers of 4 KB to 200 KB streamed into the
// real screen, chats of 200 and 1,000 bubbles (each in a process of its own, for its memory), and
// cold start against a bare Qt Quick Controls window (bare_window). See bench/README.md.
#include "ApplicationMain.h"
#include "LoopbackProviderServer.h"
#include "PenmoriaVM.h"
#include "ResidentMemory.h"
#include "ScreenDriver.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "BenchClock.h"
#include "ChatProvider.h"
#include "ChatBubbleListModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaEnum>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlComponent>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <map>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

using bench::nowNs;
using bench::threadCpuNs;
using bench::processCpuNs;
using bench::percentile;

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
        eventStartNs = start;
        const qint64 cpuStart = threadCpuNs();
        // A receiver may delete itself while handling the event (a single-shot timer does).
        const QPointer<QObject> alive = recording ? receiver : nullptr;
        const QMetaObject* receiverType = recording ? receiver->metaObject() : nullptr;
        const QEvent::Type eventType = event->type();
        m_renderNs = 0;
        m_renderCpuNs = 0;
        m_syncStart = m_renderStart = 0;
        m_framed = false;
        const bool result = QGuiApplication::notify(receiver, event);
        --m_depth;
        if (recording) {
            // Drawing the frame is the render thread's work on a desktop with a GPU; it is counted
            // apart.
            const double ms = double(nowNs() - start - m_renderNs) / 1e6;
            work.push_back(ms);
            if (endedNs && start >= endedNs && ms > slowestAtEndMs)
                slowestAtEndMs = ms;
            if (ms > slowestMs) {
                // What took longest, and when: a spike is found by its receiver and event type, and
                // for a frame by its steps (polish, then the scene graph's sync).
                slowestMs = ms;
                slowestCpuMs = double(threadCpuNs() - cpuStart - m_renderCpuNs) / 1e6;
                slowestAtMs = double(start - recordingStart) / 1e6;
                slowestWhat = alive ? describe(alive, eventType)
                                    : QByteArray(receiverType->className()) + " (deleted) " + typeName(eventType);
                if (m_syncStart) {
                    slowestWhat += QByteArray(": polish and animations ")
                        + QByteArray::number(double(m_syncStart - start) / 1e6, 'f', 2) + " ms, sync "
                        + QByteArray::number(double(m_syncEnd - m_syncStart) / 1e6, 'f', 2) + " ms";
                }
            }
            if (m_framed) {
                frameWork.push_back(ms);
                // A frame with nothing to polish or sync (a few tens of microseconds of event
                // delivery each): Qt's software loop draws one after each frame in which items
                // changed during polish; a rebuild's polish takes hundreds, its sync (the changed
                // rows' nodes) at least a hundred.
                const bool idle = m_syncStart && m_syncStart - start < 200'000 && m_syncEnd - m_syncStart < 100'000;
                FrameKind& kind = idle ? idleFrames : busyFrames;
                ++kind.count;
                kind.cpuNs += threadCpuNs() - cpuStart - m_renderCpuNs;
                kind.renderCpuNs += m_renderCpuNs;
            }
            else if (tallying) {
                Tally& tally = between[receiverType->className() + QByteArray(" ") + typeName(eventType)];
                ++tally.count;
                tally.cpuNs += threadCpuNs() - cpuStart;
            }
            renderMs.push_back(double(m_renderNs) / 1e6);
            if (logging && ms >= 0.3)
                log.push_back({start, nowNs(), threadCpuNs() - cpuStart,
                               alive ? describe(alive, eventType) : QByteArray(receiverType->className())});
        }
        return result;
    }

    void syncStarted() { m_syncStart = nowNs(); }
    void syncEnded() { m_syncEnd = nowNs(); }
    void renderStarted() {
        m_renderStart = nowNs();
        m_renderCpuStart = threadCpuNs();
    }
    void renderEnded() {
        if (m_renderStart) {
            m_renderNs += nowNs() - m_renderStart;
            m_renderCpuNs = threadCpuNs() - m_renderCpuStart;
            renderCpuNs += m_renderCpuNs;
        }
        m_framed = true;
    }

    void startRecording() {
        idleFrames = busyFrames = {};
        between.clear();
        work.clear();
        log.clear();
        frameWork.clear();
        renderMs.clear();
        renderCpuNs = 0;
        slowestMs = 0;
        slowestAtEndMs = 0;
        endedNs = 0;
        slowestCpuMs = 0;
        slowestAtMs = 0;
        slowestWhat.clear();
        recordingStart = nowNs();
        recording = true;
    }

    static QByteArray typeName(QEvent::Type type) {
        const char* name = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
        return name ? QByteArray(name) : QByteArray::number(int(type));
    }

    static QByteArray describe(QObject* receiver, QEvent::Type type) {
        QByteArray what = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            what += " \"" + receiver->objectName().toUtf8() + '"';
        return what + ' ' + typeName(type);
    }

    struct FrameKind {
        int count = 0;
        qint64 cpuNs = 0, renderCpuNs = 0;
    };
    FrameKind idleFrames, busyFrames;
    // With PENMORIA_BENCH_EVENTS set: the events handled between frames, by receiver and type.
    struct Tally {
        int count = 0;
        qint64 cpuNs = 0;
    };
    const bool tallying = qEnvironmentVariableIsSet("PENMORIA_BENCH_EVENTS");
    // With PENMORIA_BENCH_FRAMES set: the events of 0.3 ms or more, to show what a slow interval held.
    struct Logged {
        qint64 startNs = 0, endNs = 0, cpuNs = 0;
        QByteArray what;
    };
    const bool logging = qEnvironmentVariableIsSet("PENMORIA_BENCH_FRAMES");
    std::vector<Logged> log;
    std::map<QByteArray, Tally> between;
    qint64 renderCpuNs = 0;
    // When the event being handled began (for a frame: its update request).
    qint64 eventStartNs = 0;
    qint64 recordingStart = 0;
    double slowestMs = 0;
    // From when the answer stopped loading: its last text settles (parsed whole, rows compared).
    qint64 endedNs = 0;
    double slowestAtEndMs = 0;
    double slowestCpuMs = 0;
    double slowestAtMs = 0;
    QByteArray slowestWhat;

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
    qint64 m_renderCpuNs = 0;
    qint64 m_syncStart = 0;
    qint64 m_syncEnd = 0;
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
    double intervalP50 = 0, intervalP90 = 0, intervalP99 = 0, intervalMax = 0;
    int intervalsOver33 = 0;
    int frames = 0;
    double guiCpuMs = 0, renderCpuMs = 0, processCpuMs = 0, wallMs = 0, renderMs = 0;
    QByteArray slowest;
    TimedApplication::FrameKind idleFrames, busyFrames;
    std::map<QByteArray, TimedApplication::Tally> between;
    double slowestAtMs = 0, endedMs = 0, slowestCpuMs = 0, slowestAtEndMs = 0;
};

std::vector<qint64> g_swaps;
// With PENMORIA_BENCH_FRAMES set, the scrolling prints its slowest frame intervals and what each
// frame did: when it began after the last step, its polish, sync and drawing.
struct FrameMarks {
    qint64 begin = 0, polished = 0, render = 0, swap = 0;
};
std::vector<FrameMarks> g_frames;
std::vector<qint64> g_steps;
FrameMarks g_frame;

// The event loop as the app runs it, blocking until the next event, for `ms`. QTest::qWait sleeps
// in 10 ms slices between turns of the loop, which delays every timer and frame by up to 10 ms.
void runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The same loop until `condition` holds, checked every `stepMs` (each check compiles a script
// expression on the GUI thread, which is the harness's cost, not the screen's).
void runLoopUntil(Screen& screen, const QString& condition, int stepMs) {
    while (!screen.eval(condition).toBool())
        runLoop(stepMs);
}

StreamFigures streamAnswer(TimedApplication& app, Screen& screen, ServerThread& server, int pieces, int chars) {
    const QString answer = makeAnswer(chars);
    server.enqueue(splitInto(answer, pieces), 1);
    g_swaps.clear();
    screen.eval(QStringLiteral("model.prompt = 'Plan my week.'"));
    const qint64 cpu0 = threadCpuNs();
    const qint64 process0 = processCpuNs();
    const qint64 wall0 = nowNs();
    app.startRecording();
    screen.eval(QStringLiteral("model.sendPrompt(chatProvider)"));
    runLoopUntil(screen, QStringLiteral("chatProvider.response !== ''"), 5);
    const size_t firstSwap = g_swaps.size();
    auto* vm = qobject_cast<PenmoriaVM*>(screen.eval(QStringLiteral("model")).value<QObject*>());
    // The end is awaited by its signal: a script check every few milliseconds would count
    // its compiling as the screen's work.
    QEventLoop untilEnded;
    const QMetaObject::Connection ended = QObject::connect(vm, &PenmoriaVM::isLoadingChanged, &app, [&app, &untilEnded, vm] {
        if (!vm->isLoading()) {
            app.endedNs = nowNs();
            untilEnded.quit();
        }
    });
    if (vm->isLoading())
        untilEnded.exec();
    const double endedMs = double(nowNs() - wall0) / 1e6;
    runLoop(300);
    QObject::disconnect(ended);
    app.recording = false;
    // With PENMORIA_BENCH_FRAMES set: what the GUI thread did in the 300 ms after the answer's end,
    // from the event that ended it.
    for (const TimedApplication::Logged& e : app.log) {
        if (app.endedNs && e.endNs >= app.endedNs)
            std::printf("  after the end %+.1f ms: %s, %.2f ms (%.2f ms CPU)\n", double(e.startNs - app.endedNs) / 1e6,
                        e.what.constData(), double(e.endNs - e.startNs) / 1e6, double(e.cpuNs) / 1e6);
    }

    StreamFigures f;
    f.slowest = app.slowestWhat;
    f.between = app.between;
    f.idleFrames = app.idleFrames;
    f.busyFrames = app.busyFrames;
    f.slowestCpuMs = app.slowestCpuMs;
    f.slowestAtMs = app.slowestAtMs;
    f.endedMs = endedMs;
    f.slowestAtEndMs = app.slowestAtEndMs;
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
    f.intervalP50 = percentile(intervals, 0.5);
    f.intervalP90 = percentile(intervals, 0.9);
    f.intervalP99 = percentile(intervals, 0.99);
    f.intervalMax = percentile(intervals, 1.0);
    f.intervalsOver33 = int(std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 33.0; }));
    return f;
}

void printStream(const char* label, const StreamFigures& f) {
    std::printf("%-34s pieces %6d chars %6d | work/update p50 %.3f p95 %.3f max %.2f ms | frame work p95 %.2f max "
                "%.2f ms | frame interval p50 %.1f p90 %.1f p99 %.1f max %.1f ms, %d over 33 ms of %d | GUI CPU without drawing %.0f ms (%.1f us/piece), "
                "drawing (software) %.0f ms, process CPU %.0f ms, wall %.0f ms\n",
                label, f.pieces, f.chars, f.workP50, f.workP95, f.workMax, f.frameP95, f.frameMax, f.intervalP50, f.intervalP90, f.intervalP99,
                f.intervalMax, f.intervalsOver33, f.frames, f.guiCpuMs, 1000.0 * f.guiCpuMs / f.pieces,
                f.renderCpuMs, f.processCpuMs, f.wallMs);
    std::printf("%-34s slowest update (%.1f ms CPU): %s, at %.0f ms (the answer ended at %.0f ms; slowest update "
                "after its end %.2f ms)\n", "", f.slowestCpuMs, f.slowest.constData(), f.slowestAtMs, f.endedMs,
                f.slowestAtEndMs);
    std::printf("%-34s frames with work in polish or sync %d: GUI CPU %.0f ms + drawing %.0f ms; with none %d: %.0f ms + %.0f ms\n",
                "", f.busyFrames.count, double(f.busyFrames.cpuNs) / 1e6, double(f.busyFrames.renderCpuNs) / 1e6,
                f.idleFrames.count, double(f.idleFrames.cpuNs) / 1e6, double(f.idleFrames.renderCpuNs) / 1e6);
    if (!f.between.empty()) {
        // The GUI thread's CPU outside every event is the loop's own: waking, polling, dispatching.
        qint64 inEvents = 0;
        for (const auto& [what, tally] : f.between)
            inEvents += tally.cpuNs;
        std::printf("%-34s between frames: %.0f ms in events, %.0f ms in the loop itself\n", "", double(inEvents) / 1e6,
                    f.guiCpuMs - double(inEvents + f.busyFrames.cpuNs + f.idleFrames.cpuNs) / 1e6);
        std::vector<std::pair<QByteArray, TimedApplication::Tally>> sorted(f.between.begin(), f.between.end());
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second.cpuNs > b.second.cpuNs; });
        for (const auto& [what, tally] : sorted)
            std::printf("%-34s   %8d x %-48s %7.1f ms\n", "", tally.count, what.constData(), double(tally.cpuNs) / 1e6);
    }
    std::fflush(stdout);
}

// A child process: the application's own start (runApplication), "frame" on its first frame, then
// its resident memory.
int coldStartChild(int argc, char* argv[]) {
    // The process's CPU time at each phase, from its start (the dynamic loader's work included).
    const auto cpuMs = [] { return double(processCpuNs()) / 1e6; };
    const double atMain = cpuMs();
    double atPhase[4] = {};
    qint64 wallAt[4] = {};
    QElapsedTimer phases;
    const auto reached = [&](StartPhase phase) {
        if (phase == StartPhase::Application)
            phases.start();
        // A returning user's start: the chat, not the first-run pager.
        if (phase == StartPhase::StartUp)
            UserDefaults::standard().setValue(QStringLiteral("onboardingPresented"), true);
        atPhase[int(phase)] = cpuMs();
        wallAt[int(phase)] = phases.elapsed();
    };
    const auto loaded = [&](QQuickWindow& window) {
        QObject::connect(&window, &QQuickWindow::frameSwapped, qApp, [&] {
            static bool first = true;
            if (!std::exchange(first, false))
                return;
            std::fprintf(stderr, "engine %lld ms, start-up %lld ms, QML loaded %lld ms, first frame %lld ms\n"
                         "process CPU at main %.0f, application %.0f, engine %.0f, start-up %.0f, QML loaded %.0f, "
                         "first frame %.0f ms\n", wallAt[1], wallAt[2], wallAt[3], phases.elapsed(), atMain,
                         atPhase[0], atPhase[1], atPhase[2], atPhase[3], cpuMs());
            std::printf("frame\ncpu %.1f\n", cpuMs());
            std::fflush(stdout);
            QTimer::singleShot(500, qApp, [] {
                std::printf("rss %ld\n", residentKiB());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }, Qt::DirectConnection);
    };
    return runApplication(argc, argv, loaded, reached);
}

void coldStart(const QString& program, int runs) {
    auto run = [&](const QString& mode, double* ms, double* cpuMs, long* rss) {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("QSG_RENDER_LOOP"), QStringLiteral("basic"));
        child.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        if (mode == QLatin1String("--bare"))
            child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bare_window"), {});
        else
            child.start(program, {mode});
        *ms = -1;
        *rss = 0;
        while (*rss == 0 && child.waitForReadyRead(20000)) {
            while (child.canReadLine()) {
                const QByteArray line = child.readLine().trimmed();
                if (line == "frame")
                    *ms = double(timer.nsecsElapsed()) / 1e6;
                else if (line.startsWith("cpu "))
                    *cpuMs = line.mid(4).toDouble();
                else if (line.startsWith("rss "))
                    *rss = line.mid(4).toLong();
            }
        }
        child.waitForFinished(10000);
        if (*ms < 0)
            std::fprintf(stderr, "%s did not draw: %s\n", qPrintable(mode), child.readAllStandardError().constData());
    };
    std::vector<double> bareMs, appMs, bareCpu, appCpu, bareRss, appRss;
    for (int i = 0; i < runs; ++i) {
        double ms = 0, cpuMs = 0;
        long rss = 0;
        run(QStringLiteral("--bare"), &ms, &cpuMs, &rss);
        bareMs.push_back(ms);
        bareCpu.push_back(cpuMs);
        bareRss.push_back(double(rss));
        run(QStringLiteral("--app"), &ms, &cpuMs, &rss);
        appMs.push_back(ms);
        appCpu.push_back(cpuMs);
        appRss.push_back(double(rss));
    }
    const double bare = percentile(bareMs, 0.5), penmoria = percentile(appMs, 0.5);
    const double bareCpuMs = percentile(bareCpu, 0.5), appCpuMs = percentile(appCpu, 0.5);
    const double bareMiB = percentile(bareRss, 0.5) / 1024, appMiB = percentile(appRss, 0.5) / 1024;
    std::printf("cold start to first frame (median of %d): bare Qt Quick Controls window (bare_window) %.0f ms, Penmoria %.0f ms "
                "(%.2fx; fastest runs %.0f and %.0f ms, %.2fx)\nprocess CPU to first frame: bare %.0f ms, Penmoria %.0f ms (%.2fx)\n"
                "resident memory after start: bare %.1f MiB, Penmoria %.1f MiB (+%.1f MiB)\n",
                runs, bare, penmoria, penmoria / bare, percentile(bareMs, 0), percentile(appMs, 0),
                percentile(appMs, 0) / percentile(bareMs, 0), bareCpuMs, appCpuMs, appCpuMs / bareCpuMs, bareMiB, appMiB,
                appMiB - bareMiB);
}

double frameIntervalP99(double* max, long* over33, size_t* frames) {
    std::vector<double> intervals;
    for (size_t i = 1; i < g_swaps.size(); ++i)
        intervals.push_back(double(g_swaps[i] - g_swaps[i - 1]) / 1e6);
    *max = percentile(intervals, 1.0);
    *over33 = long(std::count_if(intervals.begin(), intervals.end(), [](double ms) { return ms > 33.0; }));
    *frames = intervals.size();
    return percentile(intervals, 0.99);
}

void printSlowestFrames(const TimedApplication& app) {
    std::vector<size_t> order;
    for (size_t i = 1; i < g_frames.size(); ++i)
        order.push_back(i);
    const auto interval = [](size_t i) { return g_frames[i].swap - g_frames[i - 1].swap; };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return interval(a) > interval(b); });
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    for (size_t k = 0; k < std::min<size_t>(order.size(), 12); ++k) {
        const size_t i = order[k];
        const FrameMarks& f = g_frames[i];
        const FrameMarks& p = g_frames[i - 1];
        const auto lastStep = std::upper_bound(g_steps.begin(), g_steps.end(), f.begin);
        const qint64 step = lastStep == g_steps.begin() ? f.begin : *(lastStep - 1);
        const long stepsBetween = long(std::count_if(g_steps.begin(), g_steps.end(),
                                                     [&](qint64 t) { return t > p.swap && t <= f.begin; }));
        std::printf("  frame %zu: interval %.1f ms | begins %.1f ms after its step (%ld steps since the last frame) | "
                    "polish %.1f, sync %.1f, drawing %.1f ms | the frame before: %.1f, %.1f, %.1f ms\n",
                    i, ms(interval(i)), ms(f.begin - step), stepsBetween, ms(f.polished - f.begin), ms(f.render - f.polished),
                    ms(f.swap - f.render), ms(p.polished - p.begin), ms(p.render - p.polished), ms(p.swap - p.render));
        // What ran between the frame before and this one, from its step.
        for (const TimedApplication::Logged& e : app.log) {
            if (e.endNs > p.swap && e.startNs < f.swap)
                std::printf("      %+.1f ms: %s, %.1f ms (%.1f ms CPU)\n", ms(e.startNs - step), e.what.constData(),
                            ms(e.endNs - e.startNs), ms(e.cpuNs));
        }
    }
    std::fflush(stdout);
}

// A chat of `bubbles` bubbles (short prompts, answers of `answerChars`): the time to show it, its
// memory, scrolling it, and an answer streamed at its end against the same answer in an empty chat.
void runChat(TimedApplication& app, Screen& screen, ServerThread& server, int bubbles, int answerChars) {
    const StreamFigures empty = streamAnswer(app, screen, server, 1000, 4000);
    screen.eval(QStringLiteral("model.clearChat(chatProvider)"));
    QTest::qWait(300);
    const long rss0 = residentKiB();

    auto* vm = qobject_cast<PenmoriaVM*>(screen.eval(QStringLiteral("model")).value<QObject*>());
    const QString answer = makeAnswer(answerChars);
    g_swaps.clear();
    const qint64 open0 = nowNs();
    for (int i = 0; i < bubbles / 2; ++i) {
        vm->appendBubble(QStringLiteral("Question %1: plan my week around three goals.").arg(i), false);
        // Each answer its own text, as in a real chat: rows kept ready for a text are not another's.
        vm->appendBubble(QStringLiteral("Answer %1. ").arg(i) + answer, true);
    }
    while (g_swaps.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double openMs = double(g_swaps.front() - open0) / 1e6;
    // Rows the list made (shown or pooled): a screenful and its cache, or far more when it laid out
    // rows before their heights were known.
    const int rowsMade = screen.eval(QStringLiteral(
        "(() => { const c = chatList.contentItem.children; let n = 0; for (let i = 0; i < c.length; ++i) "
        "n += c[i].bubbleId !== undefined ? 1 : 0; return n })()")).toInt();
    QTest::qWait(500);
    const long rss1 = residentKiB();

    // Scrolling up from the end at 100 px a frame (a brisk flick), 300 frames, stepped by a precise
    // 16 ms timer as a display's refresh would (QTest::qWait sleeps in 10 ms slices between its
    // events, which delayed frames by itself).
    g_swaps.clear();
    auto* list = screen.eval(QStringLiteral("chatList")).value<QObject*>();
    const double originY = list->property("originY").toDouble();
    double y = list->property("contentY").toDouble();
    QEventLoop scrolled;
    QTimer stepper;
    stepper.setTimerType(Qt::PreciseTimer);
    stepper.setInterval(16);
    int steps = 0;
    QObject::connect(&stepper, &QTimer::timeout, &scrolled, [&] {
        y -= 100;
        g_steps.push_back(nowNs());
        list->setProperty("contentY", std::max(originY, y));
        if (++steps == 300)
            scrolled.quit();
    });
    g_frames.clear();
    g_steps.clear();
    const qint64 scrollCpu0 = threadCpuNs();
    const qint64 scrollProcess0 = processCpuNs();
    app.startRecording();
    stepper.start();
    scrolled.exec();
    stepper.stop();
    // The last step's frame, on time (QTest::qWait would hold it up to 10 ms).
    runLoop(20);
    app.recording = false;
    const double scrollCpuMs = double(threadCpuNs() - scrollCpu0) / 1e6;
    const double scrollProcessMs = double(processCpuNs() - scrollProcess0) / 1e6;
    std::vector<double> drawing;
    for (double ms : app.renderMs)
        if (ms > 0)
            drawing.push_back(ms);
    double intervalMax = 0;
    long over33 = 0;
    size_t frames = 0;
    const double intervalP99 = frameIntervalP99(&intervalMax, &over33, &frames);
    std::printf("chat of %d bubbles (answers of %d chars): first frame %.0f ms after the bubbles were added, %d rows made | "
                "resident +%.1f MiB (%.1f KiB a bubble) | scrolling: frame work p95 %.2f max %.2f ms, drawing p50 %.2f "
                "p95 %.2f max %.2f ms, frame interval p99 %.1f max %.1f ms, %ld over 33 ms of %zu frames for 300 steps | GUI CPU "
                "%.0f ms, of it drawing %.0f ms; process CPU %.0f ms\n",
                bubbles, answerChars, openMs, rowsMade, double(rss1 - rss0) / 1024, double(rss1 - rss0) / bubbles,
                percentile(app.frameWork, 0.95), percentile(app.frameWork, 1.0), percentile(drawing, 0.5),
                percentile(drawing, 0.95), percentile(drawing, 1.0), intervalP99, intervalMax, over33, frames, scrollCpuMs,
                double(app.renderCpuNs) / 1e6, scrollProcessMs);
    std::fflush(stdout);
    if (qEnvironmentVariableIsSet("PENMORIA_BENCH_FRAMES")) {
        printSlowestFrames(app);
        std::printf("  slowest update while scrolling: %.1f ms (%.1f ms CPU), %s\n", app.slowestMs, app.slowestCpuMs,
                    app.slowestWhat.constData());
    }

    screen.eval(QStringLiteral("chatList.positionViewAtEnd()"));
    QTest::qWait(200);
    const StreamFigures end = streamAnswer(app, screen, server, 1000, 4000);
    printStream("  answer at the end of the chat", end);
    std::printf("  per piece against an empty chat: %.2fx (empty chat %.1f us/piece)\n",
                (end.guiCpuMs / end.pieces) / (empty.guiCpuMs / empty.pieces), 1000.0 * empty.guiCpuMs / empty.pieces);
    const long rss2 = residentKiB();
    screen.eval(QStringLiteral("model.clearChat(chatProvider)"));
    // The screen gives freed memory back in the two seconds after a clear.
    QTest::qWait(2500);
    std::printf("  resident: before the chat %.1f MiB, with it %.1f MiB, after the answer %.1f MiB, cleared %.1f MiB\n",
                double(rss0) / 1024, double(rss1) / 1024, double(rss2) / 1024, double(residentKiB()) / 1024);
    std::fflush(stdout);
}

// Each frame's steps, timed on the GUI thread: its polish, sync and drawing.
void connectFrameMarks(TimedApplication& app, QQuickWindow* window) {
    QObject::connect(window, &QQuickWindow::afterAnimating, &app, [&app] {
        g_frame.begin = app.eventStartNs;
        g_frame.polished = nowNs();
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::beforeSynchronizing, &app, [&app] { app.syncStarted(); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::afterSynchronizing, &app, [&app] { app.syncEnded(); },
                     Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::beforeRendering, &app, [&app] {
        app.renderStarted();
        g_frame.render = nowNs();
    }, Qt::DirectConnection);
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&app] {
        app.renderEnded();
        g_swaps.push_back(nowNs());
        g_frame.swap = g_swaps.back();
        g_frames.push_back(g_frame);
    }, Qt::DirectConnection);
}

// What a frame costs the GUI thread in Qt itself, with nothing of ours to rebuild: one tiny item of
// the window changed once a refresh, as often as the 40 KB answer's rebuilds come (727 of them).
void frameFloor(TimedApplication& app, QQuickWindow* window, QQmlEngine& engine, int refreshes, const char* label) {
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { width: 2; height: 2; color: \"gray\" }", QUrl());
    auto* dot = qobject_cast<QQuickItem*>(component.create());
    if (!dot)
        return;
    dot->setParentItem(window->contentItem());
    runLoop(300);
    g_swaps.clear();
    const qint64 cpu0 = threadCpuNs();
    const qint64 process0 = processCpuNs();
    const qint64 wall0 = nowNs();
    app.startRecording();
    int changes = 0;
    QEventLoop loop;
    QTimer refresh;
    refresh.setTimerType(Qt::PreciseTimer);
    const qreal rate = window->screen() && window->screen()->refreshRate() >= 1 ? window->screen()->refreshRate() : 60;
    refresh.setInterval(qRound(1000 / rate));
    QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
        dot->setProperty("color", ++changes % 2 ? QColor(Qt::darkGray) : QColor(Qt::gray));
        if (changes == refreshes) {
            refresh.stop();
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
        }
    });
    refresh.start();
    loop.exec();
    app.recording = false;
    const double guiCpuMs = double(threadCpuNs() - cpu0 - app.renderCpuNs) / 1e6;
    const int frames = int(g_swaps.size());
    std::printf("%-34s %d changes, %d frames (with work in polish or sync %d, none %d) in %.0f ms | GUI CPU without "
                "drawing %.0f ms (%.1f us/frame), drawing (software) %.0f ms (%.1f us/frame), process CPU %.0f ms\n",
                label, changes, frames, app.busyFrames.count, app.idleFrames.count, double(nowNs() - wall0) / 1e6,
                guiCpuMs, frames ? 1000.0 * guiCpuMs / frames : 0.0, double(app.renderCpuNs) / 1e6,
                frames ? 1000.0 * double(app.renderCpuNs) / 1e6 / frames : 0.0, double(processCpuNs() - process0) / 1e6);
    std::fflush(stdout);
    delete dot;
}

// The floor of a streamed answer on the GUI thread, with no window and no QML: the client kit's
// per-chunk delivery, SSE, JSON, the coroutine, the answer's text and the chat model's signals.
int streamOnly(TimedApplication& app, ServerThread& server, int pieces, int chars) {
    PenmoriaVM vm;
    ChatProvider provider;
    const QString answer = makeAnswer(chars);
    server.enqueue(splitInto(answer, pieces), 1);
    vm.setPrompt(QStringLiteral("Plan my week."));
    int modelSignals = 0;
    QObject::connect(vm.chatBubbles(), &QAbstractItemModel::dataChanged, &app, [&modelSignals] { ++modelSignals; });
    const qint64 cpu0 = threadCpuNs();
    const qint64 process0 = processCpuNs();
    const qint64 wall0 = nowNs();
    app.startRecording();
    vm.sendPrompt(&provider);
    QEventLoop loop;
    QObject::connect(&vm, &PenmoriaVM::isLoadingChanged, &loop, [&vm, &loop] {
        if (!vm.isLoading())
            loop.quit();
    });
    if (vm.isLoading())
        loop.exec();
    const double guiCpuMs = double(threadCpuNs() - cpu0) / 1e6;
    const double processCpuMs = double(processCpuNs() - process0) / 1e6;
    const double wallMs = double(nowNs() - wall0) / 1e6;
    app.recording = false;
    std::printf("stream only (no window)            pieces %6d chars %6d | received %lld chars, %zu events handled, "
                "%d model changes | work/event p50 %.3f p95 %.3f max %.2f ms | GUI CPU %.0f ms (%.1f us/piece), "
                "process CPU %.0f ms, wall %.0f ms\n",
                pieces, int(answer.size()), qlonglong(provider.response().size()), app.work.size(), modelSignals,
                percentile(app.work, 0.5), percentile(app.work, 0.95), percentile(app.work, 1.0), guiCpuMs,
                1000.0 * guiCpuMs / pieces, processCpuMs, wallMs);
    std::fflush(stdout);
    return provider.response() == answer ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--cold-start") == 0) {
        QCoreApplication app(argc, argv);
        coldStart(QCoreApplication::applicationFilePath(), argc > 2 ? std::max(1, std::atoi(argv[2])) : 5);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--app") == 0)
        return coldStartChild(argc, argv);

    int chatBubbles = 0;
    int chatAnswerChars = 600;
    if (argc > 3 && qstrcmp(argv[1], "--chat") == 0) {
        chatBubbles = std::atoi(argv[2]);
        chatAnswerChars = std::atoi(argv[3]);
    }

    // One render loop on the GUI thread, so frames can be timed there; drawing is counted apart.
    qputenv("QSG_RENDER_LOOP", "basic");
    TimedApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    TestSupport::start();
    // The chat itself, not the first-run pager over it.
    TestSupport::instance()->setSetting(QStringLiteral("onboardingPresented"), true);
    ServerThread server;
    if (argc > 1 && qstrcmp(argv[1], "--stream-only") == 0)
        return streamOnly(app, server, argc > 3 ? std::atoi(argv[3]) : 10000, argc > 3 ? std::atoi(argv[2]) : 40000);

    const int floorRefreshes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 727;
    QQmlApplicationEngine engine;
    if (argc > 1 && qstrcmp(argv[1], "--frame-floor-bare") == 0) {
        // bare_window's scene, in this process so that its frames are timed the same way.
        engine.loadData("import QtQuick\nimport QtQuick.Controls\nApplicationWindow { visible: true; width: 1000; "
                        "height: 820; Label { anchors.centerIn: parent; text: \"Hello\" } }");
        auto* bare = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
        if (!bare || !QTest::qWaitForWindowExposed(bare))
            return 1;
        connectFrameMarks(app, bare);
        frameFloor(app, bare, engine, floorRefreshes, "frame floor, bare window");
        return 0;
    }
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Penmoria/App/Main.qml")));
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    window->resize(1000, 820);
    auto* view = window->findChild<QQuickItem*>(QStringLiteral("penmoriaView"));
    if (!view || !QTest::qWaitForWindowExposed(window))
        return 1;
    connectFrameMarks(app, window);
    std::printf("scene graph: %s\n", window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software
                                         ? "software" : "hardware API (offscreen)");
    Screen screen(window, view);

    if (chatBubbles > 0) {
        runChat(app, screen, server, chatBubbles, chatAnswerChars);
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "--frame-floor") == 0) {
        // The finished 40 KB answer in sight, as at the end of its stream.
        auto* vm = qobject_cast<PenmoriaVM*>(screen.eval(QStringLiteral("model")).value<QObject*>());
        vm->appendBubble(QStringLiteral("Plan my week."), false);
        vm->appendBubble(makeAnswer(40000), true);
        runLoop(300);
        screen.eval(QStringLiteral("chatList.positionViewAtEnd()"));
        runLoop(1700);
        frameFloor(app, window, engine, floorRefreshes, "frame floor, the 40 KB answer shown");
        return 0;
    }
    const bool answersOnly = argc > 1 && qstrcmp(argv[1], "--answers") == 0;
    if (argc > 3 && qstrcmp(argv[1], "--answer") == 0) {
        // One answer (for a profiler): characters, pieces.
        printStream("answer", streamAnswer(app, screen, server, std::atoi(argv[3]), std::atoi(argv[2])));
        return 0;
    }
    // The chat is cleared between answers, and the next prompt comes later than a person could type
    // one: the list lets go of the cleared rows 50 ms after a clear. Sent at once, the new prompt's
    // row would be the old answer's, its hundreds of blocks destroyed in the first frame.
    const auto clearChat = [&screen] {
        screen.eval(QStringLiteral("model.clearChat(chatProvider)"));
        runLoop(300);
    };
    // A person reads the new window before typing the first prompt: the workspace uses the first
    // quiet second to load the chat's fonts (AnswerFontWarmUp), a piece per turn of the loop.
    // Its first frames come in the first 300 ms (not counted here).
    runLoop(300);
    app.startRecording();
    runLoop(1300);
    app.recording = false;
    std::printf("%-34s slowest update %.2f ms (%.2f ms CPU): %s, at %.0f ms; warm-up pieces left %d\n",
                "idle before the first prompt", app.slowestMs, app.slowestCpuMs, app.slowestWhat.constData(),
                300 + app.slowestAtMs,
                [view] {
                    const QObject* warmUp = view->findChild<QObject*>(QStringLiteral("answerFontWarmUp"));
                    return warmUp ? warmUp->property("remaining").toInt() : -1;
                }());
    printStream("answer, 1,000 pieces", streamAnswer(app, screen, server, 1000, 4000));
    clearChat();
    const StreamFigures medium = streamAnswer(app, screen, server, 10000, 40000);
    printStream("answer, 10,000 pieces", medium);
    clearChat();
    const StreamFigures large = streamAnswer(app, screen, server, 50000, 200000);
    printStream("answer of 200 KB, 50,000 pieces", large);
    std::printf("per piece, 200 KB against 40 KB: %.2fx\n",
                (large.guiCpuMs / large.pieces) / (medium.guiCpuMs / medium.pieces));
    screen.eval(QStringLiteral("model.clearChat(chatProvider)"));
    if (answersOnly)
        return 0;

    // Each chat in a fresh process, so that its memory is its own.
    for (const auto& [bubbles, chars] : {std::pair{200, 600}, std::pair{1000, 600}, std::pair{1000, 4000}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--chat"), QString::number(bubbles), QString::number(chars)});
        child.waitForFinished(-1);
    }

    coldStart(QCoreApplication::applicationFilePath(), 5);
    return 0;
}
