/*
 * Measures how long a long streamed answer takes to pass through ChatProvider, with the loopback
 * server on a thread of its own. Each iteration queues the same prepared writes on the server,
 * runs generate() to completion with QCoro, and adds the client's wall time and the server's send
 * time. Setup between iterations is kept out of the timing, and an answer whose length differs
 * from the bubble's text fails the run.
 */
#include "ChatProvider.h"
#include "LoopbackProviderServer.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

// The loopback server on a thread of its own, so that the benchmark thread's CPU time is the client's.
class ServerThread {
public:
    ServerThread() {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        // Blocking, so m_server is set and owned by the server thread once the constructor
        // returns.
        run([this] { m_server = new LoopbackProviderServer; });
    }
    ~ServerThread() {
        // Deleted on its own thread while that thread's event loop still runs; after quit()
        // nothing would run the deletion.
        run([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }
    template <typename F> void run(F f) {
        // BlockingQueuedConnection waits until `f` has run on the server thread, so calls made
        // from that thread itself would deadlock.
        QMetaObject::invokeMethod(&m_anchor, std::move(f), Qt::BlockingQueuedConnection);
    }
    LoopbackProviderServer* server() const { return m_server; }

private:
    QThread m_thread;
    QObject m_anchor;
    LoopbackProviderServer* m_server = nullptr;
};

// One answer of `chunks` small chat-completion chunks, written 64 events at a time.
QList<QByteArray> answerOf(int chunks) {
    QStringList pieces;
    for (int i = 0; i < chunks; ++i)
        pieces.append(QStringLiteral("word%1 ").arg(i % 100));
    const QList<QByteArray> events = LoopbackProviderServer::chatCompletionEvents(pieces);
    QList<QByteArray> writes;
    // Groups of 64 events; the last write holds whatever remains.
    for (qsizetype at = 0; at < events.size(); at += 64) {
        QByteArray write;
        for (qsizetype i = at; i < qMin(at + 64, events.size()); ++i)
            write += events[i];
        writes.append(write);
    }
    return writes;
}

void BM_StreamThroughChatProvider(benchmark::State& state) {
    const int chunks = int(state.range(0));
    ServerThread thread;
    // Points the provider at the loopback server and clears the key variables for the run.
    qputenv("PENMORIA_SPACEXAI_URL", thread.server()->url().toString().toUtf8());
    qunsetenv("PENMORIA_SPACEXAI_KEY");
    qunsetenv("PENMORIA_SPACEXAI_API_KEY");
    const QList<QByteArray> writes = answerOf(chunks);

    ChatProvider provider;
    double wallMs = 0;
    double sendMs = 0;
    qsizetype answerLength = 0;
    for (auto _ : state) {
        state.PauseTiming();
        thread.run([&] {
            thread.server()->clearRequests();
            thread.server()->enqueueStream(QString(), writes);
        });
        // A new bubble each iteration, so its text holds only this answer.
        const ChatBubblePtr bubble = std::make_shared<ChatBubble>(QUuid::createUuid(), QString(), true);
        state.ResumeTiming();

        QElapsedTimer wall;
        wall.start();
        // waitFor runs an event loop on this thread until generate() finishes.
        QCoro::waitFor(provider.generate(QStringLiteral("Write a long answer."), ModelType::grok45, bubble, false));
        wallMs += double(wall.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        thread.run([&] { sendMs += double(thread.server()->lastRequest().sendDuration.count()) / 1e6; });
        answerLength = provider.response().size();
        // The provider's response and the bubble's text must have the same length, else the stream
        // was cut short.
        if (provider.fetchFailed() || bubble->text.size() != answerLength)
            state.SkipWithError("the answer did not arrive whole");
        state.ResumeTiming();
    }
    // A rate over CPU time, inverted: CPU seconds per chunk rather than chunks per second.
    state.counters["cpu_per_chunk"] =
        benchmark::Counter(double(chunks), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // kAvgIterations divides the summed milliseconds by the number of iterations.
    state.counters["wall_ms"] = benchmark::Counter(wallMs, benchmark::Counter::kAvgIterations);
    state.counters["server_send_ms"] = benchmark::Counter(sendMs, benchmark::Counter::kAvgIterations);
    state.counters["answer_chars"] = double(answerLength);
}
BENCHMARK(BM_StreamThroughChatProvider)->Arg(5000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
