/*
 * Checks the StreamChunks decoders, which turn one server-sent-event message into a Decoded result
 * of kind Chunk, Skip, End or Failure. There is one decoder for each of four streaming interfaces:
 * chat completions, response events, message events and generate-content responses. Each test
 * builds an SseMessage with the message helper, passes it to a decoder, then checks the kind and
 * the fields read out of the chunk. Table-driven cases run in loops under SCOPED_TRACE so a
 * failure names its case. A later group reads the ending fields through one generic adapter, and
 * the last test covers errorReplyMessage on whole reply bodies.
 */
#include "StreamChunks.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Fills SseMessage in its field order: type, data, terminated. Both trailing parameters have
// defaults, so most calls pass only the data; only the cut-off test passes false for terminated.
SseMessage message(const QByteArray& data, const QByteArray& type = {}, bool terminated = true) {
    return SseMessage{type, data, terminated};
}

// Only the first choice's delta content counts: in the first case the second choice's "no" is
// ignored and the result is "Hi". Choices that are empty, null or absent, a null content next to a
// refusal, and a role-only delta all still decode as a Chunk, only without content. Trailing
// spaces after the JSON do not make the decode fail.
TEST(StreamChunksTest, ChatCompletionChunkReadsTheFirstChoiceContentOnly) {
    struct Case {
        const char* name;
        QByteArray data;
        // nullopt stands for a chunk that carries no text at all, which is kept apart from an
        // empty string.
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
        // ASSERT returns from the whole test, so a case that is not a Chunk stops the loop before
        // its chunk fields are read.
        ASSERT_EQ(decoded.kind, Decoded<ChatCompletionChunk>::Kind::Chunk);
        EXPECT_EQ(decoded.chunk.firstChoiceContent, c.content);
    }
}

// The sentinel ends only a chat-completion stream, and only when it is the whole data. A trailing
// space, extra characters or a second line turn it into a Failure, not an End.
TEST(StreamChunksTest, DoneEndsAChatCompletionStreamOnlyWhenExact) {
    EXPECT_EQ(StreamChunks::decodeChatCompletionChunk(message("[DONE]")).kind, Decoded<ChatCompletionChunk>::Kind::End);
    for (const QByteArray& data : {QByteArray("[DONE] "), QByteArray("[DONE]x"), QByteArray("[DONE]\n[DONE]")})
        EXPECT_EQ(StreamChunks::decodeChatCompletionChunk(message(data)).kind, Decoded<ChatCompletionChunk>::Kind::Failure)
            << data.toStdString();
    // The other interfaces have no sentinel; one that arrives anyway is skipped.
    EXPECT_EQ(StreamChunks::decodeMessageStreamEvent(message("[DONE]")).kind, Decoded<MessageStreamEvent>::Kind::Skip);
    EXPECT_EQ(StreamChunks::decodeGenerateContentResponse(message("[DONE]")).kind, Decoded<GenerateContentResponse>::Kind::Skip);
}

// Malformed JSON, an unclosed array, a top-level array or string, and a string value holding a
// non-UTF-8 byte all give a Failure. Its ClientError has kind Decoding, and its description is a
// fixed prefix followed by the parser's details.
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
    // The generate-content decoder fails on malformed JSON as well; only the kind is checked here.
    EXPECT_EQ(StreamChunks::decodeGenerateContentResponse(message("{oops")).kind, Decoded<GenerateContentResponse>::Kind::Failure);
}

// terminated=false marks the last event of a stream that was cut off. A partial chat chunk is then
// skipped rather than failed. An unterminated message_stop whose JSON is whole still decodes as a
// Chunk.
TEST(StreamChunksTest, CutOffLastEventIsDroppedButAWholeOneIsKept) {
    EXPECT_EQ(StreamChunks::decodeChatCompletionChunk(message("{\"choices\":[{\"del", {}, false)).kind,
              Decoded<ChatCompletionChunk>::Kind::Skip);
    const Decoded<MessageStreamEvent> stop = StreamChunks::decodeMessageStreamEvent(message(R"({"type":"message_stop"})", "message_stop", false));
    ASSERT_EQ(stop.kind, Decoded<MessageStreamEvent>::Kind::Chunk);
    EXPECT_EQ(stop.chunk.type, QStringLiteral("message_stop"));
}

// A response event fills delta only for response.output_text.delta. The output_text.done case
// shows that a delta field in any other event type is not taken as text.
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
        // Every case is sent under the event name error and must still be a Chunk with an empty
        // delta.
        EXPECT_TRUE(other.chunk.delta.isEmpty());
    }
}

// Only a content_block_delta whose inner delta has type text_delta yields text, and spacing in the
// JSON does not matter. Thinking, input-JSON, signature and citation deltas, an error and a ping
// all decode as Chunks with empty text. This holds even for the thinking delta that also has a
// text field.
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

// When the event carries an SSE name, a payload that fails to parse still gives a Chunk, and its
// type is taken from that name.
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

// Only the first candidate is read, and only its parts that have a text field, kept as separate
// entries in order. The function call between "Hel" and "lo" is dropped, and the second
// candidate's "other" is ignored. No candidates, empty content or missing parts give an empty
// list, still as a Chunk.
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

// Gathers a decoder result's three ending fields into one value. The defaults (not closing, no
// error, empty reason) let a case write {} for an ordinary event and {true} for a plain close.
struct Ending {
    Ending(bool closing = false, std::optional<QString> error = {}, QString noTextReason = {})
        : closing(closing), error(std::move(error)), noTextReason(std::move(noTextReason)) {}
    bool closing;
    std::optional<QString> error;
    QString noTextReason;
};

// The decoder itself is the template argument, so each instantiation is a plain function with one
// signature. That lets Case::decode hold decoders whose Decoded types differ.
template <auto decode> Ending endingOf(const SseMessage& message) {
    const auto decoded = decode(message);
    return Ending{decoded.closing, decoded.providerError, decoded.noTextReason};
}

// What each event says about the end of the answer: the provider's closing sign, its error message,
// and why an answer may hold no text.
TEST(StreamChunksTest, EndingEventsAreRecognisedPerInterface) {
    struct Case {
        const char* name;
        Ending (*decode)(const SseMessage&);
        QByteArray data;
        QByteArray type;
        Ending expected;
    };
    // Pointers to the four instantiations are compile-time constants, used as the decode column of
    // the table below.
    constexpr auto chatEnding = &endingOf<&StreamChunks::decodeChatCompletionChunk>;
    constexpr auto responsesEnding = &endingOf<&StreamChunks::decodeResponseStreamEvent>;
    constexpr auto messagesEnding = &endingOf<&StreamChunks::decodeMessageStreamEvent>;
    constexpr auto geminiEnding = &endingOf<&StreamChunks::decodeGenerateContentResponse>;
    const QString boom = QStringLiteral("boom");
    // Chat and generate-content errors leave closing false, while response and message errors set
    // it. An error without a message falls back to its code: the code-only response error gives
    // "too_many_requests", and the generate-content error gives its numeric code 500 as the text
    // "500". With neither, or with broken JSON, a fixed text is used. A refusal, a safety stop or
    // a blocked prompt fills noTextReason, not error.
    const Case cases[] = {
        {"chat delta", chatEnding, R"({"choices":[{"delta":{"content":"x"},"finish_reason":null}]})", {}, {}},
        {"chat finish reason", chatEnding, R"({"choices":[{"delta":{},"finish_reason":"stop"}]})", {}, {true}},
        {"chat in-band error", chatEnding, R"({"error":{"message":"boom","type":"server_error"}})", {}, {false, boom}},
        {"chat error null", chatEnding, R"({"choices":[],"error":null})", {}, {}},
        {"chat refusal piece", chatEnding, R"({"choices":[{"delta":{"refusal":"I can't"}}]})", {}, {false, {}, QStringLiteral("I can't")}},
        {"responses delta", responsesEnding, R"({"type":"response.output_text.delta","delta":"x"})", "response.output_text.delta", {}},
        {"responses completed", responsesEnding, R"({"type":"response.completed"})", "response.completed", {true}},
        {"responses incomplete", responsesEnding, R"({"type":"response.incomplete"})", "response.incomplete", {true}},
        {"responses failed", responsesEnding, R"({"type":"response.failed","response":{"status":"failed","error":{"code":"server_error","message":"boom"}}})",
         "response.failed", {true, boom}},
        {"responses failed without error", responsesEnding, R"({"type":"response.failed"})", "response.failed",
         {true, QStringLiteral("The response failed.")}},
        {"responses error, nested", responsesEnding, R"({"type":"error","error":{"code":"x","message":"boom"}})", "error", {true, boom}},
        {"responses error, flat", responsesEnding, R"({"type":"error","code":"x","message":"boom","param":null})", "error", {true, boom}},
        {"responses error, code only", responsesEnding, R"({"type":"error","error":{"code":"too_many_requests"}})", "error",
         {true, QStringLiteral("too_many_requests")}},
        {"responses error, broken JSON", responsesEnding, R"({"type":"error", oops)", "error",
         {true, QStringLiteral("The provider reported an error without a message.")}},
        {"messages delta", messagesEnding, R"({"type":"content_block_delta","delta":{"type":"text_delta","text":"x"}})", "content_block_delta", {}},
        {"messages delta without stop", messagesEnding, R"({"type":"message_delta","delta":{"stop_reason":null}})", "message_delta", {}},
        {"messages stop reason", messagesEnding, R"({"type":"message_delta","delta":{"stop_reason":"end_turn"}})", "message_delta", {true}},
        {"messages stop", messagesEnding, R"({"type":"message_stop"})", "message_stop", {true}},
        {"messages error", messagesEnding, R"({"type":"error","error":{"type":"overloaded_error","message":"boom"}})", "error", {true, boom}},
        {"messages error without message", messagesEnding, R"({"type":"error","error":{"type":"overloaded_error"}})", "error",
         {true, QStringLiteral("overloaded_error")}},
        {"gemini part", geminiEnding, R"({"candidates":[{"content":{"parts":[{"text":"x"}]}}]})", {}, {}},
        {"gemini finish reason", geminiEnding, R"({"candidates":[{"content":{"parts":[{"text":"x"}]},"finishReason":"STOP"}]})", {}, {true}},
        {"gemini stopped for safety", geminiEnding, R"({"candidates":[{"finishReason":"SAFETY"}]})", {},
         {true, {}, QStringLiteral("The answer was stopped: SAFETY.")}},
        {"gemini blocked prompt", geminiEnding, R"({"promptFeedback":{"blockReason":"SAFETY"}})", {},
         {true, {}, QStringLiteral("The prompt was blocked: SAFETY.")}},
        {"gemini error", geminiEnding, R"({"error":{"code":500,"message":"boom","status":"INTERNAL"}})", {}, {false, boom}},
        {"gemini error without message", geminiEnding, R"({"error":{"code":500,"status":"INTERNAL"}})", {}, {false, QStringLiteral("500")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each message is sent as terminated, under the case's event type, which is empty for chat
        // and generate-content cases.
        const Ending got = c.decode(SseMessage{c.type, c.data, true});
        EXPECT_EQ(got.closing, c.expected.closing);
        EXPECT_EQ(got.error, c.expected.error);
        EXPECT_EQ(got.noTextReason, c.expected.noTextReason);
    }
}

// errorReplyMessage reads a whole reply body rather than one event. An object with error.message,
// or an array wrapping such an object, gives that message, whatever its line breaks and
// indentation. A body without an error, an HTML page or an empty body gives nullopt.
TEST(StreamChunksTest, WholeReplyThatIsAJsonErrorGivesTheProvidersMessage) {
    struct Case {
        QByteArray body;
        std::optional<QString> message;
    } cases[] = {
        {R"([{"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}}])", QStringLiteral("API key not valid.")},
        {"[{\n  \"error\": {\n    \"code\": 503,\n    \"message\": \"overloaded\"\n  }\n}\n]\n", QStringLiteral("overloaded")},
        {R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})", QStringLiteral("Incorrect API key provided")},
        {R"({"choices":[]})", std::nullopt},
        {"<html><body>Bad gateway</body></html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamChunks::errorReplyMessage(c.body), c.message) << c.body.toStdString();
}

} // namespace
