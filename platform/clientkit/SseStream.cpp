#include "SseStream.h"

#include <QMetaObject>

SseStream::SseStream(std::unique_ptr<HttpExchange> exchange)
    : m_exchange(std::move(exchange)), m_parser([this](const SseEvent& event) {
          m_queue.push_back(SseMessage{QByteArray(event.type.data(), event.type.size()),
                                       QByteArray(event.data.data(), event.data.size()), event.terminated});
      }) {
    connect(m_exchange.get(), &HttpExchange::headersReceived, this, &SseStream::onHeaders);
    connect(m_exchange.get(), &HttpExchange::bodyAvailable, this, &SseStream::onBody);
    connect(m_exchange.get(), &HttpExchange::finished, this, &SseStream::onFinished);
}

SseStream::SseStream(ClientError failure) : m_parser([](const SseEvent&) {}), m_error(std::move(failure)) {}

SseStream::~SseStream() = default;

QCoro::Task<SseNext> SseStream::next() {
    while (m_queue.empty() && !failedOrEnded())
        co_await Arrival{this};
    if (!m_queue.empty()) {
        SseNext next{std::move(m_queue.front()), std::nullopt};
        m_queue.pop_front();
        co_return next;
    }
    co_return SseNext{std::nullopt, m_error};
}

void SseStream::cancel() {
    if (m_cancelled || failedOrEnded())
        return;
    m_cancelled = true;
    m_queue.clear();
    m_error = ClientError::cancelled();
    if (m_exchange) {
        m_exchange->disconnect(this);
        m_exchange->abort();
    }
    wake();
}

void SseStream::wake() {
    if (!m_reader || m_wakePosted)
        return;
    m_wakePosted = true;
    // Posted to this object: should it be destroyed first, the call goes with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_wakePosted = false;
            if (std::coroutine_handle<> reader = std::exchange(m_reader, {}))
                reader.resume();
        },
        Qt::QueuedConnection);
}

void SseStream::close() {
    if (failedOrEnded())
        return;
    m_queue.clear();
    m_ended = true;
    if (m_exchange) {
        m_exchange->disconnect(this);
        m_exchange->abort();
    }
}

void SseStream::onHeaders() {
    m_status = m_exchange->statusCode();
}

void SseStream::onBody() {
    if (failedOrEnded())
        return;
    if (m_status == 0)
        m_status = m_exchange->statusCode();
    const QByteArray bytes = m_exchange->takeBody();
    if (m_status >= 300) {
        m_errorBody.append(bytes); // read to the end; reported when the exchange finishes
        return;
    }
    const size_t before = m_queue.size();
    if (!m_parser.feed(bytes)) {
        m_error = ClientError::decoding(
            QStringLiteral("The stream sent an event larger than %1 MiB.").arg(SseParser::defaultMaxEventSize >> 20));
        m_exchange->disconnect(this);
        m_exchange->abort();
    }
    if (m_queue.size() != before || m_error)
        wake();
}

void SseStream::onFinished() {
    if (failedOrEnded())
        return;
    onBody();
    if (failedOrEnded())
        return;
    if (m_status >= 300) {
        // Also when the body was cut short: the status is what the caller acts on.
        m_error = ClientError::unsuccessfulRequest(m_status, QString::fromUtf8(m_errorBody));
    } else if (const std::optional<ClientError> failure = m_exchange->failure()) {
        m_error = failure;
    } else if (m_status == 0) {
        m_error = ClientError::network(QStringLiteral("The server sent no response."));
    } else {
        m_parser.finish();
        m_ended = true;
    }
    wake();
}
