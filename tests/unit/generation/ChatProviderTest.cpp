/*
 * Drives ChatProvider::generate against the fixture's local server, which replays queued replies
 * in several streaming formats. It then checks what the provider publishes: the response, the
 * answer bubble's text, errorMessage, fetchFailed and the console lines. Each test queues a reply,
 * runs generate to its end through the fixture's helper, and compares the resulting state.
 * Failures come from HTTP status rows, in-stream error events, streams that end without text, lost
 * connections and timeouts. Cancels from the user, and a destroyed provider, end without recording
 * a failure. A later success leaves an earlier failure standing.
 */
#include "GenerationFixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString prompt = QStringLiteral("Paraphrase this text: ______");
// Prefix of every failure met once the request is under way; status failures use their own row
// instead.
const QString generalText = QStringLiteral("Something went wrong while generating your content. Please try again.\n\nError: ");

class ChatProviderTest : public GenerationTest {};

TEST_F(ChatProviderTest, SystemMessageIsTheFixedPromptByteForByte) {
    const QByteArray bytes = ChatProvider::systemMessage().toUtf8();
    // The size is counted in UTF-8 bytes, and the prompt holds at least one multibyte character,
    // so its QString length would differ.
    EXPECT_EQ(bytes.size(), 238);
    EXPECT_TRUE(bytes.contains("user\xE2\x80\x99s prompt"));
    EXPECT_TRUE(bytes.startsWith("You are a helpful writer, assistant, and chatbot. Deliver detailed"));
    EXPECT_TRUE(bytes.endsWith("Focus exclusively on providing the requested content."));
}

TEST_F(ChatProviderTest, TokenLimitIs4096ForGpt4oOnly) {
    for (const AIModel& model : AIModel::all())
        EXPECT_EQ(ChatProvider::maxTokens(model), model.type == ModelType::gpt4o ? 4096 : 10000) << model.name.toStdString();
    EXPECT_EQ(ChatProvider::maxTokens(AIModel::searchModel()), 10000);
}

TEST_F(ChatProviderTest, PiecesAreAppendedOncePerNonEmptyPieceAndTheBubbleHoldsTheWholeResponse) {
    // The empty middle piece must produce no append and no change of the response.
    server.enqueueStream(QString(), Server::messageEvents({QStringLiteral("first"), QString(), QStringLiteral(" third")}));
    const ChatBubblePtr bubble = answerBubble();
    QStringList published;
    QStringList bubbleTexts;
    QObject::connect(&provider, &ChatProvider::responseChanged, &provider, [&] {
        published.append(provider.response());
        bubbleTexts.append(bubble->text);
    });
    // Setting "old" first makes generate's emptying of the response a real change, which is why
    // the first entries below are empty; the lists are then reset so only generation's changes
    // count.
    provider.setResponse(QStringLiteral("old"));
    published.clear();
    bubbleTexts.clear();
    generate(prompt, ModelType::claudeSonnet5, bubble);
    // Three changes: emptied, then one per non-empty piece, each holding the text so far: "first",
    // then "first" + " third".
    EXPECT_EQ(published, (QStringList{QString(), QStringLiteral("first"), QStringLiteral("first third")}));
    // At each change the bubble already shows the whole response (the first entry is the emptying).
    EXPECT_EQ(bubbleTexts, (QStringList{QString(), QStringLiteral("first"), QStringLiteral("first third")}));
    EXPECT_EQ(bubble->text, QStringLiteral("first third"));
}

TEST_F(ChatProviderTest, WithoutABubbleOnlyTheResponseChanges) {
    // With no bubble to update, the response still accumulates "a" + "b".
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("a"), QStringLiteral("b")}));
    generate(prompt, ModelType::gpt5, nullptr);
    EXPECT_EQ(provider.response(), QStringLiteral("ab"));
}

TEST_F(ChatProviderTest, UnsuccessfulStatusGivesItsRowFollowedByTheBody) {
    // Each status maps to a row of user text followed by the reply body as sent; the response
    // stays empty and the console logs the status and body.
    struct Case {
        int status;
        QByteArray body;
        QString prefix;
    } cases[] = {
        {429, R"({"error":{"message":"Rate limit reached","type":"requests"}})",
         QStringLiteral("You're sending too many requests. Please wait and try again later.\n\nError: ")},
        {500, "", QStringLiteral("Our servers are having issues right now. Check the status page or try again shortly.\n\nError: ")},
        {503, "Slow Down", QStringLiteral("Our servers are having issues right now. Check the status page or try again shortly.\n\nError: ")},
        {529, R"({"type":"error","error":{"type":"overloaded_error"}})",
         QStringLiteral("Our servers are having issues right now. Check the status page or try again shortly.\n\nError: ")},
        {401, "Unauthorized", QStringLiteral("Authentication failed. Please log in again or contact support.\n\nError: ")},
        {302, "elsewhere", QStringLiteral("We couldn't process your request right now. Please try again later.\n\nError: ")},
        {404, R"({"error":{"code":404,"status":"NOT_FOUND"}})",
         QStringLiteral("We couldn't process your request right now. Please try again later.\n\nError: ")},
        {400, "bad", QStringLiteral("We couldn't process your request right now. Please try again later.\n\nError: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Console and fetchFailed are reset each round, so each case must set them again on its
        // own.
        console.clear();
        provider.setFetchFailed(false);
        server.enqueueStatus(QString(), c.status, c.body);
        const ChatBubblePtr bubble = answerBubble();
        generate(prompt, ModelType::grok43, bubble);
        EXPECT_EQ(provider.errorMessage(), c.prefix + QString::fromUtf8(c.body));
        EXPECT_TRUE(provider.fetchFailed());
        EXPECT_EQ(provider.response(), QString());
        EXPECT_EQ(console, QStringList{QStringLiteral("Received %1 with body: ").arg(c.status) + QString::fromUtf8(c.body)});
    }
    // The rows go by range: 599 shares 500's server row, while 600 and 499 fall into the same
    // general row as 404.
    EXPECT_EQ(ChatProvider::statusMessage(599), ChatProvider::statusMessage(500));
    EXPECT_EQ(ChatProvider::statusMessage(600), ChatProvider::statusMessage(404));
    EXPECT_EQ(ChatProvider::statusMessage(499), ChatProvider::statusMessage(404));
}

TEST_F(ChatProviderTest, ErrorReplyBodyIsShownCutToAFewHundredCharacters) {
    // A 20000-byte body far beyond shownBodyLength, so the cut shows.
    const QByteArray body = R"({"error":{"message":")" + QByteArray(20000, 'm') + "\"}}";
    server.enqueueStatus(QString(), 500, body);
    generate(prompt, ModelType::gpt41);
    const QString prefix = ChatProvider::statusMessage(500);
    // Expected text: the first shownBodyLength bytes, then one marker character; the body is
    // ASCII, so bytes and characters count alike.
    const QString shown = QString::fromUtf8(body.left(ChatProvider::shownBodyLength)) + QChar(0x2026);
    EXPECT_EQ(provider.errorMessage(), prefix + shown);
    // The console gets the same cut body, not all 20000 bytes.
    EXPECT_EQ(console, QStringList{QStringLiteral("Received 500 with body: ") + shown});
}

// An error event after some text ends the answer as a lost connection would: the text stays, and the
// alert gives the provider's own message, scrubbed of keys.
TEST_F(ChatProviderTest, ErrorEventAfterTextKeepsTheTextAndShowsTheProvidersMessage) {
    const QByteArray key = "sk-echoed-provider-key-0123456789";
    // The key is put in the environment so the provider knows what to scrub; the third case echoes
    // it back in its error text.
    qputenv("PENMORIA_OPENAI_API_KEY", key);
    struct Case {
        const char* name;
        ModelType type;
        bool search;
        QList<QByteArray> events;
        QString message;
    } cases[] = {
        {"messages: overloaded", ModelType::claudeSonnet5, false,
         Server::messageEvents({QStringLiteral("Part "), QStringLiteral("one")}).mid(0, 5) +
             QList<QByteArray>{"event: error\ndata: {\"type\": \"error\", \"error\": {\"type\": \"overloaded_error\", \"message\": \"Overloaded\"}}\n\n"},
         QStringLiteral("Overloaded")},
        {"responses: failed", ModelType::gpt4o, true,
         Server::responseEvents({QStringLiteral("Part "), QStringLiteral("one")}).mid(0, 4) +
             QList<QByteArray>{"event: response.failed\ndata: {\"type\":\"response.failed\",\"response\":{\"status\":\"failed\","
                               "\"error\":{\"code\":\"server_error\",\"message\":\"The model failed.\"}}}\n\n"},
         QStringLiteral("The model failed.")},
        {"responses: error naming the key", ModelType::gpt4o, true,
         Server::responseEvents({QStringLiteral("Part "), QStringLiteral("one")}).mid(0, 4) +
             QList<QByteArray>{"event: error\ndata: {\"type\":\"error\",\"error\":{\"code\":\"invalid_api_key\",\"message\":\"Bad key " + key +
                               "\"}}\n\n"},
         QStringLiteral("Bad key [redacted]")},
        {"chat: in-band error", ModelType::gpt41, false,
         Server::chatCompletionEvents({QStringLiteral("Part "), QStringLiteral("one")}).mid(0, 3) +
             QList<QByteArray>{"data: {\"error\":{\"message\":\"Upstream timed out\",\"type\":\"server_error\"}}\n\n"},
         QStringLiteral("Upstream timed out")},
        {"generate-content: error chunk", ModelType::gemini35Flash, false,
         Server::generateContentEvents({QStringLiteral("Part "), QStringLiteral("one")}).mid(0, 2) +
             QList<QByteArray>{"data: {\"error\":{\"code\":500,\"message\":\"Internal error\",\"status\":\"INTERNAL\"}}\r\n\r\n"},
         QStringLiteral("Internal error")},
    };
    // Each case keeps a prefix of a normal stream that still delivers "Part " and "one", then
    // appends that format's error event.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.clear();
        provider.setFetchFailed(false);
        // Nothing after the error event is read: the connection stays open and the answer still ends.
        server.enqueueStream(QString(), c.events, 0, Server::Ending::Stall);
        const ChatBubblePtr bubble = answerBubble();
        // Cases with search set use the responses-format events; the flag is passed through to
        // generate.
        generate(prompt, c.type, bubble, c.search);
        EXPECT_EQ(provider.response(), QStringLiteral("Part one"));
        EXPECT_EQ(bubble->text, QStringLiteral("Part one"));
        EXPECT_TRUE(provider.fetchFailed());
        // The provider's own message goes after the general text, and the console logs that
        // message alone.
        EXPECT_EQ(provider.errorMessage(), generalText + c.message);
        EXPECT_EQ(console, QStringList{QStringLiteral("Streaming error: ") + c.message});
    }
}

TEST_F(ChatProviderTest, BareJsonErrorAfterTheLastEventGivesItsMessage) {
    // Gemini may end a stream with its error object written out without "data:", over several lines.
    QList<QByteArray> events = Server::generateContentEvents({QStringLiteral("Part "), QStringLiteral("one")}).mid(0, 2);
    // A multi-line JSON object with CRLF line ends and no data: prefix, sent after the text
    // events; its message must still be found.
    events.append("{\r\n  \"error\": {\r\n    \"code\": 500,\r\n    \"message\": \"An internal error has occurred.\",\r\n"
                  "    \"status\": \"INTERNAL\"\r\n  }\r\n}\r\n");
    server.enqueueStream(QString(), events);
    generate(prompt, ModelType::gemini35Flash, answerBubble());
    EXPECT_EQ(provider.response(), QStringLiteral("Part one"));
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(provider.errorMessage(), generalText + QStringLiteral("An internal error has occurred."));
}

TEST_F(ChatProviderTest, AnswerThatEndsWithoutTextSaysWhy) {
    // Each case delivers no text: a refusal joined from its deltas, a block reason, an error list
    // sent with status 200, an error event, or a reply that is not an event stream.
    struct Case {
        const char* name;
        ModelType type;
        bool search;
        QByteArray contentType;
        QList<QByteArray> pieces;
        QString message;
    } cases[] = {
        {"chat: refusal", ModelType::gpt5, false,
         "text/event-stream",
          {"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":null,\"refusal\":\"\"}}]}\n\n",
           "data: {\"choices\":[{\"delta\":{\"refusal\":\"I can't help\"}}]}\n\n",
           "data: {\"choices\":[{\"delta\":{\"refusal\":\" with that.\"}}]}\n\n",
           "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n", "data: [DONE]\n\n"},
         QStringLiteral("I can't help with that.")},
        {"generate-content: blocked prompt", ModelType::gemini35Flash, false,
         "text/event-stream", {"data: {\"promptFeedback\": {\"blockReason\": \"PROHIBITED_CONTENT\"}}\r\n\r\n"},
         QStringLiteral("The prompt was blocked: PROHIBITED_CONTENT.")},
        {"generate-content: JSON error list with status 200", ModelType::gemini35Flash, false,
         "application/json", {R"([{"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}}])"},
         QStringLiteral("API key not valid.")},
        {"responses: error before any text", ModelType::gpt4o, true,
         "text/event-stream",
          {"event: response.created\ndata: {\"type\":\"response.created\"}\n\n",
           "event: error\ndata: {\"type\":\"error\",\"code\":\"rate_limit_exceeded\",\"message\":\"Slow down.\",\"param\":null}\n\n"},
         QStringLiteral("Slow down.")},
        {"a proxy's page", ModelType::claudeSonnet5, false,
         "text/html", {"<html>Sign in to the network</html>"},
         QStringLiteral("The server's reply was not an event stream (Content-Type: text/html).")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        provider.setFetchFailed(false);
        // The reply is built by hand because these cases need their own content type, such as
        // application/json or text/html.
        Server::Reply reply;
        reply.contentType = c.contentType;
        reply.pieces = c.pieces;
        server.enqueue(QString(), reply);
        generate(prompt, c.type, answerBubble(), c.search);
        // No text reached the response, so it stays empty while the failure is recorded.
        EXPECT_EQ(provider.response(), QString());
        EXPECT_TRUE(provider.fetchFailed());
        EXPECT_EQ(provider.errorMessage(), generalText + c.message);
    }
}

TEST_F(ChatProviderTest, UndecodableChunkFailsWithTheGeneralTextAndKeepsTheTextBeforeIt) {
    QList<QByteArray> events = Server::chatCompletionEvents({QStringLiteral("Half")});
    // Inserted at position 2, after the events that delivered "Half", so decoding fails
    // mid-stream.
    events.insert(2, "data: this is not json\n\n");
    server.enqueueStream(QString(), events);
    generate(prompt, ModelType::gpt41);
    EXPECT_EQ(provider.response(), QStringLiteral("Half"));
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_TRUE(provider.errorMessage().startsWith(generalText + QStringLiteral("The chat-completion chunk could not be decoded: ")))
        << provider.errorMessage().toStdString();
    ASSERT_EQ(console.size(), 1);
    // The console line carries the specific message, that is, the error message without the
    // general prefix.
    EXPECT_EQ(QStringLiteral("Streaming error: ") + provider.errorMessage().mid(generalText.size()), console[0]);
}

TEST_F(ChatProviderTest, DisconnectMidStreamKeepsTheTextAndReportsTheLostConnection) {
    // Only the first two events, carrying "Kept " and "so far", are sent before the server drops
    // the connection, so "lost" never arrives.
    server.enqueueStream(QString(), Server::generateContentEvents({QStringLiteral("Kept "), QStringLiteral("so far"), QStringLiteral("lost")}).mid(0, 2),
                         0, Server::Ending::Disconnect);
    const ChatBubblePtr bubble = answerBubble();
    generate(prompt, ModelType::gemini35Flash, bubble);
    EXPECT_EQ(provider.response(), QStringLiteral("Kept so far"));
    EXPECT_EQ(bubble->text, QStringLiteral("Kept so far"));
    // Whether the transport saw the close or the stream lacked its closing event, the words are the same.
    const QString lost = QStringLiteral("The network connection was lost.");
    EXPECT_EQ(provider.errorMessage(), QString(generalText + lost));
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(console, QStringList{QStringLiteral("Streaming error: ") + lost});
}

TEST_F(ChatProviderTest, StallBeyondTheWaitTimesOutWithTheTextKept) {
    // A 300 ms wait keeps the test short, and the stall after "Early" outlasts it.
    provider.setRequestTimeout(300ms);
    server.enqueueStream(QString(), Server::responseEvents({QStringLiteral("Early")}).mid(0, 3), 0, Server::Ending::Stall);
    generate(prompt, ModelType::gpt4o, nullptr, true);
    EXPECT_EQ(provider.response(), QStringLiteral("Early"));
    // The text already received is kept, and the failure names the timeout.
    EXPECT_EQ(provider.errorMessage(), generalText + QStringLiteral("The request timed out."));
    EXPECT_TRUE(provider.fetchFailed());
}

TEST_F(ChatProviderTest, ServerThatIsNotThereIsAClearFailure) {
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing it at once leaves a port that refuses
    // connections.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there any more
    // The route's URL environment variable points at that closed port.
    qputenv("PENMORIA_SPACEXAI_URL", "http://127.0.0.1:" + QByteArray::number(port));
    generate(prompt, ModelType::grok43);
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(provider.errorMessage(), generalText + QStringLiteral("Could not connect to the server."));
}

TEST_F(ChatProviderTest, CancelBeforeAnyTextPublishesNothing) {
    server.enqueueStream(QString(), Server::messageEvents({QStringLiteral("never")}).mid(0, 1), 0, Server::Ending::Stall);
    provider.setErrorMessage(QStringLiteral("earlier failure"));
    // generate is started without being awaited, so the test can act while the request is open.
    QCoro::Task<> running = provider.generate(prompt, ModelType::claudeSonnet5, answerBubble(), false);
    // Waits until the server holds the request, so the cancel lands mid-stream rather than before
    // sending.
    ASSERT_TRUE(server.waitForRequests(1));
    const std::shared_ptr<StreamTask> task = provider.streamTask();
    ASSERT_TRUE(task);
    EXPECT_FALSE(task->isFinished());
    provider.cancelStreamTask();
    // cancelStreamTask marks the task cancelled at once; it counts as finished only after the
    // running generate is awaited.
    EXPECT_TRUE(task->isCancelled());
    QCoro::waitFor(running);
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(provider.response(), QString());
    // A cancel records no failure and leaves the earlier error message untouched.
    EXPECT_EQ(provider.errorMessage(), QStringLiteral("earlier failure"));
    EXPECT_FALSE(provider.fetchFailed());
    // Two console lines: the stream error the cancel raised, then the cancel notice.
    EXPECT_EQ(console, (QStringList{QStringLiteral("Streaming error: cancelled"), QStringLiteral("Request was cancelled by the user")}));
}

TEST_F(ChatProviderTest, CancelAfterTwoPiecesKeepsThem) {
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("one "), QStringLiteral("two"), QStringLiteral(" three")}).mid(0, 3),
                         0, Server::Ending::Stall);
    const ChatBubblePtr bubble = answerBubble();
    // Cancel from inside the second append, as a user pressing Cancel while text streams in.
    QObject::connect(&provider, &ChatProvider::pieceAppended, &provider, [this] {
        if (provider.response() == QLatin1StringView("one two"))
            provider.cancelStreamTask();
    });
    generate(prompt, ModelType::gpt54, bubble);
    EXPECT_EQ(provider.response(), QStringLiteral("one two"));
    EXPECT_EQ(bubble->text, QStringLiteral("one two"));
    // A user cancel is not a failure, so fetchFailed stays false and no message is set.
    EXPECT_FALSE(provider.fetchFailed());
    EXPECT_TRUE(provider.errorMessage().isEmpty());
    EXPECT_EQ(console.last(), QStringLiteral("Request was cancelled by the user"));
}

TEST_F(ChatProviderTest, CancelBeforeTheRequestIsSentSendsNothing) {
    QCoro::Task<> running = provider.generate(prompt, ModelType::gpt5, nullptr, false);
    // The cancel comes before the event loop has run, so no request goes out; processEvents
    // flushes queued work before the checks.
    provider.cancelStreamTask();
    QCoro::waitFor(running);
    QCoreApplication::processEvents();
    EXPECT_EQ(provider.response(), QString());
    EXPECT_FALSE(provider.fetchFailed());
    EXPECT_EQ(console.last(), QStringLiteral("Request was cancelled by the user"));
}

TEST_F(ChatProviderTest, CancelWhileTheKeyStoreAnswersEndsAtOnce) {
    // The first request of a launch may wait up to 3 s for the desktop's secret store.
    RouteConfiguration& routes = RouteConfiguration::shared();
    routes.setStoreWait(3000ms);
    // The key store may be waited on for up to 3 s and holds its keys back, so without the cancel
    // generate would block on the store.
    routes.holdStoredKeysForTesting(true);
    QCoro::Task<> running = provider.generate(prompt, ModelType::claudeSonnet5, answerBubble(), false);
    // Cancel after 100 ms, while generate still waits on the store.
    QTimer::singleShot(100ms, &provider, [this] { provider.cancelStreamTask(); });
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(running);
    const qint64 waited = clock.elapsed();
    routes.holdStoredKeysForTesting(false);
    // Under 1000 ms shows the cancel cut the 3 s wait short; the hold is released before the
    // checks, so a failed check does not leave it on for later tests.
    EXPECT_LT(waited, 1000);
    EXPECT_TRUE(provider.streamTask()->isFinished());
    // No request reached the server, as the keys were never handed over.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(provider.fetchFailed());
    EXPECT_EQ(console.last(), QStringLiteral("Request was cancelled by the user"));
}

TEST_F(ChatProviderTest, ErrorOfTheCancelledCodeFromAnyDomainIsACancel) {
    // Code -999 counts as a cancel whatever the domain: no failure, and the same two console lines
    // as a user cancel.
    provider.handleStreamError(ClientError::other(QStringLiteral("SomeOtherDomain"), -999, QStringLiteral("stopped")));
    EXPECT_FALSE(provider.fetchFailed());
    EXPECT_TRUE(provider.errorMessage().isEmpty());
    EXPECT_EQ(console, (QStringList{QStringLiteral("Streaming error: stopped"), QStringLiteral("Request was cancelled by the user")}));
    console.clear();
    // -998 is an ordinary error and fails with its own text after the general prefix.
    provider.handleStreamError(ClientError::other(QStringLiteral("SomeOtherDomain"), -998, QStringLiteral("odd")));
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(provider.errorMessage(), generalText + QStringLiteral("odd"));
}

TEST_F(ChatProviderTest, RouteWithoutConfigurationFailsWithAMessageNamingTheSettings) {
    Server::clearRouteEnvironment();
    // Both the environment and the stored address are cleared, so nothing configures the route.
    UserDefaults::standard().remove(RouteConfiguration::addressSettingsKey(ProviderRoute::Anthropic));
    generate(prompt, ModelType::claudeSonnet5, answerBubble());
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(provider.errorMessage(),
              generalText + QStringLiteral("The Anthropic route is not configured: set PENMORIA_ANTHROPIC_URL and "
                                           "PENMORIA_ANTHROPIC_KEY, or PENMORIA_ANTHROPIC_API_KEY."));
    // The failure comes before any request, yet the stream task exists and is finished.
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_TRUE(provider.streamTask());
    EXPECT_TRUE(provider.streamTask()->isFinished());
}

TEST_F(ChatProviderTest, SuccessAfterAFailureLeavesTheFailureStanding) {
    server.enqueueStatus(QString(), 503, "down");
    generate(prompt, ModelType::gpt41);
    const QString failure = provider.errorMessage();
    ASSERT_TRUE(provider.fetchFailed());
    // Counts every change of errorMessage or fetchFailed during the second, successful generate.
    int changes = 0;
    QObject::connect(&provider, &ChatProvider::errorMessageChanged, &provider, [&changes] { ++changes; });
    QObject::connect(&provider, &ChatProvider::fetchFailedChanged, &provider, [&changes] { ++changes; });
    generate(prompt, ModelType::gpt41);
    // With nothing queued, the server sends its default reply.
    EXPECT_EQ(provider.response(), QStringLiteral("Hello from the loopback provider."));
    EXPECT_EQ(provider.errorMessage(), failure);
    EXPECT_TRUE(provider.fetchFailed());
    // No change signals fire: the success leaves the earlier failure as it was.
    EXPECT_EQ(changes, 0);
}

TEST_F(ChatProviderTest, ProviderDestroyedWhileStreamingStopsQuietly) {
    // The provider is owned here so the test can destroy it mid-stream.
    auto owned = std::make_unique<ChatProvider>();
    server.enqueueStream(QString(), Server::chatCompletionEvents({QStringLiteral("x")}).mid(0, 2), 0, Server::Ending::Stall);
    const ChatBubblePtr bubble = answerBubble();
    QCoro::Task<> running = owned->generate(prompt, ModelType::gpt41, bubble, false);
    ASSERT_TRUE(server.waitForRequests(1));
    const std::shared_ptr<StreamTask> task = owned->streamTask();
    // Destroying the provider while the stream stalls must still let generate and its task finish.
    owned.reset();
    QCoro::waitFor(running);
    EXPECT_TRUE(task->isFinished());
    // Nothing is logged, so a destroyed provider reports neither a cancel nor a failure.
    EXPECT_TRUE(console.isEmpty());
}

} // namespace
