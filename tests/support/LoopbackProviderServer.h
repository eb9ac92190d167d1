#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <deque>
#include <utility>

class QTcpSocket;

// A provider server on 127.0.0.1 (random port) that speaks the four streaming interfaces well enough
// for tests: it records every request and answers it with a scripted reply, else with a canned answer.
//
//   LoopbackProviderServer server;                    // listening at once
//   server.exportRouteEnvironment();                   // PENMORIA_*_URL -> this server, no keys
//   server.enqueueStream("/v1/messages", LoopbackProviderServer::messageEvents({"Hel", "lo"}));
//   server.enqueueStatus("/v1/chat/completions", 429, R"({"error":"slow down"})");
//   ... run the request ...
//   server.lastRequest().json()["model"]
//
// A scripted reply is taken by the first request whose path (without the query) contains the
// reply's path; an empty path matches any request. Unmatched requests to a known interface get the
// default text (setDefaultText) streamed in that interface's format, split into word pieces; other
// paths get 404.
class LoopbackProviderServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;                          // with the query, as sent: "/v1beta/models/x:streamGenerateContent?alt=sse"
        QList<std::pair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
        QByteArray body;
        std::chrono::nanoseconds sendDuration{0}; // time the server took to write the whole reply

        // Header value by case-insensitive name; empty when absent.
        QByteArray header(QByteArrayView name) const;
        bool hasHeader(QByteArrayView name) const;
        QList<QByteArray> headerNames() const;
        QJsonObject json() const;
    };

    enum class Ending {
        Complete,   // the body ends properly
        Disconnect, // the connection drops after the last piece, body unfinished
        Stall,      // nothing more is sent and the connection stays open
    };

    struct Reply {
        int status = 200;
        QByteArray contentType = "text/event-stream";
        QList<QByteArray> pieces;  // written in order, each in its own write (a chunk of the body)
        int delayMs = 0;           // wait before each piece
        Ending ending = Ending::Complete;
        QList<std::pair<QByteArray, QByteArray>> headers; // extra response headers (Location...)
    };

    // Listens on 127.0.0.1 at once: on `port`, or on a free one when it is 0.
    explicit LoopbackProviderServer(QObject* parent = nullptr, quint16 port = 0);
    bool isListening() const { return m_server.isListening(); }
    ~LoopbackProviderServer() override;

    QUrl url() const;

    void enqueue(const QString& path, Reply reply);
    // A 200 event stream of the given pieces (raw bytes, framed by the caller or by the helpers below).
    void enqueueStream(const QString& path, const QList<QByteArray>& pieces, int delayMs = 0,
                       Ending ending = Ending::Complete);
    void enqueueStatus(const QString& path, int status, const QByteArray& body,
                       const QByteArray& contentType = "application/json");

    // What unmatched requests to the four interfaces are answered with; with several texts, each
    // request takes the next one in turn.
    void setDefaultText(const QString& text);
    void setDefaultTexts(const QStringList& texts);
    void setDefaultDelayMs(int delayMs);

    QList<Request> requests() const { return m_requests; }
    Request lastRequest() const { return m_requests.isEmpty() ? Request{} : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until `count` requests have been recorded or the time is up.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Points every route at this server through the environment, with no keys: sets
    // PENMORIA_{OPENAI,SPACEXAI,ANTHROPIC,GEMINI}_URL and unsets their _KEY and _API_KEY.
    void exportRouteEnvironment() const;
    static void clearRouteEnvironment();

    // Framed events ("...\n\n") of each interface carrying the given text pieces, with the start and
    // end events a real provider sends around them.
    static QList<QByteArray> chatCompletionEvents(const QStringList& pieces);
    static QList<QByteArray> responseEvents(const QStringList& pieces);
    static QList<QByteArray> messageEvents(const QStringList& pieces);
    static QList<QByteArray> generateContentEvents(const QStringList& pieces);
    // The events of the interface that `path` belongs to; empty for an unknown path.
    static QList<QByteArray> eventsForPath(const QString& path, const QStringList& pieces);
    // Splits a text into pieces of whole words with their following spaces.
    static QStringList wordPieces(const QString& text);

Q_SIGNALS:
    void requestReceived(int index);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, int requestIndex, const Reply& reply);
    void writePiece(QTcpSocket* socket, int requestIndex, Reply reply, int index);
    void finishReply(QTcpSocket* socket, int requestIndex, const Reply& reply);
    Reply takeReply(const QString& path);

    QTcpServer m_server;
    std::deque<std::pair<QString, Reply>> m_script;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QHash<int, std::chrono::steady_clock::time_point> m_sendStarts;
    QStringList m_defaultTexts;
    qsizetype m_nextDefault = 0;
    int m_defaultDelayMs = 0;
};
