#include "HttpTransport.h"

#include "SseStream.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QPointer>
#include <QHash>
#include <QThread>
#include <QTimer>

namespace {

QString describe(QNetworkReply::NetworkError error, const QString& qtText) {
    switch (error) {
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The network connection was lost.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("Could not connect to the server.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("The Internet connection appears to be offline.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to the server could not be made.");
    default:
        return qtText;
    }
}

// What the worker hands the GUI thread in one go, in this order: the status and Content-Type (once,
// with whether the body comes as events), body bytes or events, the end with its failure if any.
struct Arrival {
    int status = 0;
    QByteArray contentType;
    bool framed = false;
    QByteArray body;
    FramedEvents events;
    bool finished = false;
    std::optional<ClientError> failure;

    bool hasBody() const {
        return !body.isEmpty() || !events.events.empty() || events.progressed || events.overflowed ||
               !events.strayLines.isEmpty();
    }
};

void append(FramedEvents& to, FramedEvents&& from) {
    if (to.events.empty())
        to.events = std::move(from.events);
    else
        std::move(from.events.begin(), from.events.end(), std::back_inserter(to.events));
    to.progressed = to.progressed || from.progressed;
    to.overflowed = to.overflowed || from.overflowed;
    if (!from.strayLines.isEmpty())
        to.strayLines = std::move(from.strayLines);
}

class NetworkWorker;

// The worker thread's side of one exchange: reads the reply as it arrives and hands it over in batches.
class WorkerExchange final : public QObject {
public:
    WorkerExchange(NetworkWorker* worker, quint64 id, QNetworkReply* reply, const HttpRequest& request,
                   std::chrono::milliseconds handOverInterval);
    ~WorkerExchange() override;

private:
    void readStatus();
    void read(const QByteArray& bytes);
    void onReadyRead();
    void onFinished();
    // Hands over at once when the last hand-over of bytes is an interval ago, else when it will be.
    void schedule();
    void handOver();
    void end(std::optional<ClientError> failure);

    NetworkWorker* m_worker;
    quint64 m_id;
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_interval;
    QTimer m_idle;
    QTimer m_handOverTimer;
    std::chrono::steady_clock::time_point m_lastHandOver;
    Arrival m_pending;
    int m_status = 0;
    bool m_eventStream;
    std::function<std::any(const SseMessage&)> m_decode;
    // Cuts the body into events here when it is an event stream.
    std::unique_ptr<SseParser> m_parser;
};

// Lives on the network thread: owns its QNetworkAccessManager and the exchanges in flight, and tells
// the hub on the GUI thread what arrived.
class NetworkWorker final : public QObject {
public:
    NetworkWorker(NetworkHub* hub, std::chrono::milliseconds handOverInterval)
        : m_hub(hub), m_interval(handOverInterval) {}
    ~NetworkWorker() override {
        qDeleteAll(std::exchange(m_exchanges, {}));
        delete m_manager;
    }

    void start(quint64 id, const HttpRequest& request);
    void abort(quint64 id) { delete m_exchanges.take(id); }
    void send(quint64 id, Arrival arrival);
    // The exchange has sent its end; it goes once its reply's signal has returned.
    void release(quint64 id) {
        if (WorkerExchange* exchange = m_exchanges.take(id))
            exchange->deleteLater();
    }

private:
    NetworkHub* m_hub; // outlives this object: it joins the thread before it goes
    std::chrono::milliseconds m_interval;
    QNetworkAccessManager* m_manager = nullptr;
    QHash<quint64, WorkerExchange*> m_exchanges;
};

class NetworkExchange;

// Runs the worker's loop and, once it has ended, deletes the worker on this thread: its exchanges,
// replies and QNetworkAccessManager go where they lived. Stopping needs no posted event, so it also
// works while the application object is being destroyed.
class NetworkThread final : public QThread {
public:
    explicit NetworkThread(NetworkWorker* worker) : m_worker(worker) { setObjectName(QStringLiteral("Network")); }

protected:
    void run() override {
        exec();
        delete m_worker;
    }

private:
    NetworkWorker* m_worker;
};

} // namespace

// The GUI thread's end of the network thread: starts and stops it, passes requests and aborts to the
// worker and the worker's news to the exchange it belongs to. Nothing is shared between the threads:
// each side only posts calls to the other's objects.
class NetworkHub final : public QObject {
public:
    NetworkHub(QObject* parent, std::chrono::milliseconds handOverInterval)
        : QObject(parent), m_worker(new NetworkWorker(this, handOverInterval)), m_thread(m_worker) {
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    }

    ~NetworkHub() override {
        // The worker aborts what is in flight as it goes; what it posted before that is dropped with
        // this object.
        m_thread.quit();
        m_thread.wait();
    }

    std::unique_ptr<HttpExchange> post(const HttpRequest& request);

    void deliver(quint64 id, Arrival arrival);

    // The exchange is done with (aborted, ended or destroyed); the worker drops it if it still runs.
    void forget(quint64 id, bool abortWorker) {
        m_live.remove(id);
        if (abortWorker)
            QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->abort(id); }, Qt::QueuedConnection);
    }

private:
    NetworkWorker* m_worker; // lives and dies on the thread
    NetworkThread m_thread;
    QHash<quint64, NetworkExchange*> m_live;
    quint64 m_nextId = 1;
};

namespace {

// The GUI thread's side of one exchange.
class NetworkExchange final : public HttpExchange {
public:
    NetworkExchange(NetworkHub* hub, quint64 id) : m_hub(hub), m_id(id) {}

    ~NetworkExchange() override { release(!m_finished); }

    int statusCode() const override { return m_status; }
    QByteArray contentType() const override { return m_contentType; }
    QByteArray takeBody() override { return std::exchange(m_body, {}); }
    bool isFinished() const override { return m_finished; }
    std::optional<ClientError> failure() const override { return m_failure; }

    void abort() override {
        if (m_finished)
            return;
        m_failure = ClientError::cancelled();
        m_finished = true;
        m_body.clear();
        m_events = {};
        release(true);
        Q_EMIT finished();
    }

    bool framesEvents() const override { return m_framed; }
    FramedEvents takeEvents() override { return std::exchange(m_events, {}); }

    void receive(Arrival arrival) {
        // A handler may abort the exchange: nothing is given after that.
        if (arrival.status != 0 && m_status == 0 && !m_finished) {
            m_status = arrival.status;
            m_contentType = std::move(arrival.contentType);
            m_framed = arrival.framed;
            Q_EMIT headersReceived();
        }
        if (arrival.hasBody() && !m_finished) {
            if (m_body.isEmpty())
                m_body = std::move(arrival.body);
            else
                m_body += arrival.body;
            append(m_events, std::move(arrival.events));
            Q_EMIT bodyAvailable();
        }
        if (arrival.finished && !m_finished) {
            m_failure = std::move(arrival.failure);
            m_finished = true;
            release(false);
            Q_EMIT finished();
        }
    }

private:
    void release(bool abortWorker) {
        if (m_hub)
            m_hub->forget(m_id, abortWorker);
        m_hub = nullptr;
    }

    QPointer<NetworkHub> m_hub;
    quint64 m_id;
    int m_status = 0;
    QByteArray m_contentType;
    QByteArray m_body;
    bool m_framed = false;
    FramedEvents m_events;
    bool m_finished = false;
    std::optional<ClientError> m_failure;
};

WorkerExchange::WorkerExchange(NetworkWorker* worker, quint64 id, QNetworkReply* reply, const HttpRequest& request,
                               std::chrono::milliseconds handOverInterval)
    : QObject(worker), m_worker(worker), m_id(id), m_reply(reply), m_interval(handOverInterval),
      m_eventStream(request.eventStream), m_decode(request.decodeEvent) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(request.timeout);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // Counted from the bytes' arrival here, not from their hand-over.
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->abort();
        }
        end(ClientError::timeout());
    });
    m_handOverTimer.setSingleShot(true);
    m_handOverTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_handOverTimer, &QTimer::timeout, this, [this] { handOver(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { readStatus(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { onReadyRead(); });
    connect(reply, &QNetworkReply::finished, this, [this] { onFinished(); });
    m_idle.start();
}

WorkerExchange::~WorkerExchange() {
    if (m_reply) {
        m_reply->disconnect(this);
        if (m_reply->isRunning())
            m_reply->abort();
        m_reply->deleteLater();
    }
}

void WorkerExchange::readStatus() {
    if (m_status != 0 || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_status = status.toInt();
    m_idle.start();
    Arrival headers;
    headers.status = m_status;
    headers.contentType = m_reply->rawHeader("Content-Type");
    if (m_eventStream && SseStream::isEventBody(m_status, headers.contentType)) {
        headers.framed = true;
        m_parser = std::make_unique<SseParser>([this](const SseEvent& event) {
            FramedEvent framed{event.ownedCopy(), {}};
            if (m_decode)
                framed.decoded = m_decode(framed.message);
            m_pending.events.events.push_back(std::move(framed));
        });
    }
    // The headers do not count as a hand-over of bytes: the first bytes after them still go at once.
    m_worker->send(m_id, std::move(headers));
}

void WorkerExchange::read(const QByteArray& bytes) {
    if (!m_parser) {
        m_pending.body += bytes;
        return;
    }
    if (bytes.isEmpty())
        return;
    const qint64 progress = m_parser->progress();
    if (!m_parser->feed(bytes))
        m_pending.events.overflowed = true;
    if (m_parser->progress() != progress)
        m_pending.events.progressed = true;
}

void WorkerExchange::onReadyRead() {
    m_idle.start();
    readStatus();
    read(m_reply->readAll());
    schedule();
}

void WorkerExchange::schedule() {
    if (m_handOverTimer.isActive() || !m_pending.hasBody())
        return;
    const auto since = std::chrono::steady_clock::now() - m_lastHandOver;
    if (since >= m_interval)
        handOver();
    else
        m_handOverTimer.start(std::chrono::ceil<std::chrono::milliseconds>(m_interval - since));
}

void WorkerExchange::handOver() {
    m_handOverTimer.stop();
    if (!m_pending.hasBody() && !m_pending.finished)
        return;
    m_lastHandOver = std::chrono::steady_clock::now();
    m_worker->send(m_id, std::exchange(m_pending, {}));
}

void WorkerExchange::onFinished() {
    if (!m_reply)
        return;
    readStatus();
    read(m_reply->readAll());
    const QNetworkReply::NetworkError error = m_reply->error();
    // Qt reports an error for every status >= 400 too: there the status decides, and a transport
    // error only cut the body short.
    std::optional<ClientError> failure;
    if (error != QNetworkReply::NoError && m_status < 300)
        failure = ClientError::network(describe(error, m_reply->errorString()));
    end(std::move(failure));
}

void WorkerExchange::end(std::optional<ClientError> failure) {
    m_idle.stop();
    // As the reader would: an event the body ended without its blank line counts only on a clean end.
    if (m_parser && !failure && !m_parser->overflowed()) {
        m_parser->finish();
        m_pending.events.strayLines = m_parser->strayLines().toByteArray();
    }
    m_pending.finished = true;
    m_pending.failure = std::move(failure);
    handOver();
    m_worker->release(m_id);
}

void NetworkWorker::start(quint64 id, const HttpRequest& request) {
    if (!m_manager) {
        m_manager = new QNetworkAccessManager;
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkReply* reply = m_manager->post(networkRequest, request.body);
    m_exchanges.insert(id, new WorkerExchange(this, id, reply, request, m_interval));
}

void NetworkWorker::send(quint64 id, Arrival arrival) {
    QMetaObject::invokeMethod(
        m_hub, [hub = m_hub, id, arrival = std::move(arrival)]() mutable { hub->deliver(id, std::move(arrival)); },
        Qt::QueuedConnection);
}

} // namespace

std::unique_ptr<HttpExchange> NetworkHub::post(const HttpRequest& request) {
    const quint64 id = m_nextId++;
    auto exchange = std::make_unique<NetworkExchange>(this, id);
    m_live.insert(id, exchange.get());
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, id, request] { worker->start(id, request); }, Qt::QueuedConnection);
    return exchange;
}

void NetworkHub::deliver(quint64 id, Arrival arrival) {
    // Gone when the exchange was aborted or destroyed meanwhile.
    if (NetworkExchange* exchange = m_live.value(id))
        exchange->receive(std::move(arrival));
}

NetworkTransport::NetworkTransport(std::chrono::milliseconds handOverInterval)
    : m_handOverInterval(handOverInterval) {}

NetworkTransport::~NetworkTransport() {
    delete m_hub.data();
}

NetworkHub* NetworkTransport::hub() {
    // Made on first use, so that start-up pays nothing for it. Owned by the application object when
    // there is one, so that the thread is joined before Qt's own teardown.
    if (!m_hub)
        m_hub = new NetworkHub(QCoreApplication::instance(), m_handOverInterval);
    return m_hub;
}

NetworkTransport& NetworkTransport::shared() {
    static NetworkTransport transport;
    return transport;
}

std::unique_ptr<HttpExchange> NetworkTransport::post(const HttpRequest& request) {
    return hub()->post(request);
}
