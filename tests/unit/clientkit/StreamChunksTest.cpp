#include "StreamChunks.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

SseMessage message(const QByteArray& data, const QByteArray& type = {}, bool terminated = true) {
    return SseMessage{type, data, terminated};
}

TEST(StreamChunksTest, ChatCompletionChunkReadsTheFirstChoiceContentOnly) {
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> content;
    } cases[] = {
        {"content", R"({"choices":[{"delta":{"content":"Hi"}},{"delta":{"content":"no"}}]})", QStringLiteral("Hi")},
        {"usage only", R"({"choices":[],"usage":{"total_tokens":44}})", std::nullopt},
        {"choices null", R"({"choices":null})", std::nullopt},
        {"choices missing", R"({"id":"x"})", std::nullopt},
        {"content null", R"({"choices":[{"delta":{"content":null,"refusal":"I'm sorry"}}]})", std::nullopt},
        {"role only", R"({"choices":[{"delta":{"role":"assistant"}}]})", std::nullopt},
        {"padded json", "{\"choices\":[{\"delta\":{\"content\":\"x\"}}]}          ", QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<ChatCompletionChunk> decoded = StreamChunks::decodeChatCompletionChunk(message(c.data));
        ASSERT_EQ(decoded.kind, Decoded<ChatCompletionChunk>::Kind::Chunk);
        EXPECT_EQ(decoded.chunk.firstChoiceContent, c.content);
    }
}

TEST(StreamChunksTest, DoneEndsAChatCompletionStreamOnlyWhenExact) {
    EXPECT_EQ(StreamChunks::decodeChatCompletionChunk(message("[DONE]")).kind, Decoded<ChatCompletionChunk>::Kind::End);
    for (const QByteArray& data : {QByteArray("[DONE] "), QByteArray("[DONE]x"), QByteArray("[DONE]\n[DONE]")})
        EXPECT_EQ(StreamChunks::decodeChatCompletionChunk(message(data)).kind, Decoded<ChatCompletionChunk>::Kind::Failure)
            << data.toStdString();
    // The other interfaces have no sentinel; one that arrives anyway is skipped.
    EXPECT_EQ(StreamChunks::decodeMessageStreamEvent(message("[DONE]")).kind, Decoded<MessageStreamEvent>::Kind::Skip);
    EXPECT_EQ(StreamChunks::decodeGenerateContentResponse(message("[DONE]")).kind, Decoded<GenerateContentResponse>::Kind::Skip);
}

TEST(StreamChunksTest, UndecodableChunkFailsWithADescription) {
    for (const QByteArray& data : {QByteArray("not json"), QByteArray("{\"choices\":["), QByteArray("[1,2]"),
                                   QByteArray("\"text\""), QByteArray("{\"t\":\"\xFF\"}")}) {
        SCOPED_TRACE(data.toStdString());
        const Decoded<ChatCompletionChunk> decoded = StreamChunks::decodeChatCompletionChunk(message(data));
        ASSERT_EQ(decoded.kind, Decoded<ChatCompletionChunk>::Kind::Failure);
        EXPECT_EQ(decoded.error->kind(), ClientError::Kind::Decoding);
        EXPECT_TRUE(decoded.error->localizedDescription().startsWith(QStringLiteral("The chat-completion chunk could not be decoded: ")))
            << decoded.error->localizedDescription().toStdString();
    }
    EXPECT_EQ(StreamChunks::decodeGenerateContentResponse(message("{oops")).kind, Decoded<GenerateContentResponse>::Kind::Failure);
}

TEST(StreamChunksTest, CutOffLastEventIsDroppedButAWholeOneIsKept) {
    EXPECT_EQ(StreamChunks::decodeChatCompletionChunk(message("{\"choices\":[{\"del", {}, false)).kind,
              Decoded<ChatCompletionChunk>::Kind::Skip);
    const Decoded<MessageStreamEvent> stop = StreamChunks::decodeMessageStreamEvent(message(R"({"type":"message_stop"})", "message_stop", false));
    ASSERT_EQ(stop.kind, Decoded<MessageStreamEvent>::Kind::Chunk);
    EXPECT_EQ(stop.chunk.type, QStringLiteral("message_stop"));
}

TEST(StreamChunksTest, ResponseEventsGiveTextOnlyForOutputTextDeltas) {
    const Decoded<ResponseStreamEvent> delta =
        StreamChunks::decodeResponseStreamEvent(message(R"({"type":"response.output_text.delta","delta":"Hi"})", "response.output_text.delta"));
    ASSERT_EQ(delta.kind, Decoded<ResponseStreamEvent>::Kind::Chunk);
    EXPECT_EQ(delta.chunk.delta, QStringLiteral("Hi"));

    // Both shapes of the error event decode; neither carries text.
    for (const QByteArray& data : {QByteArray(R"({"type":"error","code":"x","message":"m"})"),
                                   QByteArray(R"({"type":"error","error":{"code":"x","message":"m"}})"),
                                   QByteArray(R"({"type":"response.failed","response":{"status":"failed"}})"),
                                   QByteArray(R"({"type":"response.output_text.done","delta":"not a delta","text":"Hi"})")}) {
        const Decoded<ResponseStreamEvent> other = StreamChunks::decodeResponseStreamEvent(message(data, "error"));
        ASSERT_EQ(other.kind, Decoded<ResponseStreamEvent>::Kind::Chunk) << data.toStdString();
        EXPECT_TRUE(other.chunk.delta.isEmpty());
    }
}

TEST(StreamChunksTest, MessageEventsGiveTextOnlyForTextDeltas) {
    struct Case {
        QByteArray data;
        QString text;
    } cases[] = {
        {R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hello"}})", QStringLiteral("Hello")},
        {R"({"type": "content_block_delta", "index": 0, "delta": {"type": "text_delta", "text": "spaced"}})", QStringLiteral("spaced")},
        {R"({"type":"content_block_delta","delta":{"type":"thinking_delta","thinking":"hmm","text":"no"}})", QString()},
        {R"({"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{\"a\""}})", QString()},
        {R"({"type":"content_block_delta","delta":{"type":"signature_delta","signature":"abc"}})", QString()},
        {R"({"type":"content_block_delta","delta":{"type":"citations_delta","citation":{}}})", QString()},
        {R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", QString()},
        {R"({"type":"ping"})", QString()},
    };
    for (const Case& c : cases) {
        const Decoded<MessageStreamEvent> decoded = StreamChunks::decodeMessageStreamEvent(message(c.data));
        ASSERT_EQ(decoded.kind, Decoded<MessageStreamEvent>::Kind::Chunk) << c.data.toStdString();
        EXPECT_EQ(decoded.chunk.text, c.text) << c.data.toStdString();
    }
}

TEST(StreamChunksTest, BrokenPayloadOfANamedEventWithoutTextIsPassedOnByName) {
    const Decoded<MessageStreamEvent> start =
        StreamChunks::decodeMessageStreamEvent(message(R"({"type":"content_block_start","content_block":{...]})", "content_block_start"));
    ASSERT_EQ(start.kind, Decoded<MessageStreamEvent>::Kind::Chunk);
    EXPECT_EQ(start.chunk.type, QStringLiteral("content_block_start"));
    // A broken payload of the kind that carries text, or of an unnamed event, fails the stream.
    EXPECT_EQ(StreamChunks::decodeMessageStreamEvent(message("{broken", "content_block_delta")).kind,
              Decoded<MessageStreamEvent>::Kind::Failure);
    EXPECT_EQ(StreamChunks::decodeMessageStreamEvent(message("{broken")).kind, Decoded<MessageStreamEvent>::Kind::Failure);
    EXPECT_EQ(StreamChunks::decodeResponseStreamEvent(message("{broken", "response.output_text.delta")).kind,
              Decoded<ResponseStreamEvent>::Kind::Failure);
}

TEST(StreamChunksTest, GenerateContentJoinsTheTextPartsOfTheFirstCandidate) {
    struct Case {
        const char* name;
        QByteArray data;
        QStringList texts;
    } cases[] = {
        {"two text parts around a call",
         R"({"candidates":[{"content":{"parts":[{"text":"Hel"},{"functionCall":{"name":"f","args":{}}},{"text":"lo"}]}},{"content":{"parts":[{"text":"other"}]}}]})",
         {QStringLiteral("Hel"), QStringLiteral("lo")}},
        {"no candidates", R"({"promptFeedback":{"blockReason":"SAFETY"}})", {}},
        {"empty content", R"({"candidates":[{"content":{},"finishReason":"STOP"}]})", {}},
        {"no parts", R"({"candidates":[{"content":{"role":"model"}}]})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<GenerateContentResponse> decoded = StreamChunks::decodeGenerateContentResponse(message(c.data));
        ASSERT_EQ(decoded.kind, Decoded<GenerateContentResponse>::Kind::Chunk);
        EXPECT_EQ(decoded.chunk.firstCandidateTexts, c.texts);
    }
}

} // namespace

namespace {

TEST(StreamChunksTest, ClosingEventsAreRecognisedPerInterface) {
    struct Case {
        const char* name;
        bool (*closes)(const SseMessage&);
        QByteArray data;
        QByteArray type;
        bool closing;
    };
    const auto chat = [](const SseMessage& m) { return StreamChunks::decodeChatCompletionChunk(m).closing; };
    const auto responses = [](const SseMessage& m) { return StreamChunks::decodeResponseStreamEvent(m).closing; };
    const auto messages = [](const SseMessage& m) { return StreamChunks::decodeMessageStreamEvent(m).closing; };
    const auto gemini = [](const SseMessage& m) { return StreamChunks::decodeGenerateContentResponse(m).closing; };
    const Case cases[] = {
        {"chat delta", chat, R"({"choices":[{"delta":{"content":"x"},"finish_reason":null}]})", {}, false},
        {"chat finish reason", chat, R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", {}, true},
        {"chat in-band error", chat, R"({"error":{"message":"boom"}})", {}, true},
        {"responses delta", responses, R"({"type":"response.output_text.delta","delta":"x"})", "response.output_text.delta", false},
        {"responses completed", responses, R"({"type":"response.completed"})", "response.completed", true},
        {"responses incomplete", responses, R"({"type":"response.incomplete"})", "response.incomplete", true},
        {"responses failed", responses, R"({"type":"response.failed"})", "response.failed", true},
        {"responses error", responses, R"({"type":"error","error":{"code":"x"}})", "error", true},
        {"messages delta", messages, R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}})", "content_block_delta", false},
        {"messages delta without stop", messages, R"({"type":"message_delta","delta":{"stop_reason":null}})", "message_delta", false},
        {"messages stop reason", messages, R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})", "message_delta", true},
        {"messages stop", messages, R"({"type":"message_stop"})", "message_stop", true},
        {"messages error", messages, R"({"type":"error","error":{"type":"overloaded_error"}})", "error", true},
        {"gemini part", gemini, R"({"candidates":[{"content":{"parts":[{"text":"x"}]}}]})", {}, false},
        {"gemini finish reason", gemini, R"({"candidates":[{"content":{"parts":[{"text":"x"}]},"finishReason":"STOP"}]})", {}, true},
        {"gemini blocked prompt", gemini, R"({"promptFeedback":{"blockReason":"SAFETY"}})", {}, true},
        {"gemini error", gemini, R"({"error":{"code":500,"status":"INTERNAL"}})", {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.closes(SseMessage{c.type, c.data, true}), c.closing) << c.name;
}

} // namespace
