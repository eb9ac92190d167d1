/*
 * Decodes one server-sent event in any of four streaming formats into a Decoded value: a chunk
 * with its closing, text and error flags, a skip, an end, or a failure. All four decoders rest on
 * parseObject, which tells a whole JSON object apart from a cut-off tail, which is skipped, and
 * from a broken event that was terminated, which fails. The chat and generate-content decoders
 * reach it through parseOrOutcome. The two named-event formats reach it through decodeNamedEvent,
 * which takes per-format functions to read the chunk, detect closing and find an in-stream error.
 * errorMessageOf extracts the provider's message, and errorReplyMessage applies it to a whole
 * reply that is not a stream.
 */
#include "StreamChunks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace StreamChunks {
namespace {

// Only the chat decoder treats this payload as the end; the other three decoders skip it.
constexpr QByteArrayView doneSentinel("[DONE]");

enum class Parse { Object, Incomplete, Undecodable };

// An event the stream ended without its blank line is taken only when its JSON is whole; anything
// else there is a cut-off tail, not a fault of the provider.
Parse parseObject(const SseMessage& message, QJsonObject& object, QString& why) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(message.data, &error);
    if (error.error != QJsonParseError::NoError) {
        // Data of {"a": at the end of the body gives Incomplete, while the same data followed by
        // its blank line gives Undecodable with Qt's error text and offset.
        if (!message.terminated)
            return Parse::Incomplete;
        why = QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
        return Parse::Undecodable;
    }
    // A terminated [1,2] or "x" is valid JSON but not an object, so it is Undecodable.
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
    // For example: "The chat-completion chunk could not be decoded: the chunk is not a JSON
    // object."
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
    // A default Decoded has Kind::Skip, so an empty value is a skip.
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
    // No outcome means the caller goes on with object filled in.
    return std::nullopt;
}

std::optional<QString> stringAt(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    // A key that is present but not a string, such as a number or null, counts as absent.
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

QJsonObject firstObjectOf(const QJsonObject& object, QLatin1StringView key) {
    // A missing key, null, a non-array or an empty array all give an empty object, because Qt's
    // conversions fall back to empty values.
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
                                bool (*closes)(const QJsonObject&, const QString& type),
                                std::optional<QString> (*failureOf)(const QJsonObject&, const QString& type)) {
    // The same payload is skipped here, unlike in the chat decoder.
    if (message.data == doneSentinel)
        return skip<Chunk>();
    QJsonObject object;
    QString why;
    switch (parseObject(message, object, why)) {
    case Parse::Incomplete:
        return skip<Chunk>();
    case Parse::Undecodable:
        // Broken JSON is tolerated only in a named event whose name differs from the text kind;
        // decoding then goes on with an empty object. An unnamed event, or one named as the text
        // kind, fails.
        if (!message.type.isEmpty() && message.type != QByteArrayView(textKind.data(), textKind.size()))
            object = QJsonObject();
        else
            return failure<Chunk>(what, why);
        break;
    case Parse::Object:
        break;
    }
    // The JSON "type" wins, and the event name fills in when it is missing: "event: ping" with
    // data {} gives type "ping".
    QString type = stringAt(object, QLatin1StringView("type")).value_or(QString());
    if (type.isEmpty())
        type = QString::fromUtf8(message.type);
    // A chunk is built for every kind of event; callers tell kinds apart by its type.
    Decoded<Chunk> decoded = chunk(read(object, type), closes(object, type));
    decoded.providerError = failureOf(object, type);
    return decoded;
}

bool responseEventCloses(const QJsonObject&, const QString& type) {
    return isOneOf(type, {QLatin1StringView("response.completed"), QLatin1StringView("response.incomplete"),
                          QLatin1StringView("response.failed"), QLatin1StringView("error")});
}

bool messageEventCloses(const QJsonObject& object, const QString& type) {
    // message_delta closes only when its delta carries a string stop_reason; null or a missing one
    // does not.
    if (type == QLatin1StringView("message_delta"))
        return object.value(QLatin1StringView("delta")).toObject().value(QLatin1StringView("stop_reason")).isString();
    return isOneOf(type, {QLatin1StringView("message_stop"), QLatin1StringView("error")});
}

bool hasError(const QJsonObject& object) {
    const QJsonValue error = object.value(QLatin1StringView("error"));
    // "error": null does not count as an error, but "error": {} or "error": false does.
    return !error.isUndefined() && !error.isNull();
}

// The provider's own words for an error: {"error":{"message":...}} as most send it, or the flat
// {"type":"error","message":...}; its code or status when it gives no message.
QString errorMessageOf(const QJsonObject& object) {
    const QJsonValue nested = object.value(QLatin1StringView("error"));
    if (nested.isString() && !nested.toString().trimmed().isEmpty())
        return nested.toString().trimmed();
    // When "error" is not an object, the top level is searched instead, which covers the flat
    // form.
    const QJsonObject error = nested.isObject() ? nested.toObject() : object;
    for (const char* key : {"message", "code", "status"}) {
        // Going through QVariant lets numbers serve as messages: "code": 429 gives "429".
        const QString value = error.value(QLatin1StringView(key)).toVariant().toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    // Only the nested object's "type" is used; in the flat form the top-level type is just
    // "error".
    if (nested.isObject()) {
        if (const std::optional<QString> kind = stringAt(error, QLatin1StringView("type")))
            return *kind;
    }
    return QStringLiteral("The provider reported an error without a message.");
}

std::optional<QString> responseEventFailure(const QJsonObject& object, const QString& type) {
    if (type == QLatin1StringView("error"))
        return errorMessageOf(object);
    if (type == QLatin1StringView("response.failed")) {
        const QJsonObject response = object.value(QLatin1StringView("response")).toObject();
        // A failed response with no error inside it still fails, with a fixed message.
        return hasError(response) ? errorMessageOf(response) : QStringLiteral("The response failed.");
    }
    return std::nullopt;
}

std::optional<QString> messageEventFailure(const QJsonObject& object, const QString& type) {
    if (type == QLatin1StringView("error"))
        return errorMessageOf(object);
    return std::nullopt;
}

ResponseStreamEvent readResponseEvent(const QJsonObject& object, const QString& type) {
    ResponseStreamEvent event{type, QString()};
    // Other types leave delta empty, so carriesText stays false for them.
    if (type == QLatin1StringView("response.output_text.delta"))
        event.delta = stringAt(object, QLatin1StringView("delta")).value_or(QString());
    return event;
}

MessageStreamEvent readMessageEvent(const QJsonObject& object, const QString& type) {
    MessageStreamEvent event{type, QString(), QString()};
    if (type == QLatin1StringView("content_block_delta")) {
        const QJsonObject delta = object.value(QLatin1StringView("delta")).toObject();
        event.deltaType = stringAt(delta, QLatin1StringView("type")).value_or(QString());
        // Deltas of other types, such as thinking deltas, leave text empty.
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
    // Any string finish_reason closes the answer, not only a normal stop.
    const bool closing = choice.value(QLatin1StringView("finish_reason")).isString();
    const QString refusal = stringAt(delta, QLatin1StringView("refusal")).value_or(QString());
    Decoded<ChatCompletionChunk> decoded =
        chunk(ChatCompletionChunk{stringAt(delta, QLatin1StringView("content")), refusal}, closing);
    // Content that is missing or empty, such as a chunk that only names the role, carries no text.
    decoded.carriesText = !decoded.chunk.firstChoiceContent.value_or(QString()).isEmpty();
    // Each chunk passes its refusal piece on; StreamOutcome joins the pieces.
    decoded.noTextReason = refusal;
    // An "error" field can appear in an otherwise normal chunk.
    if (hasError(object))
        decoded.providerError = errorMessageOf(object);
    return decoded;
}

Decoded<ResponseStreamEvent> decodeResponseStreamEvent(const SseMessage& message) {
    Decoded<ResponseStreamEvent> decoded = decodeNamedEvent<ResponseStreamEvent>(
        message, QLatin1StringView("response.output_text.delta"), QStringLiteral("response event"), &readResponseEvent,
        &responseEventCloses, &responseEventFailure);
    decoded.carriesText = !decoded.chunk.delta.isEmpty();
    return decoded;
}

Decoded<MessageStreamEvent> decodeMessageStreamEvent(const SseMessage& message) {
    Decoded<MessageStreamEvent> decoded = decodeNamedEvent<MessageStreamEvent>(
        message, QLatin1StringView("content_block_delta"), QStringLiteral("message event"), &readMessageEvent,
        &messageEventCloses, &messageEventFailure);
    decoded.carriesText = !decoded.chunk.text.isEmpty();
    return decoded;
}

Decoded<GenerateContentResponse> decodeGenerateContentResponse(const SseMessage& message) {
    if (message.data == doneSentinel)
        return skip<GenerateContentResponse>();
    QJsonObject object;
    if (auto outcome = parseOrOutcome<GenerateContentResponse>(message, object, QStringLiteral("generate-content response")))
        return *outcome;
    GenerateContentResponse response;
    const QJsonArray candidates = object.value(QLatin1StringView("candidates")).toArray();
    const std::optional<QString> blockReason =
        stringAt(object.value(QLatin1StringView("promptFeedback")).toObject(), QLatin1StringView("blockReason"));
    // A blocked prompt, or a finish reason on any candidate, closes the answer, not only one on
    // the first candidate.
    bool closing = blockReason.has_value();
    for (const QJsonValue& candidate : candidates)
        closing = closing || candidate.toObject().value(QLatin1StringView("finishReason")).isString();
    // Text is taken only from the first candidate.
    const QJsonObject first = candidates.at(0).toObject();
    const QJsonArray parts = first.value(QLatin1StringView("content")).toObject().value(QLatin1StringView("parts")).toArray();
    for (const QJsonValue& part : parts) {
        if (const std::optional<QString> text = stringAt(part.toObject(), QLatin1StringView("text")))
            response.firstCandidateTexts.append(*text);
    }
    Decoded<GenerateContentResponse> decoded = chunk(std::move(response), closing);
    // The join means a chunk whose text parts are all empty carries no text.
    decoded.carriesText = !decoded.chunk.firstCandidateTexts.join(QString()).isEmpty();
    if (blockReason)
        decoded.noTextReason = QStringLiteral("The prompt was blocked: %1.").arg(*blockReason);
    const std::optional<QString> finishReason = stringAt(first, QLatin1StringView("finishReason"));
    // A finish reason other than STOP replaces any block message: "SAFETY" gives "The answer was
    // stopped: SAFETY."
    if (finishReason && *finishReason != QLatin1StringView("STOP"))
        decoded.noTextReason = QStringLiteral("The answer was stopped: %1.").arg(*finishReason);
    if (hasError(object))
        decoded.providerError = errorMessageOf(object);
    return decoded;
}

std::optional<QString> errorReplyMessage(QByteArrayView body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    // A body that is not valid JSON, for example one cut short at the keep cap, yields no message.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // Gemini sends a list of one error object where a stream was expected.
    const QJsonObject object = document.isArray() ? document.array().at(0).toObject() : document.object();
    // An empty array gives an empty object, which has no error and so yields none.
    if (!hasError(object))
        return std::nullopt;
    return errorMessageOf(object);
}

} // namespace StreamChunks
