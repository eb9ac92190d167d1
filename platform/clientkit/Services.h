#pragma once

#include "ChunkStream.h"
#include "HttpTransport.h"
#include "RequestBodies.h"

#include <QUrl>
#include <chrono>
#include <optional>

// Where a service sends its requests and how it proves who it is.
struct ServiceEndpoint {
    enum class Auth {
        PartialKey,  // the key-protecting proxy: its own headers with the partial key
        ProviderKey, // the provider itself: its standard authentication header
        None,        // an open server (a local one); no key sent
    };
    QUrl baseUrl; // requests go to baseUrl + the provider path; https, or http on loopback only
    Auth auth = Auth::PartialKey;
    QString key;
    std::optional<QString> clientID; // none: the kit's stable identifier stands in
};

// Shared by the three services: request building, headers, address checks.
class ServiceBase {
public:
    explicit ServiceBase(ServiceEndpoint endpoint, HttpTransport* transport = nullptr);

protected:
    // providerAuth: the provider's standard header for a ProviderKey endpoint.
    // The events are decoded with decode, on the transport's thread when it cuts the body itself.
    template <typename Chunk>
    ChunkStream<Chunk> stream(const QString& path, const QString& query, const QJsonObject& body,
                              std::chrono::milliseconds timeout, const HttpHeaders& additionalHeaders,
                              const HttpHeaders& providerAuth, typename ChunkStream<Chunk>::Decoder decode) const {
        return {send(path, query, body, timeout, additionalHeaders, providerAuth,
                     ChunkStream<Chunk>::transportDecoder(decode)),
                decode};
    }
    const ServiceEndpoint& endpoint() const { return m_endpoint; }

private:
    std::unique_ptr<SseStream> send(const QString& path, const QString& query, const QJsonObject& body,
                                    std::chrono::milliseconds timeout, const HttpHeaders& additionalHeaders,
                                    const HttpHeaders& providerAuth,
                                    std::function<std::any(const SseMessage&)> decodeEvent) const;

    ServiceEndpoint m_endpoint;
    HttpTransport* m_transport;
};

// The OpenAI-style service (OpenAI, xAI and compatible servers), standard request format.
class OpenAIService : public ServiceBase {
public:
    using ServiceBase::ServiceBase;
    // POST /v1/chat/completions with "stream": true and "stream_options" {"include_usage": true}.
    ChunkStream<ChatCompletionChunk> streamingChatCompletionRequest(const ChatCompletionRequestBody& body,
                                                                    std::chrono::milliseconds timeout,
                                                                    const HttpHeaders& additionalHeaders) const;
    // POST /v1/responses with "stream": true.
    ChunkStream<ResponseStreamEvent> streamingResponseRequest(const ResponseRequestBody& body,
                                                              std::chrono::milliseconds timeout,
                                                              const HttpHeaders& additionalHeaders) const;
};

class AnthropicService : public ServiceBase {
public:
    using ServiceBase::ServiceBase;
    // POST /v1/messages with "stream": true and the header "anthropic-version" "2023-06-01".
    ChunkStream<MessageStreamEvent> streamingMessageRequest(const MessageRequestBody& body,
                                                            std::chrono::milliseconds timeout,
                                                            const HttpHeaders& additionalHeaders) const;
};

class GeminiService : public ServiceBase {
public:
    using ServiceBase::ServiceBase;
    // POST /v1beta/models/<model>:streamGenerateContent?alt=sse.
    ChunkStream<GenerateContentResponse> generateStreamingContentRequest(const GenerateContentRequestBody& body,
                                                                         const QString& model,
                                                                         std::chrono::milliseconds timeout) const;
};
