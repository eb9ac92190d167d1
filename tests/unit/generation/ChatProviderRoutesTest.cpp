#include "GenerationFixture.h"
#include "ProviderFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString prompt = QStringLiteral("Write a professional email to schedule a meeting.");

QJsonObject json(const QString& text) {
    QJsonParseError error{};
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return object;
}

// Written out by hand, field by field, as each provider's interface names them.
QJsonObject chatBody(const char* model, int tokens) {
    QJsonObject body = json(QStringLiteral(R"({"model":"%1","max_completion_tokens":%2,"stream":true,
        "stream_options":{"include_usage":true}})").arg(QLatin1StringView(model)).arg(tokens));
    body.insert(QStringLiteral("messages"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), ChatProvider::systemMessage()}},
                           QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}});
    return body;
}

QJsonObject responsesBody() {
    QJsonObject body = json(QStringLiteral(R"({"model":"gpt-5.4-mini","max_output_tokens":10000,"stream":true,
        "tools":[{"type":"web_search","search_context_size":"medium"}]})"));
    body.insert(QStringLiteral("input"), prompt);
    body.insert(QStringLiteral("instructions"), ChatProvider::systemMessage());
    return body;
}

QJsonObject messagesBody() {
    QJsonObject body = json(QStringLiteral(R"({"model":"claude-sonnet-5","max_tokens":10000,"stream":true})"));
    body.insert(QStringLiteral("messages"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}});
    body.insert(QStringLiteral("system"), ChatProvider::systemMessage());
    return body;
}

QJsonObject generateContentBody() {
    QJsonObject body = json(QStringLiteral(R"({"generationConfig":{"maxOutputTokens":10000}})"));
    body.insert(QStringLiteral("contents"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), prompt}}}}}});
    body.insert(QStringLiteral("systemInstruction"),
                QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                            {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), ChatProvider::systemMessage()}}}}});
    return body;
}

class ChatProviderRoutesTest : public GenerationTest {};

// Each route has its own server and its own key, so a model sent down the wrong route is caught.
TEST_F(ChatProviderRoutesTest, EachModelTypeSendsItsRequestToItsRouteAndPathWithItsExactBody) {
    enum Route { OpenAI, SpaceXAI, Anthropic, Gemini };
    Server routeServers[4];
    const char* names[4] = {"OPENAI", "SPACEXAI", "ANTHROPIC", "GEMINI"};
    QByteArray keys[4];
    for (int r = 0; r < 4; ++r) {
        keys[r] = QByteArray("partial-key-of-") + names[r] + "-0123456789";
        const QByteArray prefix = QByteArray("PENMORIA_") + names[r];
        qputenv(QByteArray(prefix + "_URL").constData(), routeServers[r].url().toString().toUtf8());
        qputenv(QByteArray(prefix + "_KEY").constData(), keys[r]);
    }
    struct Case {
        ModelType type;
        bool search;
        Route route;
        QString path;
        QJsonObject body;
    } cases[] = {
        {ModelType::gpt4o, false, OpenAI, QStringLiteral("/v1/chat/completions"), chatBody("gpt-4o-mini", 4096)},
        {ModelType::gpt41, false, OpenAI, QStringLiteral("/v1/chat/completions"), chatBody("gpt-4.1-mini", 10000)},
        {ModelType::gpt5, false, OpenAI, QStringLiteral("/v1/chat/completions"), chatBody("gpt-5-mini", 10000)},
        {ModelType::gpt54, false, OpenAI, QStringLiteral("/v1/chat/completions"), chatBody("gpt-5.4-mini", 10000)},
        {ModelType::gpt56Luna, false, OpenAI, QStringLiteral("/v1/chat/completions"), chatBody("gpt-5.6-luna", 10000)},
        {ModelType::grok43, false, SpaceXAI, QStringLiteral("/v1/chat/completions"), chatBody("grok-4.3", 10000)},
        {ModelType::grok45, false, SpaceXAI, QStringLiteral("/v1/chat/completions"), chatBody("grok-4.5", 10000)},
        {ModelType::grok46, false, SpaceXAI, QStringLiteral("/v1/chat/completions"), chatBody("grok-4.6", 10000)},
        {ModelType::claudeSonnet5, false, Anthropic, QStringLiteral("/v1/messages"), messagesBody()},
        {ModelType::gemini35Flash, false, Gemini,
         QStringLiteral("/v1beta/models/gemini-3.1-flash-lite:streamGenerateContent?alt=sse"), generateContentBody()},
        // The search type with Search Mode off is answered by the GPT-4o entry.
        {ModelType::gpt4oSearch, false, OpenAI, QStringLiteral("/v1/chat/completions"), chatBody("gpt-4o-mini", 4096)},
        // Search Mode answers any type with the search entry on the OpenAI route.
        {ModelType::claudeSonnet5, true, OpenAI, QStringLiteral("/v1/responses"), responsesBody()},
        {ModelType::grok46, true, OpenAI, QStringLiteral("/v1/responses"), responsesBody()},
        {ModelType::gemini35Flash, true, OpenAI, QStringLiteral("/v1/responses"), responsesBody()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ModelTypes::rawValue(c.type).toStdString() + (c.search ? " search" : ""));
        for (Server& routeServer : routeServers)
            routeServer.clearRequests();
        generate(prompt, c.type, nullptr, c.search);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(routeServers[r].requests().size(), r == c.route ? 1 : 0) << names[r];
        ASSERT_EQ(routeServers[c.route].requests().size(), 1);
        const Server::Request request = routeServers[c.route].lastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.header("veilgate-partial-key"), keys[c.route]);
        EXPECT_EQ(request.json(), c.body) << request.body.toStdString();
        EXPECT_EQ(provider.response(), QStringLiteral("Hello from the loopback provider."));
        EXPECT_FALSE(provider.fetchFailed()) << provider.errorMessage().toStdString();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatProviderRoutesTest, RoutesGoToTheirOwnAddresses) {
    Server openAI, spaceXAI, anthropic, gemini;
    qputenv("PENMORIA_OPENAI_URL", openAI.url().toString().toUtf8() + "/0a1b2c3d/11111111");
    qputenv("PENMORIA_SPACEXAI_URL", spaceXAI.url().toString().toUtf8());
    qputenv("PENMORIA_ANTHROPIC_URL", anthropic.url().toString().toUtf8());
    qputenv("PENMORIA_GEMINI_URL", gemini.url().toString().toUtf8());
    generate(prompt, ModelType::gpt5);
    generate(prompt, ModelType::gpt5, nullptr, true);
    generate(prompt, ModelType::grok46);
    generate(prompt, ModelType::claudeSonnet5);
    generate(prompt, ModelType::gemini35Flash);
    ASSERT_EQ(openAI.requests().size(), 2);
    EXPECT_EQ(openAI.requests()[0].path, QStringLiteral("/0a1b2c3d/11111111/v1/chat/completions"));
    EXPECT_EQ(openAI.requests()[1].path, QStringLiteral("/0a1b2c3d/11111111/v1/responses"));
    EXPECT_EQ(spaceXAI.requests().size(), 1);
    EXPECT_EQ(anthropic.requests().size(), 1);
    EXPECT_EQ(gemini.requests().size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ChatProviderRoutesTest, ProxyAndProviderKeyModesSendTheirOwnHeadersAndNeverPrintTheKey) {
    ClientKit::resetForTesting();
    ClientKit::configure({ClientKit::LogLevel::Debug, false, false, true, true});
    const QByteArray partialKey = "vg-partial-0123456789abcdef0123";
    const QByteArray providerKey = "sk-ant-provider-key-9876543210";
    qputenv("PENMORIA_ANTHROPIC_KEY", partialKey);

    generate(prompt, ModelType::claudeSonnet5);
    Server::Request request = server.lastRequest();
    EXPECT_EQ(request.header("veilgate-partial-key"), partialKey);
    EXPECT_EQ(request.header("veilgate-anonymous-id"), ClientKit::anonymousID()->toLatin1());
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(request.hasHeader("x-api-key"));

    qunsetenv("PENMORIA_ANTHROPIC_KEY");
    qputenv("PENMORIA_ANTHROPIC_API_KEY", providerKey);
    // The provider echoes the key back in its refusal: neither the console nor the message may show it.
    server.enqueueStatus(QStringLiteral("/v1/messages"), 401,
                         R"({"type":"error","error":{"type":"authentication_error","message":"bad key )" + providerKey + "\"}}");
    generate(prompt, ModelType::claudeSonnet5);
    request = server.lastRequest();
    EXPECT_EQ(request.header("x-api-key"), providerKey);
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(request.hasHeader("veilgate-partial-key"));
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_FALSE(provider.errorMessage().contains(QString::fromLatin1(providerKey)));
    ASSERT_FALSE(console.isEmpty());
    for (const QString& line : std::as_const(console)) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(providerKey))) << line.toStdString();
        EXPECT_FALSE(line.contains(QString::fromLatin1(partialKey))) << line.toStdString();
    }
    EXPECT_TRUE(console.last().startsWith(QStringLiteral("Received 401 with body: ")));
    ClientKit::resetForTesting();
}

TEST_F(ChatProviderRoutesTest, ChunkRulesOfEachRouteDecideTheText) {
    struct Case {
        const char* name;
        ModelType type;
        bool search;
        QList<QByteArray> events;
        QString text;
        int pieces; // non-empty texts, each published once
    } cases[] = {
        {"chat: role chunk, empty content, usage-only chunk and sentinel", ModelType::gpt41, false,
         {"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"\"}}]}\n\n",
          "data: {\"choices\":[{\"delta\":{\"content\":\"One\"}}]}\n\n",
          "data: {\"choices\":[{\"delta\":{\"refusal\":\"no\",\"content\":null}}]}\n\n",
          "data: {\"choices\":[{\"delta\":{\"content\":\" two\"},\"finish_reason\":null}]}\n\n",
          "data: {\"choices\":[{\"delta\":{},\"finish_reason\":\"stop\"}]}\n\n",
          "data: {\"choices\":[],\"usage\":{\"total_tokens\":9}}\n\n", "data: [DONE]\n\n"},
         QStringLiteral("One two"), 2},
        {"responses: only output-text deltas", ModelType::gpt4o, true,
         {"event: response.created\ndata: {\"type\":\"response.created\"}\n\n",
          "event: response.web_search_call.searching\ndata: {\"type\":\"response.web_search_call.searching\"}\n\n",
          "event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\",\"delta\":\"Found\"}\n\n",
          "event: response.output_text.done\ndata: {\"type\":\"response.output_text.done\",\"text\":\"Found it\"}\n\n",
          "event: response.completed\ndata: {\"type\":\"response.completed\",\"response\":{\"output_text\":\"x\"}}\n\n"},
         QStringLiteral("Found"), 1},
        {"messages: text deltas only", ModelType::claudeSonnet5, false,
         {"event: message_start\ndata: {\"type\":\"message_start\",\"message\":{}}\n\n",
          "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"thinking_delta\",\"thinking\":\"hmm\"}}\n\n",
          "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Kept\"}}\n\n",
          "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"input_json_delta\",\"partial_json\":\"{}\"}}\n\n",
          "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\" going\"}}\n\n",
          "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n"},
         QStringLiteral("Kept going"), 2},
        {"generate-content: text parts joined, a call between them skipped", ModelType::gemini35Flash, false,
         {"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Hel\"},{\"functionCall\":{\"name\":\"f\"}},{\"text\":\"lo\"}]}}]}\r\n\r\n",
          "data: {\"promptFeedback\":{}}\r\n\r\n", "data: {\"candidates\":[{\"content\":{}}]}\r\n\r\n",
          "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"!\"}]},\"finishReason\":\"STOP\"},{\"content\":{\"parts\":[{\"text\":\"x\"}]}}]}\r\n\r\n"},
         QStringLiteral("Hello!"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueueStream(QString(), c.events);
        int publishes = 0;
        const QMetaObject::Connection counter =
            QObject::connect(&provider, &ChatProvider::responseChanged, [&publishes] { ++publishes; });
        provider.setResponse(QStringLiteral("previous answer"));
        publishes = 0;
        generate(prompt, c.type, nullptr, c.search);
        QObject::disconnect(counter);
        EXPECT_EQ(publishes, 1 + c.pieces); // the emptying, then one per piece
        EXPECT_EQ(provider.response(), c.text);
        EXPECT_FALSE(provider.fetchFailed()) << provider.errorMessage().toStdString();
        EXPECT_TRUE(provider.errorMessage().isEmpty());
        EXPECT_EQ(console, QStringList());
    }
}

TEST_F(ChatProviderRoutesTest, GeminiChunkWithTwoTextPartsIsOnePiece) {
    server.enqueueStream(QString(), {"data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"a\"},{\"text\":\"b\"}]},\"finishReason\":\"STOP\"}]}\n\n"});
    QStringList pieces;
    QObject::connect(&provider, &ChatProvider::responseChanged, &provider, [&] { pieces.append(provider.response()); });
    generate(prompt, ModelType::gemini35Flash);
    EXPECT_EQ(pieces, QStringList{QStringLiteral("ab")});
}

TEST_F(ChatProviderRoutesTest, EveryRecordedStreamGivesItsExpectedTextThroughItsRoute) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    using ProviderFixtures::Interface;
    for (const ProviderFixtures::StreamFixture& fixture : ProviderFixtures::streams()) {
        SCOPED_TRACE(fixture.name.toStdString());
        // Pieces of a few hundred bytes, so events span reads as on a real network.
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < fixture.bytes.size(); at += 333)
            pieces.append(fixture.bytes.mid(at, 333));
        server.enqueueStream(ProviderFixtures::pathOf(fixture.interface), pieces, 1);
        const ChatBubblePtr bubble = answerBubble();
        switch (fixture.interface) {
        case Interface::ChatCompletions: generate(prompt, ModelType::grok45, bubble); break;
        case Interface::Responses: generate(prompt, ModelType::gpt41, bubble, true); break;
        case Interface::Messages: generate(prompt, ModelType::claudeSonnet5, bubble); break;
        case Interface::GenerateContent: generate(prompt, ModelType::gemini35Flash, bubble); break;
        }
        EXPECT_EQ(provider.response(), fixture.expectedText);
        EXPECT_EQ(bubble->text, fixture.expectedText);
        if (fixture.expectedFailure.isEmpty()) {
            EXPECT_FALSE(provider.fetchFailed()) << provider.errorMessage().toStdString();
        } else {
            EXPECT_TRUE(provider.fetchFailed());
            EXPECT_EQ(provider.errorMessage(), QStringLiteral("Something went wrong while generating your content. Please "
                                                              "try again.\n\nError: ") + fixture.expectedFailure);
            provider.setFetchFailed(false);
        }
    }
}

} // namespace
