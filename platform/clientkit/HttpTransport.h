#pragma once

#include "ClientError.h"
#include "SseParser.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>


using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QUrl url;
    HttpHeaders headers; // sent in this order
    QByteArray body;
    // Longest wait for the next bytes (headers or body) before the request fails as timed out.
    std::chrono::milliseconds timeout{60000};
    // The reply is read as an event stream: a transport may then cut a successful event-stream body
    // into events on a thread of its own and hand those over instead of the bytes.
    bool eventStream = false;
    // Decodes each such event there too, when given; called on that thread.
    std::function<std::any(const SseMessage&)> decodeEvent = nullptr;
};

// One event cut out of a body by the transport, with what HttpRequest::decodeEvent made of it (empty
// when the request gave no decoder).
struct FramedEvent {
    SseMessage message;
    std::any decoded;
};

// The events a transport cut out of a body since the last take.
struct FramedEvents {
    std::vector<FramedEvent> events;
    bool progressed = false; // a line that is no comment arrived
    bool overflowed = false; // an event outgrew the parser's limit: nothing after it is read
    QByteArray strayLines;   // with the end: the lines after the last event that were no field
};

// One POST in flight. Signals come from the event loop; abort() is the one call that may end the
// exchange synchronously.
class HttpExchange : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // 0 until the response headers have arrived.
    virtual int statusCode() const = 0;
    // The reply's Content-Type as sent; empty when it sent none.
    virtual QByteArray contentType() const = 0;
    // The body bytes received since the last call.
    virtual QByteArray takeBody() = 0;
    virtual bool isFinished() const = 0;
    // Why the exchange failed, if it did; an HTTP status is not a failure at this level.
    virtual std::optional<ClientError> failure() const = 0;
    // Stops the request at once; the exchange then finishes as cancelled.
    virtual void abort() = 0;
    // True when the transport cuts this reply's body into events itself (known with the headers):
    // bodyAvailable then means takeEvents(), not takeBody(). The end is cut after the body ended
    // without a failure, as SseParser::finish() does.
    virtual bool framesEvents() const { return false; }
    virtual FramedEvents takeEvents() { return {}; }

Q_SIGNALS:
    void headersReceived();
    void bodyAvailable();
    void finished();
};

// Sends requests. The real one is NetworkTransport; the seam exists so the stream layers above can be
// driven by something else where a network is not wanted.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual std::unique_ptr<HttpExchange> post(const HttpRequest& request) = 0;
};

class NetworkHub;

// QNetworkAccessManager on a thread of its own (started on the first request, joined when the
// application object or this transport goes): HTTP/1.1, redirects never followed (a 3xx is the
// answer), no cache, an idle time-out of our own so that a time-out is never mistaken for a cancel.
// The GUI thread's exchange gets the worker's news by queued calls only. Body bytes that arrive close
// together are handed over together, at most once per hand-over interval; the first bytes after a
// quiet spell, the end and a failure go at once, after the bytes before them. A successful event-stream
// reply to a request marked eventStream is cut into events (and decoded) on that thread.
class NetworkTransport : public HttpTransport {
public:
    // Half a refresh: batching holds a piece back by less than a frame.
    static constexpr std::chrono::milliseconds defaultHandOverInterval{8};

    explicit NetworkTransport(std::chrono::milliseconds handOverInterval = defaultHandOverInterval);
    ~NetworkTransport() override;
    std::unique_ptr<HttpExchange> post(const HttpRequest& request) override;

    static NetworkTransport& shared();

private:
    NetworkHub* hub();
    std::chrono::milliseconds m_handOverInterval;
    QPointer<NetworkHub> m_hub;
};
