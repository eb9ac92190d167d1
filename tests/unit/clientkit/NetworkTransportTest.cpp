// The network thread's hand-over of a reply to the GUI thread, against the loopback server.

#include "HttpTransport.h"
#include "LoopbackProviderServer.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QTest>
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Server = LoopbackProviderServer;

namespace {

// What an exchange gave the GUI thread, in the order it came.
struct Received {
    int headers = 0;
    int handOvers = 0;
    int finished = 0;
    int status = 0;
    QByteArray body;
    // Holds the hand-over count at the moment finished fired; handOvers growing past it would mean
    // bytes arrived after the end.
    int handOversBeforeEnd = 0;

    // Each connection uses the exchange as its context object, so it ends when the exchange is
    // destroyed. The lambdas write into this Received through the captured pointer.
    void watch(HttpExchange& exchange) {
        QObject::connect(&exchange, &HttpExchange::headersReceived, &exchange, [this, &exchange] {
            ++headers;
            status = exchange.statusCode();
        });
        QObject::connect(&exchange, &HttpExchange::bodyAvailable, &exchange, [this, &exchange] {
            ++handOvers;
            // takeBody drains what the exchange holds, so body gathers each handed-over byte once
            // and can be compared with the joined pieces.
            body += exchange.takeBody();
        });
        QObject::connect(&exchange, &HttpExchange::finished, &exchange, [this] {
            ++finished;
            handOversBeforeEnd = handOvers;
        });
    }
};

// Distinct numbered lines, so that a lost, doubled or reordered piece shows in the joined body.
QList<QByteArray> numberedPieces(int count) {
    QList<QByteArray> pieces;
    for (int i = 0; i < count; ++i)
        pieces.append("data: piece " + QByteArray::number(i).rightJustified(5, '0') + "\n\n");
    return pieces;
}

class NetworkTransportTest : public ::testing::Test {
protected:
    // A POST to the loopback server's chat-completions path, with a JSON body of "{}" and the
    // given timeout.
    HttpRequest request(std::chrono::milliseconds timeout = 10s) const {
        return HttpRequest{server.url().resolved(QUrl(QStringLiteral("/v1/chat/completions"))),
                           {{"Content-Type", "application/json"}}, "{}", timeout};
    }

    // Sends one request and runs the loop until it has finished.
    std::pair<std::unique_ptr<HttpExchange>, Received> run(NetworkTransport& transport, const HttpRequest& what,
                                                           qint64* elapsedMs = nullptr) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<HttpExchange> exchange = transport.post(what);
        Received received;
        received.watch(*exchange);
        // qWaitFor keeps processing events for up to 20 s. On a timeout only this expectation
        // fails, and the pair is still returned so the caller's checks run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return exchange->isFinished(); }, 20000)) << "the exchange never finished";
        // The time runs from before post() to the finish, and the caller uses it to bound how many
        // hand-overs were allowed.
        if (elapsedMs)
            *elapsedMs = clock.elapsed();
        return {std::move(exchange), received};
    }

    TestSandbox sandbox;
    Server server;
};

TEST_F(NetworkTransportTest, BytesAreHandedOverInFewerBatchesInOrderCompleteAndBeforeTheEnd) {
    using Kind = ClientError::Kind;
    struct Case {
        const char* name;
        std::chrono::milliseconds interval;
        int pieces;
        int delayMs;
        Server::Ending ending;
        std::chrono::milliseconds timeout;
        std::optional<Kind> failure;
        int minHandOvers; // a steady stream is shown while it flows, not held until it pauses
    } cases[] = {
        {"default interval", NetworkTransport::defaultHandOverInterval, 100, 1, Server::Ending::Complete, 10s, {}, 1},
        {"1 ms apart, 50 ms interval", 50ms, 150, 1, Server::Ending::Complete, 10s, {}, 1},
        {"1 ms apart, interval longer than the answer", 60s, 50, 1, Server::Ending::Complete, 10s, {}, 1},
        {"10 ms apart, 100 ms interval", 100ms, 40, 10, Server::Ending::Complete, 10s, {}, 3},
        {"connection drops after the data", 50ms, 50, 1, Server::Ending::Disconnect, 10s, Kind::Network, 1},
        {"connection drops while the data is held", 60s, 30, 1, Server::Ending::Disconnect, 10s, Kind::Network, 1},
        // The idle time-out counts from the bytes' arrival on the network thread, not from their hand-over.
        {"stalled after data", NetworkTransport::defaultHandOverInterval, 3, 0, Server::Ending::Stall, 300ms, Kind::Timeout, 1},
        {"stalled while the data is held", 60s, 3, 0, Server::Ending::Stall, 300ms, Kind::Timeout, 1},
        {"slow but steady while the data is held", 60s, 8, 100, Server::Ending::Complete, 400ms, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh transport for each case applies that case's interval; the server is shared, and
        // each case enqueues its own stream.
        NetworkTransport transport(c.interval);
        const QList<QByteArray> pieces = numberedPieces(c.pieces);
        server.enqueueStream(QString(), pieces, c.delayMs, c.ending);
        // elapsedMs bounds the hand-overs at elapsedMs / interval + 2. With a 50 ms interval and a
        // 400 ms exchange that gives at most 10, while a 60 s interval allows only 2.
        qint64 elapsedMs = 0;
        const auto [exchange, received] = run(transport, request(c.timeout), &elapsedMs);

        EXPECT_EQ(received.status, 200);
        EXPECT_EQ(received.headers, 1);
        EXPECT_EQ(received.finished, 1);
        EXPECT_EQ(received.body, pieces.join()) << "every byte that arrived, once, in order, before the end";
        if (c.failure) {
            ASSERT_TRUE(exchange->failure());
            EXPECT_EQ(exchange->failure()->kind(), *c.failure);
        } else {
            // gtest builds the streamed text only when the expectation fails, that is, only when a
            // failure is present.
            EXPECT_FALSE(exchange->failure()) << exchange->failure()->localizedDescription().toStdString();
        }
        // At most one hand-over of bytes per interval, and the last one with the end.
        EXPECT_LE(received.handOvers, elapsedMs / c.interval.count() + 2) << "in " << elapsedMs << " ms";
        // With 40 pieces 10 ms apart the answer takes about 400 ms, several 100 ms intervals, so
        // at least 3 batches must show before the end.
        EXPECT_GE(received.handOversBeforeEnd, c.minHandOvers) << "in " << elapsedMs << " ms";
    }
}

TEST_F(NetworkTransportTest, FirstBytesAfterAQuietSpellAreNotHeldForABatch) {
    // With an interval far longer than the test, only an immediate hand-over shows the bytes in time.
    NetworkTransport transport(60s);
    // The Stall ending keeps the connection open after the single piece, so the exchange cannot
    // finish; the bytes can only appear through an immediate hand-over.
    server.enqueueStream(QString(), {"data: first\n\n"}, 0, Server::Ending::Stall);
    std::unique_ptr<HttpExchange> exchange = transport.post(request(60s));
    Received received;
    received.watch(*exchange);
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.body == "data: first\n\n"; }, 10000)) << received.body.constData();
    EXPECT_EQ(received.status, 200);
    EXPECT_FALSE(exchange->isFinished());
    // Ends the still-open exchange before the fixture's transport and server go away.
    exchange->abort();
}

TEST_F(NetworkTransportTest, AbortEndsAtOnceWithNothingAfterAndTheThreadServesTheNextRequest) {
    NetworkTransport transport;
    server.enqueueStream(QString(), numberedPieces(400), 2);
    std::unique_ptr<HttpExchange> exchange = transport.post(request());
    Received received;
    received.watch(*exchange);
    // Waits for data to flow, so that the abort lands in the middle of the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.handOvers > 0; }, 10000));

    exchange->abort();
    // Checked without running the event loop, so finished must have been emitted inside abort()
    // itself.
    EXPECT_EQ(received.finished, 1) << "abort() ends the exchange before it returns";
    EXPECT_TRUE(exchange->isFinished());
    ASSERT_TRUE(exchange->failure());
    EXPECT_EQ(exchange->failure()->kind(), ClientError::Kind::Cancelled);
    const Received atAbort = received;
    // A second abort on a finished exchange must add no further finished signal.
    exchange->abort();
    // Runs the event loop, so any hand-over still queued from the network thread would arrive and
    // be counted here.
    QTest::qWait(300);
    EXPECT_EQ(received.handOvers, atAbort.handOvers) << "bytes handed over after the abort";
    EXPECT_EQ(received.finished, 1);
    EXPECT_TRUE(exchange->takeBody().isEmpty());

    // An exchange dropped mid-answer without an abort goes quietly too.
    server.enqueueStream(QString(), numberedPieces(400), 2);
    std::unique_ptr<HttpExchange> dropped = transport.post(request());
    Received droppedReceived;
    droppedReceived.watch(*dropped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return droppedReceived.handOvers > 0; }, 10000));
    // Destroys the exchange while 400 pieces are still streaming, which also ends its signal
    // connections.
    dropped.reset();
    QTest::qWait(50);

    const QList<QByteArray> pieces = numberedPieces(20);
    server.enqueueStream(QString(), pieces, 1);
    // The same transport must then serve a whole new answer, which shows its thread survived both
    // the abort and the drop.
    const auto [next, nextReceived] = run(transport, request());
    EXPECT_FALSE(next->failure());
    EXPECT_EQ(nextReceived.body, pieces.join());
}

TEST_F(NetworkTransportTest, TransportGoingWithARequestInFlightJoinsItsThread) {
    auto transport = std::make_unique<NetworkTransport>();
    server.enqueueStream(QString(), numberedPieces(400), 2);
    std::unique_ptr<HttpExchange> exchange = transport->post(request());
    Received received;
    received.watch(*exchange);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.handOvers > 0; }, 10000));

    // Returns only once the thread has stopped: a running QThread destroyed would abort the process.
    transport.reset();
    // A snapshot taken after the transport is gone; no hand-over may follow it.
    const Received atQuit = received;
    QTest::qWait(100);
    EXPECT_EQ(received.handOvers, atQuit.handOvers);
    // Aborting an exchange whose transport is already gone still finishes it exactly once.
    exchange->abort();
    EXPECT_EQ(received.finished, 1);
    exchange.reset();
}

} // namespace
