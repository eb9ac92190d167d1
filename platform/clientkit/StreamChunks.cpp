#include "StreamChunks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace StreamChunks {
namespace {

constexpr QByteArrayView doneSentinel("[DONE]");

enum class Parse { Object, Incomplete, Undecodable };

// An event the stream ended without its blank line is taken only when its JSON is whole; anything
// else there is a cut-off tail, not a fault of the provider.
Parse parseObject(const SseMessage& message, QJsonObject& object, QString& why) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message.data, &error);
    if (error.error != QJsonParseError::NoError) {
        if (!message.terminated)
            return Parse::Incomplete;
        why = QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
        return Parse::Undecodable;
    }
    if (!document.isObject()) {
        if (!message.terminated)
            return Parse::Incomplete;
        why = QStringLiteral("the chunk is not a JSON object");
        return Parse::Undecodable;
    }
    object = document.object();
    return Parse::Object;
}

template <typename Chunk> Decoded<Chunk> failure(const QString& what, const QString& why) {
    Decoded<Chunk> decoded;
    decoded.kind = Decoded<Chunk>::Kind::Failure;
    decoded.error = ClientError::decoding(QStringLiteral("The %1 could not be decoded: %2.").arg(what, why));
    return decoded;
}

template <typename Chunk> Decoded<Chunk> chunk(Chunk value, bool closing = false) {
    Decoded<Chunk> decoded;
    decoded.kind = Decoded<Chunk>::Kind::Chunk;
    decoded.chunk = std::move(value);
    decoded.closing = closing;
    return decoded;
}

template <typename Chunk> Decoded<Chunk> skip() {
    return Decoded<Chunk>{};
}

// Parses an event whose payload must be a JSON object; gives the outcome to return at once when it is
// not one (a cut-off tail is skipped, anything else fails the stream).
template <typename Chunk>
std::optional<Decoded<Chunk>> parseOrOutcome(const SseMessage& message, QJsonObject& object, const QString& what) {
    QString why;
    switch (parseObject(message, object, why)) {
    case Parse::Incomplete:
        return skip<Chunk>();
    case Parse::Undecodable:
        return failure<Chunk>(what, why);
    case Parse::Object:
        break;
    }
    return std::nullopt;
}

std::optional<QString> stringAt(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QJsonObject firstObjectOf(const QJsonObject& object, QLatin1StringView key) {
    return object.value(key).toArray().at(0).toObject();
}

// Named events (responses, messages) carry their kind in the "event" field too. An event of a kind
// that callers never read is passed on by that name when its JSON is broken: such a payload holds no
// text, and stopping there would drop the text that follows it.
bool isOneOf(const QString& type, std::initializer_list<QLatin1StringView> kinds) {
    for (QLatin1StringView kind : kinds) {
        if (type == kind)
            return true;
    }
    return false;
}

template <typename Chunk>
Decoded<Chunk> decodeNamedEvent(const SseMessage& message, QLatin1StringView textKind, const QString& what,
                                Chunk (*read)(const QJsonObject&, const QString& type),
                                bool (*closes)(const QJsonObject&, const QString& type)) {
    if (message.data == doneSentinel)
        return skip<Chunk>();
    QJsonObject object;
    QString why;
    switch (parseObject(message, object, why)) {
    case Parse::Incomplete:
        return skip<Chunk>();
    case Parse::Undecodable:
        if (!message.type.isEmpty() && message.type != QByteArrayView(textKind.data(), textKind.size())) {
            const QString type = QString::fromUtf8(message.type);
            return chunk(read(QJsonObject(), type), closes(QJsonObject(), type));
        }
        return failure<Chunk>(what, why);
    case Parse::Object:
        break;
    }
    QString type = stringAt(object, QLatin1StringView("type")).value_or(QString());
    if (type.isEmpty())
        type = QString::fromUtf8(message.type);
    return chunk(read(object, type), closes(object, type));
}

bool responseEventCloses(const QJsonObject&, const QString& type) {
    return isOneOf(type, {QLatin1StringView("response.completed"), QLatin1StringView("response.incomplete"),
                          QLatin1StringView("response.failed"), QLatin1StringView("error")});
}

bool messageEventCloses(const QJsonObject& object, const QString& type) {
    if (type == QLatin1StringView("message_delta"))
        return object.value(QLatin1StringView("delta")).toObject().value(QLatin1StringView("stop_reason")).isString();
    return isOneOf(type, {QLatin1StringView("message_stop"), QLatin1StringView("error")});
}

ResponseStreamEvent readResponseEvent(const QJsonObject& object, const QString& type) {
    ResponseStreamEvent event{type, QString()};
    if (type == QLatin1StringView("response.output_text.delta"))
        event.delta = stringAt(object, QLatin1StringView("delta")).value_or(QString());
    return event;
}

MessageStreamEvent readMessageEvent(const QJsonObject& object, const QString& type) {
    MessageStreamEvent event{type, QString(), QString()};
    if (type == QLatin1StringView("content_block_delta")) {
        const QJsonObject delta = object.value(QLatin1StringView("delta")).toObject();
        event.deltaType = stringAt(delta, QLatin1StringView("type")).value_or(QString());
        if (event.deltaType == QLatin1StringView("text_delta"))
            event.text = stringAt(delta, QLatin1StringView("text")).value_or(QString());
    }
    return event;
}

} // namespace

Decoded<ChatCompletionChunk> decodeChatCompletionChunk(const SseMessage& message) {
    if (message.data == doneSentinel) {
        Decoded<ChatCompletionChunk> done;
        done.kind = Decoded<ChatCompletionChunk>::Kind::End;
        return done;
    }
    QJsonObject object;
    if (auto outcome = parseOrOutcome<ChatCompletionChunk>(message, object, QStringLiteral("chat-completion chunk")))
        return *outcome;
    // Some compatible servers send "choices": null or leave it out: both read as no choices.
    const QJsonObject choice = firstObjectOf(object, QLatin1StringView("choices"));
    const QJsonObject delta = choice.value(QLatin1StringView("delta")).toObject();
    const bool closing = choice.value(QLatin1StringView("finish_reason")).isString() || object.contains(QLatin1StringView("error"));
    return chunk(ChatCompletionChunk{stringAt(delta, QLatin1StringView("content"))}, closing);
}

Decoded<ResponseStreamEvent> decodeResponseStreamEvent(const SseMessage& message) {
    return decodeNamedEvent<ResponseStreamEvent>(message, QLatin1StringView("response.output_text.delta"),
                                                 QStringLiteral("response event"), &readResponseEvent,
                                                 &responseEventCloses);
}

Decoded<MessageStreamEvent> decodeMessageStreamEvent(const SseMessage& message) {
    return decodeNamedEvent<MessageStreamEvent>(message, QLatin1StringView("content_block_delta"),
                                                QStringLiteral("message event"), &readMessageEvent,
                                                &messageEventCloses);
}

Decoded<GenerateContentResponse> decodeGenerateContentResponse(const SseMessage& message) {
    if (message.data == doneSentinel)
        return skip<GenerateContentResponse>();
    QJsonObject object;
    if (auto outcome = parseOrOutcome<GenerateContentResponse>(message, object, QStringLiteral("generate-content response")))
        return *outcome;
    GenerateContentResponse response;
    const QJsonArray candidates = object.value(QLatin1StringView("candidates")).toArray();
    bool closing = object.contains(QLatin1StringView("error")) ||
                   object.value(QLatin1StringView("promptFeedback")).toObject().contains(QLatin1StringView("blockReason"));
    for (const QJsonValue& candidate : candidates)
        closing = closing || candidate.toObject().value(QLatin1StringView("finishReason")).isString();
    const QJsonObject content = candidates.at(0).toObject().value(QLatin1StringView("content")).toObject();
    const QJsonArray parts = content.value(QLatin1StringView("parts")).toArray();
    for (const QJsonValue& part : parts) {
        if (const std::optional<QString> text = stringAt(part.toObject(), QLatin1StringView("text")))
            response.firstCandidateTexts.append(*text);
    }
    return chunk(std::move(response), closing);
}

} // namespace StreamChunks
