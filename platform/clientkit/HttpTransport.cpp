#include "HttpTransport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoreApplication>
#include <QPointer>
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

class NetworkExchange final : public HttpExchange {
public:
    NetworkExchange(QNetworkReply* reply, std::chrono::milliseconds timeout) : m_reply(reply) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(timeout);
        QObject::connect(&m_idle, &QTimer::timeout, this, [this] { stop(ClientError::timeout()); });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this] { readStatus(); });
        QObject::connect(reply, &QNetworkReply::readyRead, this, [this] {
            m_idle.start();
            readStatus();
            Q_EMIT bodyAvailable();
        });
        QObject::connect(reply, &QNetworkReply::finished, this, [this] { onFinished(); });
        m_idle.start();
    }

    ~NetworkExchange() override {
        if (m_reply) {
            m_reply->disconnect(this);
            if (m_reply->isRunning())
                m_reply->abort();
            m_reply->deleteLater();
        }
    }

    int statusCode() const override { return m_status; }
    QByteArray contentType() const override { return m_reply ? m_reply->rawHeader("Content-Type") : QByteArray(); }
    QByteArray takeBody() override { return m_reply && m_reply->isOpen() ? m_reply->readAll() : QByteArray(); }
    bool isFinished() const override { return m_finished; }
    std::optional<ClientError> failure() const override { return m_failure; }
    void abort() override { stop(ClientError::cancelled()); }

private:
    void readStatus() {
        if (m_status != 0 || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_status = status.toInt();
        m_idle.start();
        Q_EMIT headersReceived();
    }

    void stop(const ClientError& why) {
        if (m_finished)
            return;
        m_failure = why;
        if (m_reply)
            m_reply->abort(); // finishes synchronously; onFinished keeps the failure set here
        if (!m_finished) {
            m_finished = true;
            Q_EMIT finished();
        }
    }

    void onFinished() {
        if (m_finished || !m_reply)
            return;
        m_idle.stop();
        readStatus();
        const QNetworkReply::NetworkError error = m_reply->error();
        // Qt reports an error for every status >= 400 too: there the status decides, and a transport
        // error only cut the body short.
        if (!m_failure && error != QNetworkReply::NoError && m_status < 300)
            m_failure = ClientError::network(describe(error, m_reply->errorString()));
        m_finished = true;
        Q_EMIT finished();
    }

    QPointer<QNetworkReply> m_reply;
    QTimer m_idle;
    int m_status = 0;
    bool m_finished = false;
    std::optional<ClientError> m_failure;
};

} // namespace

NetworkTransport::NetworkTransport() = default;

NetworkTransport::~NetworkTransport() {
    delete m_manager.data();
}

QNetworkAccessManager* NetworkTransport::manager() {
    // Owned by the application object when there is one, so it goes before Qt's own teardown.
    if (!m_manager) {
        m_manager = new QNetworkAccessManager(QCoreApplication::instance());
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return m_manager;
}

NetworkTransport& NetworkTransport::shared() {
    static NetworkTransport transport;
    return transport;
}

std::unique_ptr<HttpExchange> NetworkTransport::post(const HttpRequest& request) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    QNetworkReply* reply = manager()->post(networkRequest, request.body);
    return std::make_unique<NetworkExchange>(reply, request.timeout);
}
