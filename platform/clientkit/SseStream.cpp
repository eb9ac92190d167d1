/*
 * Turns one HTTP exchange into a queue of server-sent events that a single coroutine reader drains
 * through next(). The exchange's signals drive onHeaders, onBody or onEvents, and onFinished.
 * Headers decide how the body is read, and event bytes either pass through the local parser or
 * arrive already framed by the transport; both paths append to m_queue and wake the reader. A body
 * that is not events is kept up to a cap and turned into an error by replyFailure. Once stop,
 * close or onFinished sets m_error or m_ended, failedOrEnded turns every later signal into a
 * no-op.
 */
#include "SseStream.h"

#include "StreamChunks.h"

#include <QMetaObject>

namespace {

bool isEventStream(const QByteArray& contentType) {
    // Only the media type before any parameters counts, case-insensitively, so "Text/Event-Stream;
    // charset=utf-8" matches.
    return contentType.split(';').first().trimmed().toLower() == "text/event-stream";
}

ClientError eventTooLarge() {
    // The byte limit is shifted right by 20 to print whole MiB; a limit of 8388608 would print 8.
    return ClientError::decoding(
        QStringLiteral("The stream sent an event larger than %1 MiB.").arg(SseParser::defaultMaxEventSize >> 20));
}

} // namespace

SseStream::SseStream(std::unique_ptr<HttpExchange> exchange, std::chrono::milliseconds idleTimeout)
    : m_exchange(std::move(exchange)), m_parser([this](const SseEvent& event) {
          // Each event the parser completes is queued as an owned copy with an empty decoded
          // value; only events framed by the transport in onEvents carry one.
          m_queue.push_back(FramedEvent{event.ownedCopy(), {}});
      }) {
    connect(m_exchange.get(), &HttpExchange::headersReceived, this, &SseStream::onHeaders);
    connect(m_exchange.get(), &HttpExchange::bodyAvailable, this, &SseStream::onBody);
    connect(m_exchange.get(), &HttpExchange::finished, this, &SseStream::onFinished);
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeout);
    connect(&m_idle, &QTimer::timeout, this, [this] { stop(ClientError::timeout()); });
    // The timer runs from construction on, so a server that never sends headers is still timed
    // out.
    m_idle.start();
}

// There is no exchange and m_error is already set, so next() returns the failure without ever
// suspending.
SseStream::SseStream(ClientError failure) : m_parser([](const SseEvent&) {}), m_error(std::move(failure)) {}

SseStream::~SseStream() = default;

QCoro::Task<SseNext> SseStream::next() {
    // The condition is checked again after each resume; Arrival stores the reader's handle in
    // m_reader for wake to resume.
    while (m_queue.empty() && !failedOrEnded())
        co_await Arrival{this};
    // Queued messages go out before any error or end, so events that came before a failure reach
    // the reader.
    if (!m_queue.empty()) {
        SseNext next{std::move(m_queue.front().message), std::nullopt, std::move(m_queue.front().decoded)};
        m_queue.pop_front();
        co_return next;
    }
    // With the queue empty and no error, m_ended must be set, so this yields neither message nor
    // error, which isEnd reports.
    co_return SseNext{std::nullopt, m_error, {}};
}

void SseStream::cancel() {
    // Once the stream has failed or ended, its outcome is kept and the cancel is dropped.
    if (m_cancelled || failedOrEnded())
        return;
    m_cancelled = true;
    m_queue.clear();
    stop(ClientError::cancelled());
}

void SseStream::stop(const ClientError& error) {
    // The first error wins; later stops leave m_error as it is.
    if (failedOrEnded())
        return;
    m_error = error;
    m_idle.stop();
    if (m_exchange) {
        // Disconnecting before the abort keeps any signal the abort raises from reaching
        // onFinished and overwriting the error.
        m_exchange->disconnect(this);
        m_exchange->abort();
    }
    wake();
}

void SseStream::wake() {
    // A wake is needed only while a reader waits; m_wakePosted merges several wakes that come
    // before the event loop runs into one resume.
    if (!m_reader || m_wakePosted)
        return;
    m_wakePosted = true;
    // Posted to this object: should it be destroyed first, the call goes with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakePosted = false;
            // m_reader is cleared before resuming, so the resumed reader can suspend again and
            // store a fresh handle.
            if (std::coroutine_handle<> reader = std::exchange(m_reader, {}))
                reader.resume();
        },
        Qt::QueuedConnection);
}

void SseStream::close() {
    if (failedOrEnded())
        return;
    m_queue.clear();
    // The stream ends without an error, so a later next() returns the end.
    m_ended = true;
    m_idle.stop();
    if (m_exchange) {
        m_exchange->disconnect(this);
        m_exchange->abort();
    }
}

bool SseStream::isEventBody(int status, const QByteArray& contentType) {
    // Status 200 with "application/json" is not an event body; status 200 with no Content-Type is.
    return status < 300 && (contentType.isEmpty() || isEventStream(contentType));
}

void SseStream::onHeaders() {
    m_status = m_exchange->statusCode();
    const QByteArray contentType = m_exchange->contentType();
    // Any status of 300 or more is an error reply, even when it is labelled as an event stream.
    if (m_status >= 300)
        m_body = Body::ErrorReply;
    else if (!isEventBody(m_status, contentType))
        m_body = Body::OtherReply;
    m_idle.start();
}

bool SseStream::keep(const QByteArray& bytes) {
    // Only what still fits is appended: with a cap of 1000, 900 kept and 300 arriving, 100 are
    // kept and false is returned.
    m_kept.append(bytes.first(qMin(bytes.size(), ClientError::maxErrorBodyBytes - m_kept.size())));
    return m_kept.size() < ClientError::maxErrorBodyBytes;
}

void SseStream::onBody() {
    if (failedOrEnded())
        return;
    // Status 0 means the headers have not been read yet, so they are read here before the body is
    // classified.
    if (m_status == 0)
        onHeaders();
    if (m_body == Body::Events && m_exchange->framesEvents()) {
        onEvents();
        return;
    }
    const QByteArray bytes = m_exchange->takeBody();
    if (bytes.isEmpty())
        return;
    if (m_body != Body::Events) {
        m_idle.start();
        // Read to the end, or up to the cap: what lies beyond it is never shown.
        if (!keep(bytes))
            stop(*replyFailure());
        return;
    }
    const size_t before = m_queue.size();
    const qint64 progress = m_parser.progress();
    // A false return means an event grew past the parser's size limit.
    if (!m_parser.feed(bytes)) {
        stop(eventTooLarge());
        return;
    }
    if (m_parser.progress() != progress)
        m_idle.start();
    if (m_queue.size() != before)
        wake();
}

void SseStream::onEvents() {
    FramedEvents framed = m_exchange->takeEvents();
    const size_t before = m_queue.size();
    for (FramedEvent& event : framed.events)
        m_queue.push_back(std::move(event));
    // Only non-empty stray lines replace the stored tail, so a later batch without any keeps the
    // earlier one.
    if (!framed.strayLines.isEmpty())
        m_strayLines = std::move(framed.strayLines);
    // Events framed before the overflow are already queued and are still handed out before the
    // error.
    if (framed.overflowed) {
        stop(eventTooLarge());
        return;
    }
    if (framed.progressed)
        m_idle.start();
    if (m_queue.size() != before)
        wake();
}

// Why a reply that is no event stream failed, once as much of it as is kept has arrived.
std::optional<ClientError> SseStream::replyFailure() const {
    switch (m_body) {
    case Body::ErrorReply:
        // Also when the body was cut short: the status is what the caller acts on.
        return ClientError::unsuccessfulRequest(m_status, QString::fromUtf8(m_kept));
    case Body::OtherReply:
        if (const std::optional<QString> message = StreamChunks::errorReplyMessage(m_kept))
            return ClientError::provider(*message);
        return ClientError::decoding(QStringLiteral("The server's reply was not an event stream (Content-Type: %1).")
                                         .arg(QString::fromUtf8(m_exchange->contentType())));
    case Body::Events:
        // A JSON error document sent as bare lines in place of the stream, or after its last event.
        if (const std::optional<QString> message = StreamChunks::errorReplyMessage(
                m_exchange && m_exchange->framesEvents() ? QByteArrayView(m_strayLines) : m_parser.strayLines()))
            return ClientError::provider(*message);
        return std::nullopt;
    }
    return std::nullopt;
}

void SseStream::onFinished() {
    if (failedOrEnded())
        return;
    // Pending bytes are drained first; this can itself stop the stream at the cap or on overflow,
    // hence the second check.
    onBody();
    if (failedOrEnded())
        return;
    m_idle.stop();
    // An error status wins over a transport failure, and a transport failure wins over the checks
    // for a missing response or a body that is not events.
    if (m_body == Body::ErrorReply) {
        m_error = replyFailure();
    } else if (const std::optional<ClientError> failure = m_exchange->failure()) {
        m_error = failure;
    } else if (m_status == 0) {
        m_error = ClientError::network(QStringLiteral("The server sent no response."));
    } else if (m_body == Body::OtherReply) {
        m_error = replyFailure();
    } else {
        if (!m_exchange->framesEvents())
            m_parser.finish();
        // A JSON error left in the stray lines turns an otherwise clean end into a provider error.
        if (const std::optional<ClientError> failure = replyFailure())
            m_error = failure;
        else
            m_ended = true;
    }
    wake();
}
