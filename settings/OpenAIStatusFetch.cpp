#include "OpenAIStatusFetch.h"

#include "Console.h"
#include "ModelPicker.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

OpenAIStatusFetch::OpenAIStatusFetch(QObject* parent) : QObject(parent) {}

OpenAIStatusFetch::~OpenAIStatusFetch() {
    // Whoever listened may be going too; the cancel is still logged.
    disconnect(this, &OpenAIStatusFetch::finished, nullptr, nullptr);
    cancel();
}

void OpenAIStatusFetch::start(const QUrl& url) {
    cancel();
    m_tooLarge = false;
    m_body.clear();
    QNetworkRequest request(url);
    request.setTransferTimeout(m_timeoutMs);
    QNetworkReply* reply = m_network.get(request);
    m_reply = reply;
    // The network thread stops reading once this much waits for us, so a busy GUI thread never lets
    // an oversized body pile up in memory before it is seen and given up.
    reply->setReadBufferSize(readChunkSize);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { takeBody(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64, qint64 total) {
        if (total > maxBodySize)
            giveUpTooLarge(reply);
    });
    connect(reply, &QNetworkReply::finished, this, &OpenAIStatusFetch::onFinished);
}

void OpenAIStatusFetch::takeBody(QNetworkReply* reply) {
    if (m_tooLarge)
        return;
    m_body += reply->read(maxBodySize + 1 - m_body.size());
    if (m_body.size() > maxBodySize)
        giveUpTooLarge(reply);
}

void OpenAIStatusFetch::giveUpTooLarge(QNetworkReply* reply) {
    if (m_tooLarge)
        return;
    m_tooLarge = true;
    m_body.clear();
    reply->abort();
}

void OpenAIStatusFetch::cancel() {
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    fail(QStringLiteral("cancelled"));
}

void OpenAIStatusFetch::fail(const QString& description) {
    Console::print(QStringLiteral("Failed to fetch OpenAI status: ") + description);
    Q_EMIT finished(std::nullopt);
}

void OpenAIStatusFetch::onFinished() {
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();
    takeBody(reply);
    const QByteArray body = std::exchange(m_body, {});
    if (m_tooLarge) {
        fail(QStringLiteral("The status document is larger than ") + QString::number(maxBodySize) +
             QStringLiteral(" bytes."));
        return;
    }
    // An HTTP error status still carries a whole body, and only the body counts. Any other error
    // (a timeout, a connection dropped part-way) leaves the body unfinished.
    const QNetworkReply::NetworkError error = reply->error();
    const bool httpStatusOnly =
        (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
        (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    if (error == QNetworkReply::OperationCanceledError) {
        // Only the transfer timeout cancels a reply that we did not abort ourselves.
        fail(QStringLiteral("The request timed out."));
        return;
    }
    if (error != QNetworkReply::NoError && !httpStatusOnly) {
        fail(reply->errorString());
        return;
    }
    const ModelPicker::DocumentResult result = ModelPicker::parseStatusDocument(body);
    if (const auto* error = std::get_if<ModelPicker::ParseError>(&result)) {
        fail(error->description);
        return;
    }
    Q_EMIT finished(std::get<std::optional<QString>>(result));
}
