#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkReply;

// One fetch of OpenAI's status document, off the GUI thread's way: it never blocks, and going away
// (or cancel()) aborts it. The status code is not looked at, only the body. A failure, a body that
// is not JSON, one larger than maxBodySize, and a cancel print "Failed to fetch OpenAI status: "
// with the reason and end with none; a JSON body of another shape ends with none silently.
class OpenAIStatusFetch : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxBodySize = 1024 * 1024;

    explicit OpenAIStatusFetch(QObject* parent = nullptr);
    ~OpenAIStatusFetch() override;

    void start(const QUrl& url);
    void cancel();
    bool isRunning() const { return !m_reply.isNull(); }
    // The transfer gives up when nothing arrives for this long.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

Q_SIGNALS:
    void finished(std::optional<QString> description);

private:
    static constexpr qint64 readChunkSize = 64 * 1024;

    void onFinished();
    void takeBody(QNetworkReply* reply);
    void giveUpTooLarge(QNetworkReply* reply);
    void fail(const QString& description);

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    bool m_tooLarge = false;
    int m_timeoutMs = 60000;
};
