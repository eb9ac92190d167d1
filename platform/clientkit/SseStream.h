#pragma once

#include "ClientError.h"
#include "HttpTransport.h"
#include "SseParser.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <any>
#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

// What reading an event stream gives next: a message, the end, or the failure.
struct SseNext {
    std::optional<SseMessage> message;
    std::optional<ClientError> error;
    // What the transport's thread decoded the message to, when the request said how; else empty.
    std::any decoded;
    bool isEnd() const { return !message && !error; }
};

// The body of one streamed request, read as server-sent events. A status of 300 or more becomes the
// unsuccessful-request error with its body (read up to ClientError::maxErrorBodyBytes). A successful
// reply that is no event stream fails with the provider's message when it is a JSON error, else says
// what it was. The idle time-out restarts only when the stream makes progress: comment lines alone do
// not keep a stalled stream open. Messages that arrived before a failure are handed out first, so no
// text is lost; a cancel drops them and ends the stream at once.
class SseStream : public QObject {
    Q_OBJECT
public:
    SseStream(std::unique_ptr<HttpExchange> exchange, std::chrono::milliseconds idleTimeout);
    // A stream that fails at once (the request could not be made).
    explicit SseStream(ClientError failure);
    ~SseStream() override;

    QCoro::Task<SseNext> next();

    // Aborts the request at once; the reader sees the cancellation on its next turn of the event loop.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Stops reading and closes the connection; the stream has ended (the reader is done with it).
    void close();

    // Whether a reply with this status and Content-Type is read as events (else it is an error reply
    // or a reply that is no event stream).
    static bool isEventBody(int status, const QByteArray& contentType);

private:
    // Suspends the reader until something arrives; at most one reader waits at a time.
    struct Arrival {
        SseStream* stream;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> reader) noexcept { stream->m_reader = reader; }
        void await_resume() const noexcept {}
    };
    // Resumes the waiting reader from the event loop, never inside a network callback or a caller of
    // cancel(): the reader may end the stream, and this object with it.
    void wake();

    // How the body is read, decided when the headers arrive.
    enum class Body { Events, ErrorReply, OtherReply };

    void onHeaders();
    void onBody();
    // The body as events the transport cut out already.
    void onEvents();
    void onFinished();
    // Keeps up to the cap of the body; false once the cap is reached.
    bool keep(const QByteArray& bytes);
    void stop(const ClientError& error);
    std::optional<ClientError> replyFailure() const;
    bool failedOrEnded() const { return m_error.has_value() || m_ended; }

    std::unique_ptr<HttpExchange> m_exchange;
    SseParser m_parser;
    QTimer m_idle;
    std::deque<FramedEvent> m_queue;
    std::optional<ClientError> m_error;
    Body m_body = Body::Events;
    // The start of a reply that is no event stream, up to ClientError::maxErrorBodyBytes.
    QByteArray m_kept;
    // The stray lines at the end of a body that the transport cut into events.
    QByteArray m_strayLines;
    int m_status = 0;
    bool m_ended = false;
    bool m_cancelled = false;
    std::coroutine_handle<> m_reader;
    bool m_wakePosted = false;
};
