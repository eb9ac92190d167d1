/*
 * Drives the client kit's streaming services against a loopback HTTP server. It checks the headers
 * and paths each service sends, and which ClientError kind non-success statuses, wrong content
 * types, stalls, disconnects and undecodable chunks become. It also checks that recorded provider
 * streams decode whole or in pieces. Each request is a ChunkStream that drain pulls to its end
 * inside QCoro::waitFor, collecting text until next() yields no chunk; the error carried with that
 * last answer becomes the outcome's error. SetUp configures the static ClientKit afresh and
 * TearDown resets it, so its identifier and settings do not carry between tests.
 */
#include "ClientKit.h"
#include "LoopbackProviderServer.h"
#include "ProviderFixtures.h"
#include "Services.h"
#include "TempDir.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>
#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Server = LoopbackProviderServer;

namespace {

// What one drained stream produced: the joined text, the error if the stream ended on one, and how
// many chunks came before the end.
struct Outcome {
    QString text;
    std::optional<ClientError> error;
    int chunks = 0;
};

// Loops on next() until a result without a chunk, whose error (empty on a normal end) completes
// the outcome. Text is a per-type extractor, so one loop serves every service's chunk type.
template <typename Chunk, typename Text> QCoro::Task<Outcome> drain(ChunkStream<Chunk>& stream, Text text) {
    Outcome outcome;
    for (;;) {
        StreamNext<Chunk> next = co_await stream.next();
        if (!next.chunk) {
            outcome.error = next.error;
            co_return outcome;
        }
        ++outcome.chunks;
        outcome.text += text(*next.chunk);
    }
}

// A chunk with no content in its first choice adds nothing.
QString chatText(const ChatCompletionChunk& c) {
    return c.firstChoiceContent.value_or(QString());
}
QString responseText(const ResponseStreamEvent& e) {
    return e.delta;
}
QString messageText(const MessageStreamEvent& e) {
    return e.text;
}
QString geminiText(const GenerateContentResponse& r) {
    return r.firstCandidateTexts.join(QString());
}

ChatCompletionRequestBody chatBody() {
    return {QStringLiteral("gpt-test"), {{QStringLiteral("user"), QStringLiteral("Hi")}}, 100};
}

class ClientKitHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClientKit::resetForTesting();
        // The fields are positional; the anonymous-identifier test shows that the last one decides
        // whether an identifier exists at all.
        ClientKit::configure({ClientKit::LogLevel::Warning, false, false, true, true});
    }
    void TearDown() override { ClientKit::resetForTesting(); }

    // Points at the loopback server. By default it uses partial-key auth with a fixed key and
    // leaves the last field empty.
    ServiceEndpoint endpoint(ServiceEndpoint::Auth auth = ServiceEndpoint::Auth::PartialKey,
                             const QString& key = QStringLiteral("partial-key-0123456789abcdef")) const {
        return ServiceEndpoint{server.url(), auth, key, std::nullopt};
    }

    // The timeout is the longest allowed gap between arrivals, not a limit on the whole answer.
    Outcome chat(const ServiceEndpoint& where, std::chrono::milliseconds timeout = 5s) {
        ChunkStream<ChatCompletionChunk> stream = OpenAIService(where).streamingChatCompletionRequest(chatBody(), timeout, {});
        return QCoro::waitFor(drain(stream, &chatText));
    }

    TestSandbox sandbox;
    Server server;
};

TEST_F(ClientKitHttpTest, ProxyModeSendsTheProxyHeadersThenContentType) {
    const Outcome outcome = chat(endpoint());
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription().toStdString();
    const Server::Request request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("veilgate-partial-key"), "partial-key-0123456789abcdef");
    const QByteArray anonymous = request.header("veilgate-anonymous-id");
    EXPECT_FALSE(QUuid::fromString(QString::fromLatin1(anonymous)).isNull());
    // The identifier sent is the one the kit holds, not one made afresh per request.
    EXPECT_EQ(anonymous, ClientKit::anonymousID()->toLatin1());
    EXPECT_FALSE(request.header("veilgate-client-id").isEmpty());
    EXPECT_TRUE(request.header("veilgate-metadata").contains("os="));
    EXPECT_FALSE(request.hasHeader("veilgate-devicecheck"));
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(request.header("content-type"), "application/json");
    // Order on the wire matters here: every proxy header must come before content-type.
    const QList<QByteArray> names = request.headerNames();
    for (const char* proxyHeader : {"veilgate-partial-key", "veilgate-client-id", "veilgate-metadata", "veilgate-anonymous-id"})
        EXPECT_LT(names.indexOf(proxyHeader), names.indexOf("content-type")) << proxyHeader;
}

TEST_F(ClientKitHttpTest, AnonymousIdentifierIsMadeOnceAndKept) {
    // The identifier survives resetForTesting and a new configuration. Configuring with the last
    // flag false makes anonymousID() return nothing.
    const QString first = *ClientKit::anonymousID();
    ClientKit::resetForTesting();
    ClientKit::configure({ClientKit::LogLevel::Debug, false, false, true, true});
    EXPECT_EQ(*ClientKit::anonymousID(), first);
    ClientKit::resetForTesting();
    ClientKit::configure({ClientKit::LogLevel::Debug, false, false, true, false});
    EXPECT_FALSE(ClientKit::anonymousID());
}

TEST_F(ClientKitHttpTest, ProviderKeyModeSendsEachProvidersOwnHeader) {
    const QString key = QStringLiteral("sk-provider-key-abcdef123456");
    const ServiceEndpoint where = endpoint(ServiceEndpoint::Auth::ProviderKey, key);

    ASSERT_FALSE(chat(where).error);
    EXPECT_EQ(server.lastRequest().header("authorization"), "Bearer " + key.toLatin1());

    ChunkStream<MessageStreamEvent> messages = AnthropicService(where).streamingMessageRequest(
        {QStringLiteral("claude-test"), 10, {{QStringLiteral("user"), QStringLiteral("Hi")}}, std::nullopt}, 5s, {});
    ASSERT_FALSE(QCoro::waitFor(drain(messages, &messageText)).error);
    EXPECT_EQ(server.lastRequest().header("x-api-key"), key.toLatin1());
    EXPECT_EQ(server.lastRequest().header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(server.lastRequest().hasHeader("authorization"));

    ChunkStream<GenerateContentResponse> gemini = GeminiService(where).generateStreamingContentRequest(
        {{{QStringLiteral("user"), {QStringLiteral("Hi")}}}, std::nullopt, 10}, QStringLiteral("gemini-test"), 5s);
    ASSERT_FALSE(QCoro::waitFor(drain(gemini, &geminiText)).error);
    EXPECT_EQ(server.lastRequest().header("x-goog-api-key"), key.toLatin1());

    // Across every request of this test, no proxy header is sent in provider-key mode.
    for (const Server::Request& request : server.requests()) {
        for (const QByteArray& name : request.headerNames())
            EXPECT_FALSE(name.startsWith("veilgate-")) << name.toStdString();
    }
}

TEST_F(ClientKitHttpTest, AnthropicVersionIsSentInProxyModeToo) {
    ChunkStream<MessageStreamEvent> messages = AnthropicService(endpoint()).streamingMessageRequest(
        {QStringLiteral("claude-test"), 10, {{QStringLiteral("user"), QStringLiteral("Hi")}}, std::nullopt}, 5s, {});
    ASSERT_FALSE(QCoro::waitFor(drain(messages, &messageText)).error);
    EXPECT_EQ(server.lastRequest().header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(server.lastRequest().hasHeader("x-api-key"));
}

TEST_F(ClientKitHttpTest, StreamingOperationsSetTheirStreamSwitchesAndPaths) {
    // A base path with a trailing slash must be kept whole, with each operation's own path
    // appended after it.
    ServiceEndpoint where = endpoint();
    where.baseUrl.setPath(QStringLiteral("/0a1b2c3d/4e5f6a7b/"));

    ASSERT_FALSE(chat(where).error);
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/0a1b2c3d/4e5f6a7b/v1/chat/completions"));
    EXPECT_EQ(server.lastRequest().json()[QStringLiteral("stream")], true);
    EXPECT_EQ(server.lastRequest().json()[QStringLiteral("stream_options")][QStringLiteral("include_usage")], true);

    ChunkStream<ResponseStreamEvent> responses = OpenAIService(where).streamingResponseRequest(
        {QStringLiteral("m"), QStringLiteral("Hi"), std::nullopt, std::nullopt, {}}, 5s, {});
    EXPECT_EQ(QCoro::waitFor(drain(responses, &responseText)).text, QStringLiteral("Hello from the loopback provider."));
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/0a1b2c3d/4e5f6a7b/v1/responses"));
    EXPECT_EQ(server.lastRequest().json()[QStringLiteral("stream")], true);

    ChunkStream<GenerateContentResponse> gemini = GeminiService(where).generateStreamingContentRequest(
        {{{QStringLiteral("user"), {QStringLiteral("Hi")}}}, std::nullopt, 10}, QStringLiteral("gemini-x"), 5s);
    ASSERT_FALSE(QCoro::waitFor(drain(gemini, &geminiText)).error);
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/0a1b2c3d/4e5f6a7b/v1beta/models/gemini-x:streamGenerateContent?alt=sse"));
    // This body has no stream field; streaming is chosen by the :streamGenerateContent path and
    // alt=sse instead.
    EXPECT_FALSE(server.lastRequest().json().contains(QStringLiteral("stream")));
}

TEST_F(ClientKitHttpTest, EveryStatusOf300OrMoreIsTheUnsuccessfulRequestErrorWithTheBody) {
    // The statuses span redirects, client errors and server errors, with empty, plain-text and
    // JSON bodies. Each must come back as the unsuccessful-request error carrying the status and
    // the body unchanged.
    struct Case {
        int status;
        QByteArray body;
    } cases[] = {
        {301, ""},
        {302, "moved"},
        {400, R"({"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}})"},
        {401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})"},
        {404, "Not here"},
        {429, R"({"type":"error","error":{"type":"rate_limit_error","message":"slow"}})"},
        {500, ""},
        {503, "Slow Down"},
        {529, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Server::Reply reply;
        reply.status = c.status;
        reply.contentType = "text/event-stream"; // some providers label error bodies so; the status decides
        reply.pieces = {c.body};
        // Every reply carries a Location header, so following a redirect would show up as a second
        // request.
        reply.headers = {{"Location", server.url().toString().toUtf8() + "/elsewhere"}};
        server.enqueue(QString(), reply);
        // Counted before the request, so exactly one new request proves no redirect was followed.
        const qsizetype before = server.requests().size();
        const Outcome outcome = chat(endpoint());
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->isUnsuccessfulRequest());
        EXPECT_EQ(outcome.error->statusCode(), c.status);
        EXPECT_EQ(outcome.error->body(), QString::fromUtf8(c.body));
        EXPECT_EQ(outcome.chunks, 0);
        EXPECT_EQ(server.requests().size(), before + 1) << "a redirect must not be followed";
    }
}

TEST_F(ClientKitHttpTest, HugeErrorBodyIsReadOnlyUpToTheCap) {
    // A proxy's error page of 4 MiB: the first 64 KiB say enough, and the rest is not waited for.
    const QByteArray page = "<html>" + QByteArray(4 * 1024 * 1024, 'x') + "</html>";
    Server::Reply reply;
    reply.status = 502;
    reply.contentType = "text/html";
    for (qsizetype at = 0; at < page.size(); at += 256 * 1024)
        reply.pieces.append(page.mid(at, 256 * 1024));
    server.enqueue(QString(), reply);
    const Outcome outcome = chat(endpoint());
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->statusCode(), 502);
    // The body kept is exactly maxErrorBodyBytes long and matches the start of the page.
    EXPECT_EQ(outcome.error->body().size(), ClientError::maxErrorBodyBytes);
    EXPECT_TRUE(page.startsWith(outcome.error->body().toUtf8()));
}

TEST_F(ClientKitHttpTest, CommentKeepAlivesDoNotKeepAStalledStreamOpen) {
    // Text, then only ": keep-alive" every 100 ms for 3 s, then the rest of a proper answer: with a
    // 400 ms time-out the stream has stalled long before that rest.
    QList<QByteArray> pieces = Server::chatCompletionEvents({QStringLiteral("Early"), QStringLiteral(" late")});
    const QList<QByteArray> rest = pieces.mid(2);
    pieces = pieces.mid(0, 2);
    for (int i = 0; i < 30; ++i)
        pieces.append(": keep-alive\n\n");
    pieces.append(rest);
    server.enqueueStream(QString(), pieces, 100);
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = chat(endpoint(), 400ms);
    EXPECT_EQ(outcome.text, QStringLiteral("Early"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Timeout);
    // Under 2.5 s shows the time-out fired long before the keep-alives ran out.
    EXPECT_LT(clock.elapsed(), 2500);
}

TEST_F(ClientKitHttpTest, CompleteReplyThatIsNoEventStreamSaysWhatItWas) {
    // Complete replies with the status left unset that are no event stream. A JSON error body
    // becomes a Provider error with the provider's message, even when labelled text/event-stream;
    // anything else becomes a Decoding error naming the Content-Type.
    struct Case {
        const char* name;
        QByteArray contentType;
        QByteArray body;
        ClientError::Kind kind;
        QString description;
    } cases[] = {
        {"a proxy's HTML page", "text/html; charset=utf-8", "<html><body>Welcome to the hotel network</body></html>",
         ClientError::Kind::Decoding, QStringLiteral("The server's reply was not an event stream (Content-Type: text/html; charset=utf-8).")},
        {"plain JSON that is no error", "application/json", R"({"choices":[{"message":{"content":"hi"}}]})",
         ClientError::Kind::Decoding, QStringLiteral("The server's reply was not an event stream (Content-Type: application/json).")},
        {"a JSON error list with status 200", "application/json",
         R"([{"error":{"code":400,"message":"API key not valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}}])",
         ClientError::Kind::Provider, QStringLiteral("API key not valid. Please pass a valid API key.")},
        {"a JSON error labelled as an event stream", "text/event-stream",
         "[{\n  \"error\": {\n    \"code\": 500,\n    \"message\": \"Internal error\",\n    \"status\": \"INTERNAL\"\n  }\n}\n]",
         ClientError::Kind::Provider, QStringLiteral("Internal error")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server::Reply reply;
        reply.contentType = c.contentType;
        reply.pieces = {c.body};
        server.enqueue(QString(), reply);
        const Outcome outcome = chat(endpoint());
        EXPECT_EQ(outcome.chunks, 0);
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), c.kind);
        EXPECT_EQ(outcome.error->localizedDescription(), c.description);
    }
}

TEST_F(ClientKitHttpTest, StallLongerThanTheTimeoutFailsAsTimedOutAfterTheTextThatArrived) {
    // mid(0, 3) keeps the events that carry par and tial but none of the ending. After that the
    // server neither sends more nor closes.
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("par"), QStringLiteral("tial")}).mid(0, 3), 0,
                         Server::Ending::Stall);
    const Outcome outcome = chat(endpoint(), 300ms);
    EXPECT_EQ(outcome.text, QStringLiteral("partial"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Timeout);
    EXPECT_EQ(outcome.error->localizedDescription(), QStringLiteral("The request timed out."));
}

TEST_F(ClientKitHttpTest, TimeoutIsBetweenArrivalsNotForTheWholeAnswer) {
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), 120);
    const Outcome outcome = chat(endpoint(), 400ms); // the whole answer takes ~800 ms
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.text, QStringLiteral("abc"));
}

TEST_F(ClientKitHttpTest, DisconnectMidStreamFailsAfterTheTextThatArrived) {
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("kept "), QStringLiteral("text")}).mid(0, 3), 0,
                         Server::Ending::Disconnect);
    const Outcome outcome = chat(endpoint());
    EXPECT_EQ(outcome.text, QStringLiteral("kept text"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Network);
    EXPECT_FALSE(outcome.error->localizedDescription().isEmpty());
}

TEST_F(ClientKitHttpTest, BodyThatEndsBeforeTheProvidersClosingEventIsALostConnection) {
    // A proxy that closes the connection cleanly in the middle of the answer.
    QList<QByteArray> events = Server::messageEvents({QStringLiteral("cut "), QStringLiteral("off")});
    // The text events stay, so the outcome keeps cut off, and a clean end of the body without the
    // closing events still counts as a Network error.
    events.resize(events.size() - 2); // no message_delta, no message_stop
    server.enqueueStream(QString(), events);
    ChunkStream<MessageStreamEvent> stream = AnthropicService(endpoint()).streamingMessageRequest(
        {QStringLiteral("claude-test"), 10, {{QStringLiteral("user"), QStringLiteral("Hi")}}, std::nullopt}, 5s, {});
    const Outcome outcome = QCoro::waitFor(drain(stream, &messageText));
    EXPECT_EQ(outcome.text, QStringLiteral("cut off"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Network);
    EXPECT_EQ(outcome.error->localizedDescription(), QStringLiteral("The network connection was lost."));
}

TEST_F(ClientKitHttpTest, UndecodableChunkFailsTheStreamAfterTheTextBeforeIt) {
    QList<QByteArray> events = Server::chatCompletionEvents({QStringLiteral("before")});
    // Inserted after the first two pieces, so the text already read stays in the outcome when
    // decoding fails.
    events.insert(2, "data: {\"choices\": oops}\n\n");
    server.enqueueStream(QString(), events);
    const Outcome outcome = chat(endpoint());
    EXPECT_EQ(outcome.text, QStringLiteral("before"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Decoding);
}

TEST_F(ClientKitHttpTest, SentinelEndsTheChatStreamEvenWhenTheServerSendsMore) {
    // Stall keeps the connection open after the third piece. With a 60 s limit, only the [DONE]
    // sentinel can end this stream quickly, and the piece after it is never counted.
    server.enqueueStream(QString(), {"data: {\"choices\":[{\"delta\":{\"content\":\"done\"}}]}\n\n", "data: [DONE]\n\n",
                                     "data: {\"choices\":[{\"delta\":{\"content\":\" after\"}}]}\n\n"},
                         0, Server::Ending::Stall);
    const Outcome outcome = chat(endpoint(), 60s);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.text, QStringLiteral("done"));
}

TEST_F(ClientKitHttpTest, CancelAbortsAStalledRequestAtOnce) {
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("x")}).mid(0, 2), 0, Server::Ending::Stall);
    ChunkStream<ChatCompletionChunk> stream = OpenAIService(endpoint()).streamingChatCompletionRequest(chatBody(), 60s, {});
    // Fires on the stream's context after 100 ms; otherwise the stall would last until the 60 s
    // time-out.
    QTimer::singleShot(100ms, stream.context(), [&stream] { stream.cancel(); });
    QElapsedTimer clock;
    clock.start();
    const Outcome outcome = QCoro::waitFor(drain(stream, &chatText));
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Cancelled);
    // A cancelled stream reports both the Cancelled kind and the fixed cancelledCode.
    EXPECT_EQ(outcome.error->code(), ClientError::cancelledCode);
}

TEST_F(ClientKitHttpTest, AddressesAndKeysThatWouldBeUnsafeAreRefusedBeforeAnythingIsSent) {
    // Each case must fail with a Precondition error before any connection is made. The cases are
    // cleartext to another host, a URL without a host, an empty URL, and a key with CR LF that
    // would add a header line.
    struct Case {
        const char* name;
        QUrl url;
        QString key;
    } cases[] = {
        {"plain http to another host", QUrl(QStringLiteral("http://example.com/abc")), QStringLiteral("partial-key-0123456789")},
        {"no host", QUrl(QStringLiteral("https:///v1")), QStringLiteral("partial-key-0123456789")},
        {"not a url", QUrl(), QStringLiteral("partial-key-0123456789")},
        {"key with a line break", server.url(), QStringLiteral("key\r\nX-Injected: 1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = chat(ServiceEndpoint{c.url, ServiceEndpoint::Auth::ProviderKey, c.key, std::nullopt});
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Precondition);
        // The error text must not echo the host from the URL.
        EXPECT_FALSE(outcome.error->localizedDescription().contains(QStringLiteral("example.com")));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// --- Recorded streams through real HTTP -----------------------------------------------------------

Outcome replay(const ServiceEndpoint& where, ProviderFixtures::Interface interface) {
    using ProviderFixtures::Interface;
    // Picks the service call that matches the fixture's interface. For Responses and Messages,
    // only their delta event types add text; other events add nothing.
    switch (interface) {
    case Interface::ChatCompletions: {
        auto stream = OpenAIService(where).streamingChatCompletionRequest(chatBody(), 5s, {});
        return QCoro::waitFor(drain(stream, &chatText));
    }
    case Interface::Responses: {
        auto stream = OpenAIService(where).streamingResponseRequest({QStringLiteral("m"), QStringLiteral("Hi"), {}, {}, {}}, 5s, {});
        return QCoro::waitFor(drain(stream, [](const ResponseStreamEvent& e) {
            return e.type == QLatin1StringView("response.output_text.delta") ? e.delta : QString();
        }));
    }
    case Interface::Messages: {
        auto stream = AnthropicService(where).streamingMessageRequest({QStringLiteral("m"), 10, {}, {}}, 5s, {});
        return QCoro::waitFor(drain(stream, [](const MessageStreamEvent& e) {
            return e.type == QLatin1StringView("content_block_delta") ? e.text : QString();
        }));
    }
    case Interface::GenerateContent: {
        auto stream = GeminiService(where).generateStreamingContentRequest({}, QStringLiteral("m"), 5s);
        return QCoro::waitFor(drain(stream, &geminiText));
    }
    }
    // Reached only with a value outside the enum, and gives an empty outcome.
    return {};
}

// Splits bytes into pieces of step bytes, with a shorter last piece; 10 bytes with step 4 give 4,
// 4 and 2.
QList<QByteArray> cutEvery(const QByteArray& bytes, qsizetype step) {
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces.append(bytes.mid(at, step));
    return pieces;
}

TEST_F(ClientKitHttpTest, RecordedStreamsServedInPiecesGiveTheirExpectedText) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    for (const ProviderFixtures::StreamFixture& fixture : ProviderFixtures::streams()) {
        SCOPED_TRACE(fixture.name.toStdString());
        // Whole, then in odd-sized pieces with a pause between them so that each arrives in its own read.
        server.enqueueStream(QString(), {fixture.bytes});
        // A step of 1 + size/9 is more than a ninth of the size, so there are at most nine pieces;
        // 100 bytes give eight of 12 and one of 4.
        server.enqueueStream(QString(), cutEvery(fixture.bytes, 1 + fixture.bytes.size() / 9), 2);
        for (int round = 0; round < 2; ++round) {
            const Outcome outcome = replay(endpoint(), fixture.interface);
            EXPECT_EQ(outcome.text, fixture.expectedText);
            // Fixtures with an expected failure must give their expected text and then end in a
            // Provider error with that message. All others must end cleanly.
            if (fixture.expectedFailure.isEmpty()) {
                EXPECT_FALSE(outcome.error) << outcome.error->localizedDescription().toStdString();
                continue;
            }
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->kind(), ClientError::Kind::Provider);
            EXPECT_EQ(outcome.error->localizedDescription(), fixture.expectedFailure);
        }
    }
}

TEST_F(ClientKitHttpTest, MultiByteTextServedByteByByteArrivesIntact) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    for (const ProviderFixtures::StreamFixture& fixture : ProviderFixtures::streams()) {
        if (fixture.name != QLatin1StringView("gemini-sse-utf8.sse"))
            continue;
        // The first 400 bytes go one byte per piece with a 1 ms pause, so characters of several
        // bytes there are split across reads. The remainder goes as one piece.
        server.enqueueStream(QString(), cutEvery(fixture.bytes.left(400), 1) << fixture.bytes.mid(400), 1);
        const Outcome outcome = replay(endpoint(), fixture.interface);
        EXPECT_FALSE(outcome.error);
        EXPECT_EQ(outcome.text, fixture.expectedText);
        return;
    }
    // Reached only when the fixtures are present but that file is not among them.
    FAIL() << "gemini-sse-utf8.sse not found";
}

} // namespace
