/*
 * Builds and sends the streaming POSTs of the three provider services. The common send() checks
 * the endpoint's address and key, composes the URL, attaches authentication and content headers,
 * serializes the body compactly and hands the request to the transport, wrapping the exchange in
 * an SseStream. Each service method takes its body's JSON, adds the stream switch, chooses the
 * provider path and authentication header, and passes a chunk decoder through stream(). A failed
 * check sends nothing: it returns a stream that already holds a precondition error.
 */
#include "Services.h"

#include "ClientKit.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcClientKit, "penmoria.clientkit")

namespace {

// Any name other than localhost is parsed as an IP literal; a host that is no literal gives a null
// address and so counts as not loopback, whatever it would resolve to.
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Addresses are configuration and are never written into a message or a log line.
std::optional<QString> addressProblem(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("The service address of this route is not a valid URL.");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1StringView("https"))
        return std::nullopt;
    if (scheme == QLatin1StringView("http") && isLoopback(url))
        return std::nullopt;
    return QStringLiteral("The service address of this route must start with https:// "
                          "(plain http:// is allowed only for 127.0.0.1 and localhost).");
}

// A key goes into a header line as it is: a control character in it would change the request itself.
bool sendableKey(const QString& key) {
    // Only printable ASCII from 0x21 to 0x7E passes, so a space is refused too; an empty key
    // passes because the loop never runs.
    for (const QChar c : key) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

bool debugLogging() {
    return ClientKit::configuration().logLevel == ClientKit::LogLevel::Debug;
}

} // namespace

// A null transport means the process-wide NetworkTransport; a given transport is not owned and
// must outlive the service.
ServiceBase::ServiceBase(ServiceEndpoint endpoint, HttpTransport* transport)
    : m_endpoint(std::move(endpoint)), m_transport(transport ? transport : &NetworkTransport::shared()) {}

std::unique_ptr<SseStream> ServiceBase::send(const QString& path, const QString& query, const QJsonObject& body,
                                             std::chrono::milliseconds timeout, const HttpHeaders& additionalHeaders,
                                             const HttpHeaders& providerAuth,
                                             std::function<std::any(const SseMessage&)> decodeEvent) const {
    // Both checks run before anything is built, and neither message contains the address or the
    // key.
    if (const std::optional<QString> problem = addressProblem(m_endpoint.baseUrl))
        return std::make_unique<SseStream>(ClientError::precondition(*problem));
    if (!sendableKey(m_endpoint.key))
        return std::make_unique<SseStream>(ClientError::precondition(
            QStringLiteral("The key of this route holds characters that cannot be sent in a header.")));

    QUrl url = m_endpoint.baseUrl;
    // Trailing slashes of the base path are trimmed before the provider path is appended: a base
    // path of /api/ with /v1/messages gives /api/v1/messages, not /api//v1/messages.
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    // A null string removes the base URL's query, whereas an empty one would leave an empty query
    // part; any fragment is dropped as well.
    url.setQuery(query.isEmpty() ? QString() : query);
    url.setFragment(QString());

    HttpRequest request;
    request.url = url;
    request.timeout = timeout;
    request.eventStream = true;
    request.decodeEvent = std::move(decodeEvent);
    switch (m_endpoint.auth) {
    // The client ID falls back to the kit's anonymous ID and then to an empty string; the
    // anonymous-id header is added only when such an ID exists.
    case ServiceEndpoint::Auth::PartialKey: {
        const std::optional<QString> anonymous = ClientKit::anonymousID();
        const QString clientID = m_endpoint.clientID.value_or(anonymous.value_or(QString()));
        request.headers.emplace_back("veilgate-partial-key", m_endpoint.key.toUtf8());
        request.headers.emplace_back("veilgate-client-id", clientID.toUtf8());
        request.headers.emplace_back("veilgate-metadata", ClientKit::metadata());
        if (anonymous)
            request.headers.emplace_back("veilgate-anonymous-id", anonymous->toUtf8());
        break;
    }
    // providerAuth is used only here; for PartialKey and None it is ignored.
    case ServiceEndpoint::Auth::ProviderKey:
        request.headers.append(providerAuth);
        break;
    case ServiceEndpoint::Auth::None:
        break;
    }
    // The authentication headers come first, then content type and accept, then the caller's extra
    // headers, and the transport sends them in that order.
    request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("Accept", "text/event-stream");
    request.headers.append(additionalHeaders);
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);

    // Only the path is logged, never the base address or the headers; the body is printed only
    // when the separate printRequestBodies switch is on.
    if (debugLogging())
        qCDebug(lcClientKit).noquote() << "POST" << path;
    if (ClientKit::configuration().printRequestBodies)
        qCDebug(lcClientKit).noquote() << "Request body:" << QString::fromUtf8(request.body);
    return std::make_unique<SseStream>(m_transport->post(request), timeout);
}

ChunkStream<ChatCompletionChunk> OpenAIService::streamingChatCompletionRequest(const ChatCompletionRequestBody& body,
                                                                               std::chrono::milliseconds timeout,
                                                                               const HttpHeaders& additionalHeaders) const {
    QJsonObject json = body.toJson();
    // Both switches are set after toJson(), so no caller's body can leave them out.
    json.insert(QStringLiteral("stream"), true);
    json.insert(QStringLiteral("stream_options"), QJsonObject{{QStringLiteral("include_usage"), true}});
    const HttpHeaders auth{{"Authorization", "Bearer " + endpoint().key.toUtf8()}};
    return stream<ChatCompletionChunk>(QStringLiteral("/v1/chat/completions"), QString(), json, timeout, additionalHeaders,
                                       auth, &StreamChunks::decodeChatCompletionChunk);
}

ChunkStream<ResponseStreamEvent> OpenAIService::streamingResponseRequest(const ResponseRequestBody& body,
                                                                         std::chrono::milliseconds timeout,
                                                                         const HttpHeaders& additionalHeaders) const {
    QJsonObject json = body.toJson();
    json.insert(QStringLiteral("stream"), true);
    const HttpHeaders auth{{"Authorization", "Bearer " + endpoint().key.toUtf8()}};
    return stream<ResponseStreamEvent>(QStringLiteral("/v1/responses"), QString(), json, timeout, additionalHeaders, auth,
                                       &StreamChunks::decodeResponseStreamEvent);
}

ChunkStream<MessageStreamEvent> AnthropicService::streamingMessageRequest(const MessageRequestBody& body,
                                                                          std::chrono::milliseconds timeout,
                                                                          const HttpHeaders& additionalHeaders) const {
    QJsonObject json = body.toJson();
    json.insert(QStringLiteral("stream"), true);
    const HttpHeaders auth{{"x-api-key", endpoint().key.toUtf8()}};
    // The version header goes ahead of the caller's extra headers.
    HttpHeaders headers{{"anthropic-version", "2023-06-01"}};
    headers.append(additionalHeaders);
    return stream<MessageStreamEvent>(QStringLiteral("/v1/messages"), QString(), json, timeout, headers, auth,
                                      &StreamChunks::decodeMessageStreamEvent);
}

ChunkStream<GenerateContentResponse> GeminiService::generateStreamingContentRequest(const GenerateContentRequestBody& body,
                                                                                    const QString& model,
                                                                                    std::chrono::milliseconds timeout) const {
    const HttpHeaders auth{{"x-goog-api-key", endpoint().key.toUtf8()}};
    // The model is placed into the path as the caller gives it; alt=sse asks for server-sent
    // events, and this service takes no extra headers.
    const QString path = QStringLiteral("/v1beta/models/") + model + QStringLiteral(":streamGenerateContent");
    return stream<GenerateContentResponse>(path, QStringLiteral("alt=sse"), body.toJson(), timeout, {}, auth,
                                           &StreamChunks::decodeGenerateContentResponse);
}
