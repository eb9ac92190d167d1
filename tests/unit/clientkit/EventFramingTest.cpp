// An event-stream body cut into events (and decoded) on the network thread reads exactly as one that
// the reader cuts itself from the bytes, against the loopback server.

#include "ChunkStream.h"
#include "HttpTransport.h"
#include "LoopbackProviderServer.h"
#include "ProviderFixtures.h"
#include "SseStream.h"
#include "TempDir.h"

#include <QCoroTask>
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Server = LoopbackProviderServer;

namespace {

// What one read of an event stream gave: every message in order, the error it ended with if any,
// how many messages arrived already decoded, and how many of those disagree with a decode done
// here by the reader.
struct Read {
    QList<SseMessage> messages;
    std::optional<ClientError> error;
    // readBothWays expects this to be zero for a read the reader cuts itself, and to equal the
    // message count for an event body cut on the network thread.
    int decodedOnTheWay = 0;
    int decodedDifferently = 0;
};

// Drains the stream until next() yields no message; the error of that last result, possibly empty,
// becomes the read's end. Each message that arrives with a chunk already decoded is decoded again
// here and compared, so a transport decoder that drifts from the reader's decoding shows up as a
// count.
QCoro::Task<Read> readAll(SseStream& stream) {
    Read read;
    for (;;) {
        SseNext next = co_await stream.next();
        if (!next.message) {
            read.error = next.error;
            co_return read;
        }
        // any_cast on a pointer gives null instead of throwing when `decoded` is empty or holds
        // another type, so undecoded messages skip the comparison.
        if (const auto* decoded = std::any_cast<Decoded<ChatCompletionChunk>>(&next.decoded)) {
            ++read.decodedOnTheWay;
            const Decoded<ChatCompletionChunk> here = StreamChunks::decodeChatCompletionChunk(*next.message);
            // Only the kind, the first choice's content, the closing flag and whether an error is
            // present are compared; the error text is not.
            if (decoded->kind != here.kind || decoded->chunk.firstChoiceContent != here.chunk.firstChoiceContent ||
                decoded->closing != here.closing || decoded->error.has_value() != here.error.has_value())
                ++read.decodedDifferently;
        }
        read.messages.append(*next.message);
    }
}

// Flattens a read into one byte string, so that two reads compare with a single EXPECT_EQ and a
// mismatch prints readably. For example, one terminated message of no type with data "a" gives
// "[|a]", and an unterminated one gives "[|a|unterminated]"; an error then adds its numeric kind
// and its text.
QByteArray describe(const Read& read) {
    QByteArray text;
    for (const SseMessage& message : read.messages)
        text += "[" + message.type + "|" + message.data + (message.terminated ? "]" : "|unterminated]");
    if (read.error)
        text += " error " + QByteArray::number(int(read.error->kind())) + ": " + read.error->localizedDescription().toUtf8();
    return text;
}

// Splits bytes into consecutive pieces of `step` bytes, the last possibly shorter: 10 bytes with
// step 4 give pieces of 4, 4 and 2. Empty input gives no pieces.
QList<QByteArray> cutEvery(const QByteArray& bytes, qsizetype step) {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces.append(bytes.mid(at, step));
    return pieces;
}

class EventFramingTest : public ::testing::Test {
protected:
    // Serves the reply and reads it as events, cut on the network thread or by the reader.
    Read read(const Server::Reply& reply, bool onNetworkThread, std::chrono::milliseconds timeout) {
        server.enqueue(QString(), reply);
        HttpRequest request{server.url().resolved(QUrl(QStringLiteral("/v1/chat/completions"))),
                            {{"Content-Type", "application/json"}}, "{}", timeout};
        // Only the network-thread read gets a decoder, so the reader-cut read serves as the
        // reference decoding.
        request.eventStream = onNetworkThread;
        if (onNetworkThread)
            request.decodeEvent =
                ChunkStream<ChatCompletionChunk>::transportDecoder(&StreamChunks::decodeChatCompletionChunk);
        SseStream stream(transport.post(request), timeout);
        // waitFor runs an event loop until the coroutine returns, so read() comes back only after
        // the whole reply has been drained.
        return QCoro::waitFor(readAll(stream));
    }

    // The same reply read both ways: the same messages and the same end, and every message decoded on
    // the network thread as the reader would have decoded it.
    Read readBothWays(const Server::Reply& reply, std::chrono::milliseconds timeout = 5s) {
        // Each read() enqueues the reply again, so both reads get the same pieces, delays and
        // ending.
        const Read here = read(reply, false, timeout);
        const Read there = read(reply, true, timeout);
        EXPECT_EQ(describe(there), describe(here));
        EXPECT_EQ(here.decodedOnTheWay, 0);
        // Only a successful reply declared as text/event-stream is expected to be decoded on the
        // way, and then every one of its messages; error statuses and other content types give no
        // decoded messages at all.
        const bool eventBody = reply.status < 300 && reply.contentType == "text/event-stream";
        EXPECT_EQ(there.decodedOnTheWay, eventBody ? there.messages.size() : 0);
        EXPECT_EQ(there.decodedDifferently, 0);
        return there;
    }

    TestSandbox sandbox;
    Server server;
    NetworkTransport transport;
};

// Builds a reply from pieces that the server sends one after another, delayMs apart, with the
// given ending. Status and content type keep Server::Reply's defaults unless the caller sets them.
Server::Reply reply(QList<QByteArray> pieces, int delayMs = 0, Server::Ending ending = Server::Ending::Complete) {
    Server::Reply reply;
    reply.pieces = std::move(pieces);
    reply.delayMs = delayMs;
    reply.ending = ending;
    return reply;
}

TEST_F(EventFramingTest, FramingFaultsAndEndingsReadTheSameOnEitherThread) {
    using Kind = ClientError::Kind;
    // Eight comments 100 ms apart span 800 ms, twice the 400 ms timeout, so the last case must
    // time out even though bytes keep arriving.
    const QList<QByteArray> keepAlives(8, ": keep-alive\n\n");
    Server::Reply errorStatus = reply({R"({"error":{"message":"Overloaded"}})"});
    errorStatus.status = 529;
    Server::Reply notAStream = reply({"<html>hotel network</html>"});
    notAStream.contentType = "text/html";
    // The cases pin down the edge cases. In the first, the byte-order mark and a CR LF are each
    // split across reads. An unterminated tail is kept on a clean end, so the last data is
    // {"tail": 1}. When the connection drops, the same tail is dropped, so the last data is "a"
    // and the read ends with a Network error.
    struct Case {
        const char* name;
        Server::Reply reply;
        std::chrono::milliseconds timeout;
        QByteArray lastData;
        std::optional<Kind> error;
    } cases[] = {
        {"BOM, CR LF and a field cut between reads",
         reply({"\xEF\xBB", "\xBF" "data: a\r", "\nevent: x\ndata: {\"k\":", "1}\r\n\r", "\n: done\n\ndata: [DONE]\n\n"}, 5),
         5s, "[DONE]", {}},
        {"last event without its blank line at a clean end", reply({"data: a\n\n", "data: {\"tail\": 1}"}, 5), 5s,
         "{\"tail\": 1}", {}},
        {"last event without its blank line when the connection drops",
         reply({"data: a\n\n", "data: {\"tail\": 1}"}, 5, Server::Ending::Disconnect), 5s, "a", Kind::Network},
        {"a JSON error sent as bare lines, then a keep-alive",
         reply({"{\"error\": {\n", "\"message\": \"Quota exceeded\"}}\n", ": keep-alive\n\n"}, 5), 5s, {}, Kind::Provider},
        {"an error status", errorStatus, 5s, {}, Kind::UnsuccessfulRequest},
        {"a reply that is no event stream", notAStream, 5s, {}, Kind::Decoding},
        // A line that grows keeps the stream open; comments alone do not.
        {"slow progress inside one event", reply({"data: s", "l", "o", "w", "ly", "\n\n"}, 150), 400ms, "slowly", {}},
        {"comments only after an event", reply(QList<QByteArray>{"data: one\n\n"} + keepAlives, 100, Server::Ending::Stall),
         400ms, "one", Kind::Timeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = readBothWays(c.reply, c.timeout);
        // A read with no messages compares as an empty QByteArray, which matches the cases that
        // leave lastData empty.
        EXPECT_EQ(read.messages.isEmpty() ? QByteArray() : read.messages.last().data, c.lastData);
        // ASSERT_EQ returns from the whole test on a mismatch, so read.error is dereferenced below
        // only when it is present.
        ASSERT_EQ(read.error.has_value(), c.error.has_value()) << describe(read).toStdString();
        if (c.error) {
            EXPECT_EQ(read.error->kind(), *c.error);
        }
    }
}

TEST_F(EventFramingTest, RecordedStreamsReadTheSameOnEitherThread) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    for (const ProviderFixtures::StreamFixture& fixture : ProviderFixtures::streams()) {
        SCOPED_TRACE(fixture.name.toStdString());
        // 1 + size/7 keeps the step positive even for streams shorter than seven bytes. For
        // example, a 700-byte stream is cut into 101-byte pieces, seven in all, with the last one
        // 94 bytes long.
        const Read read = readBothWays(reply(cutEvery(fixture.bytes, 1 + fixture.bytes.size() / 7), 2));
        EXPECT_FALSE(read.messages.isEmpty());
        EXPECT_FALSE(read.error) << describe(read).toStdString();
    }
}

} // namespace
