#pragma once

#include "ClientError.h"
#include "SseStream.h"

#include <QString>
#include <QStringList>
#include <optional>

// The decoded chunks of the four streaming operations. Only the fields that callers read are decoded;
// a chunk that is not JSON at all fails the stream with a description.

// OpenAI-style chat completions (also xAI).
struct ChatCompletionChunk {
    // "content" of the "delta" of the first of "choices"; none for a chunk without choices or content.
    std::optional<QString> firstChoiceContent;
    // "refusal" of that delta: the model declined, and says why in these pieces instead of content.
    QString refusal;
};

// OpenAI responses interface.
struct ResponseStreamEvent {
    QString type;  // "response.output_text.delta", "response.completed", "error"...
    QString delta; // the text of an output-text delta
};

// Anthropic messages.
struct MessageStreamEvent {
    QString type;      // "content_block_delta", "message_start", "ping", "error"...
    QString deltaType; // "text_delta", "thinking_delta"... for content-block deltas
    QString text;      // the text of a text delta
};

// Gemini streaming generate-content.
struct GenerateContentResponse {
    // The texts of the text parts of the content of the first candidate, in part order.
    QStringList firstCandidateTexts;
};

// What one event of the stream decodes to. `closing` marks the provider's own sign that the answer is
// complete (a finish reason, a stop or completed event, a blocked prompt); a body that ends before one
// was cut off on the way, which the transport cannot always tell from a proper end. `providerError` is
// the message of an error event inside the stream; `noTextReason` says why an answer may hold no text
// (a refusal's piece, a blocked prompt); `carriesText` tells that the chunk holds answer text.
template <typename T> struct Decoded {
    enum class Kind { Chunk, Skip, End, Failure };
    Kind kind = Kind::Skip;
    T chunk{};
    std::optional<ClientError> error;
    bool closing = false;
    bool carriesText = false;
    std::optional<QString> providerError;
    QString noTextReason;
};

namespace StreamChunks {
Decoded<ChatCompletionChunk> decodeChatCompletionChunk(const SseMessage& message);
Decoded<ResponseStreamEvent> decodeResponseStreamEvent(const SseMessage& message);
Decoded<MessageStreamEvent> decodeMessageStreamEvent(const SseMessage& message);
Decoded<GenerateContentResponse> decodeGenerateContentResponse(const SseMessage& message);
// The provider's message when a whole reply is a JSON error document (or a list of them); none otherwise.
std::optional<QString> errorReplyMessage(QByteArrayView body);
} // namespace StreamChunks
