#include "LoopbackProviderServer.h"

#include <QDeadlineTimer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Each name becomes PENMORIA_<name>_URL, _KEY and _API_KEY in the environment functions below.
const char* const routeNames[] = {"OPENAI", "SPACEXAI", "ANTHROPIC", "GEMINI"};

// The phrase only fills the status line; a status not listed here still goes out, with the phrase
// "Status".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 529: return "Overloaded";
    default: return "Status";
    }
}

// One server-sent event: an optional "event:" line, then the object as compact JSON on a "data:"
// line, ended by a blank line.
QByteArray sseData(const QJsonObject& object, const QByteArray& eventName = {}) {
    QByteArray out;
    if (!eventName.isEmpty())
        out += "event: " + eventName + "\n";
    out += "data: " + QJsonDocument(object).toJson(QJsonDocument::Compact) + "\n\n";
    return out;
}

// One HTTP/1.1 chunk, with its size in hex: a 26-byte piece is sent as "1a\r\n", the bytes, then
// "\r\n". A zero-size chunk would end the body, which is why callers skip empty pieces.
QByteArray chunkFrame(const QByteArray& bytes) {
    return QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
}

} // namespace

// Case-insensitive, first match wins; a missing header and an empty value both give an empty
// array, so use hasHeader to tell them apart.
QByteArray LoopbackProviderServer::Request::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool LoopbackProviderServer::Request::hasHeader(QByteArrayView name) const {
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Lower-cased, in the order received, with duplicates kept.
QList<QByteArray> LoopbackProviderServer::Request::headerNames() const {
    QList<QByteArray> names;
    for (const auto& entry : headers)
        names.append(entry.first.toLower());
    return names;
}

// A body that is not a JSON object gives an empty object.
QJsonObject LoopbackProviderServer::Request::json() const {
    return QJsonDocument::fromJson(body).object();
}

// Port 0 takes any free port; only a failure to listen on port 0 is fatal.
LoopbackProviderServer::LoopbackProviderServer(QObject* parent, quint16 port)
    : QObject(parent), m_defaultTexts{QStringLiteral("Hello from the loopback provider.")} {
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackProviderServer::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost, port) && port == 0)
        qFatal("The loopback provider server could not listen on 127.0.0.1");
}

// Only sockets still reading their request are in m_buffers; a socket that is being answered was
// removed in onReadyRead and deletes itself once it disconnects.
LoopbackProviderServer::~LoopbackProviderServer() {
    const auto sockets = m_buffers.keys();
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

// serverPort is the bound port, so with port 0 this is the port actually chosen.
QUrl LoopbackProviderServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void LoopbackProviderServer::enqueue(const QString& path, Reply reply) {
    m_script.emplace_back(path, std::move(reply));
}

void LoopbackProviderServer::enqueueStream(const QString& path, const QList<QByteArray>& pieces, int delayMs,
                                           Ending ending) {
    Reply reply;
    reply.pieces = pieces;
    reply.delayMs = delayMs;
    reply.ending = ending;
    enqueue(path, std::move(reply));
}

// The whole body is a single piece; a status below 300 is still sent chunked by respond.
void LoopbackProviderServer::enqueueStatus(const QString& path, int status, const QByteArray& body,
                                           const QByteArray& contentType) {
    Reply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.pieces = {body};
    enqueue(path, std::move(reply));
}

void LoopbackProviderServer::setDefaultText(const QString& text) {
    setDefaultTexts({text});
}

void LoopbackProviderServer::setDefaultTexts(const QStringList& texts) {
    // An empty list becomes one empty text, so the modulo in takeReply never divides by zero.
    m_defaultTexts = texts.isEmpty() ? QStringList{QString()} : texts;
    m_nextDefault = 0;
}

void LoopbackProviderServer::setDefaultDelayMs(int delayMs) {
    m_defaultDelayMs = delayMs;
}

// Each turn blocks for at most 10 ms waiting for events; the result is whether the count was
// reached, checked once more after the deadline.
bool LoopbackProviderServer::waitForRequests(int count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return m_requests.size() >= count;
}

void LoopbackProviderServer::exportRouteEnvironment() const {
    // Cleared first, so no key or address from an earlier export survives; every route then points
    // at this server.
    clearRouteEnvironment();
    for (const char* route : routeNames)
        qputenv(QByteArray(QByteArray("PENMORIA_") + route + "_URL").constData(), url().toString().toUtf8());
}

void LoopbackProviderServer::clearRouteEnvironment() {
    for (const char* route : routeNames) {
        for (const char* suffix : {"_URL", "_KEY", "_API_KEY"})
            qunsetenv(QByteArray(QByteArray("PENMORIA_") + route + suffix).constData());
    }
}

LoopbackProviderServer::Reply LoopbackProviderServer::takeReply(const QString& path) {
    // The query is dropped before matching.
    const QString bare = path.section(QLatin1Char('?'), 0, 0);
    // Entries are tried in the order queued; the first whose path is empty (matches anything) or
    // is contained in the bare path is used once and removed.
    for (auto it = m_script.begin(); it != m_script.end(); ++it) {
        if (it->first.isEmpty() || bare.contains(it->first)) {
            Reply reply = std::move(it->second);
            m_script.erase(it);
            return reply;
        }
    }
    Reply reply;
    // Unscripted requests cycle through the default texts: with texts A and B, successive answers
    // are A, B, A.
    const QString text = m_defaultTexts[m_nextDefault % m_defaultTexts.size()];
    reply.pieces = eventsForPath(bare, wordPieces(text));
    // The rotation advances only when the path produced events, so a request to an unknown path
    // uses up no default text.
    if (!reply.pieces.isEmpty())
        ++m_nextDefault;
    reply.delayMs = m_defaultDelayMs;
    // An unknown path, or a path whose format yields no events for these pieces, gets a 404 JSON
    // error sent with Content-Length.
    if (reply.pieces.isEmpty()) {
        reply.status = 404;
        reply.contentType = "application/json";
        reply.pieces = {R"({"error":{"message":"Unknown path","type":"not_found_error"}})"};
    }
    return reply;
}

void LoopbackProviderServer::onNewConnection() {
    // One signal may stand for several pending connections, so all of them are taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackProviderServer::onReadyRead(QTcpSocket* socket) {
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    QByteArray& buffer = it.value();
    buffer.append(socket->readAll());
    // Nothing is parsed until the blank line that ends the headers has arrived.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Splitting on "\n" and trimming each line also removes the "\r" of CRLF.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = QString::fromUtf8(requestLine.value(1));
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or with nothing before it, are not headers and are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // With the headers ending at offset 100 and a Content-Length of 20, the buffer must hold 124
    // bytes before the request is complete.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return; // the body is still on its way
    request.body = buffer.mid(headerEnd + 4, contentLength);
    buffer.clear();
    // From here the socket is no longer read or watched by this object; it deletes itself when it
    // disconnects, and dropping it from m_buffers keeps the destructor from aborting an answer in
    // progress. Any bytes after the body are discarded with the buffer.
    socket->disconnect(this, nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    m_buffers.remove(socket);

    // The reply is chosen before the request is recorded and announced, so a handler of
    // requestReceived sees the request but cannot change this answer. The index is the request's
    // position in m_requests.
    const Reply reply = takeReply(request.path);
    m_requests.append(request);
    const int index = int(m_requests.size() - 1);
    Q_EMIT requestReceived(index);
    respond(socket, index, reply);
}

void LoopbackProviderServer::respond(QTcpSocket* socket, int requestIndex, const Reply& reply) {
    // The start time is kept under the request index so finishReply can set sendDuration.
    m_sendStarts.insert(requestIndex, std::chrono::steady_clock::now());
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    head += "Connection: close\r\n";
    // A status below 300 is streamed chunked, piece by piece; any other status joins its pieces
    // into one body with a Content-Length.
    const bool stream = reply.status < 300;
    if (stream) {
        head += "Cache-Control: no-cache\r\nTransfer-Encoding: chunked\r\n\r\n";
        socket->write(head);
        writePiece(socket, requestIndex, reply, 0);
        return;
    }
    const QByteArray body = reply.pieces.join();
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    socket->write(head + body);
    finishReply(socket, requestIndex, reply);
}

// The reply is taken by value so each timer lambda owns its copy. With a delay, each piece is
// written that long after the one before it: three pieces at 50 ms go out at about 50, 100 and 150
// ms, and the reply is finished after the third.
void LoopbackProviderServer::writePiece(QTcpSocket* socket, int requestIndex, Reply reply, int index) {
    // Without a delay everything goes out in one pass; with one, each piece waits its turn.
    while (index < reply.pieces.size()) {
        if (reply.delayMs > 0) {
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(reply.delayMs, this, [this, guard, requestIndex, reply, index] {
                // If the socket is gone or no longer connected, the remaining pieces and
                // finishReply are skipped.
                if (!guard || guard->state() != QAbstractSocket::ConnectedState)
                    return;
                const QByteArray& piece = reply.pieces[index];
                if (!piece.isEmpty())
                    guard->write(chunkFrame(piece));
                // Flushed so each delayed piece leaves at its own time rather than with the next
                // one.
                guard->flush();
                writePiece(guard, requestIndex, reply, index + 1);
            });
            return;
        }
        const QByteArray& piece = reply.pieces[index];
        if (!piece.isEmpty())
            socket->write(chunkFrame(piece));
        ++index;
    }
    finishReply(socket, requestIndex, reply);
}

void LoopbackProviderServer::finishReply(QTcpSocket* socket, int requestIndex, const Reply& reply) {
    // Only a streamed reply that ends as Complete gets the terminating zero chunk; other endings
    // besides Stall close the connection without it.
    if (reply.status < 300 && reply.ending == Ending::Complete)
        socket->write("0\r\n\r\n");
    // A stall flushes what was written and leaves the connection open, with no close and no
    // sendDuration recorded.
    if (reply.ending == Ending::Stall) {
        socket->flush();
        return;
    }
    // Closing waits until everything written has gone out.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, requestIndex] {
        if (socket->bytesToWrite() == 0) {
            m_requests[requestIndex].sendDuration = std::chrono::steady_clock::now() - m_sendStarts.value(requestIndex);
            socket->disconnectFromHost();
        }
    });
    // If nothing is left to write, no bytesWritten signal will come, so the duration is recorded
    // and the close is made here.
    if (socket->bytesToWrite() == 0) {
        m_requests[requestIndex].sendDuration = std::chrono::steady_clock::now() - m_sendStarts.value(requestIndex);
        socket->disconnectFromHost();
    }
}

// Each piece keeps its trailing space or newline, so joining the pieces restores the text: "Hi
// there\nyou" gives "Hi ", "there\n" and "you". An empty text gives no pieces.
QStringList LoopbackProviderServer::wordPieces(const QString& text) {
    QStringList pieces;
    QString current;
    for (const QChar c : text) {
        current.append(c);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\n')) {
            pieces.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        pieces.append(current);
    return pieces;
}

// A role chunk, one content chunk per piece, a chunk with an empty delta and finish reason "stop",
// a usage chunk with no choices, then the "[DONE]" line; with no pieces this is still five events.
QList<QByteArray> LoopbackProviderServer::chatCompletionEvents(const QStringList& pieces) {
    const auto chunk = [](const QJsonObject& delta, const QJsonValue& finish) {
        return sseData(QJsonObject{{QStringLiteral("id"), QStringLiteral("chatcmpl-loopback")},
                                   {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
                                   {QStringLiteral("model"), QStringLiteral("loopback")},
                                   {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                                                                      {QStringLiteral("delta"), delta},
                                                                                      {QStringLiteral("finish_reason"), finish}}}}});
    };
    QList<QByteArray> events;
    events.append(chunk(QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), QString()}},
                        QJsonValue::Null));
    for (const QString& piece : pieces)
        events.append(chunk(QJsonObject{{QStringLiteral("content"), piece}}, QJsonValue::Null));
    events.append(chunk(QJsonObject{}, QStringLiteral("stop")));
    events.append(sseData(QJsonObject{{QStringLiteral("id"), QStringLiteral("chatcmpl-loopback")},
                                      {QStringLiteral("choices"), QJsonArray{}},
                                      {QStringLiteral("usage"), QJsonObject{{QStringLiteral("total_tokens"), 1}}}}));
    events.append("data: [DONE]\n\n");
    return events;
}

QList<QByteArray> LoopbackProviderServer::responseEvents(const QStringList& pieces) {
    QList<QByteArray> events;
    // sequence_number is the number of events already made, so it runs 0, 1, 2 and so on; each
    // event also carries its type as the event name.
    const auto named = [&events](const char* type, QJsonObject object) {
        object.insert(QStringLiteral("type"), QLatin1StringView(type));
        object.insert(QStringLiteral("sequence_number"), int(events.size()));
        events.append(sseData(object, type));
    };
    named("response.created", {{QStringLiteral("response"), QJsonObject{{QStringLiteral("status"), QStringLiteral("in_progress")}}}});
    named("response.in_progress", {});
    for (const QString& piece : pieces)
        named("response.output_text.delta", {{QStringLiteral("output_index"), 0}, {QStringLiteral("delta"), piece}});
    // The done event carries the full text, the pieces joined.
    named("response.output_text.done", {{QStringLiteral("text"), pieces.join(QString())}});
    named("response.completed", {{QStringLiteral("response"), QJsonObject{{QStringLiteral("status"), QStringLiteral("completed")}}}});
    return events;
}

QList<QByteArray> LoopbackProviderServer::messageEvents(const QStringList& pieces) {
    QList<QByteArray> events;
    // These events carry no sequence number; the ping comes before the first delta.
    const auto named = [&events](const char* type, QJsonObject object) {
        object.insert(QStringLiteral("type"), QLatin1StringView(type));
        events.append(sseData(object, type));
    };
    named("message_start", {{QStringLiteral("message"), QJsonObject{{QStringLiteral("role"), QStringLiteral("assistant")}}}});
    named("content_block_start", {{QStringLiteral("index"), 0},
                                  {QStringLiteral("content_block"), QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                                                                {QStringLiteral("text"), QString()}}}});
    named("ping", {});
    for (const QString& piece : pieces)
        named("content_block_delta", {{QStringLiteral("index"), 0},
                                      {QStringLiteral("delta"), QJsonObject{{QStringLiteral("type"), QStringLiteral("text_delta")},
                                                                            {QStringLiteral("text"), piece}}}});
    named("content_block_stop", {{QStringLiteral("index"), 0}});
    named("message_delta", {{QStringLiteral("delta"), QJsonObject{{QStringLiteral("stop_reason"), QStringLiteral("end_turn")}}}});
    named("message_stop", {});
    return events;
}

QList<QByteArray> LoopbackProviderServer::generateContentEvents(const QStringList& pieces) {
    QList<QByteArray> events;
    // One event per piece, and only the last carries finishReason STOP; with no pieces there are
    // no events, so takeReply answers 404 for an empty default text on this path.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QJsonObject candidate{{QStringLiteral("content"),
                               QJsonObject{{QStringLiteral("role"), QStringLiteral("model")},
                                           {QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), pieces[i]}}}}}},
                              {QStringLiteral("index"), 0}};
        if (i + 1 == pieces.size())
            candidate.insert(QStringLiteral("finishReason"), QStringLiteral("STOP"));
        events.append(sseData(QJsonObject{{QStringLiteral("candidates"), QJsonArray{candidate}}}));
    }
    return events;
}

// Matched by substring, in this order; a path matching none gives no events, which takeReply turns
// into a 404.
QList<QByteArray> LoopbackProviderServer::eventsForPath(const QString& path, const QStringList& pieces) {
    if (path.contains(QLatin1StringView("/v1/chat/completions")))
        return chatCompletionEvents(pieces);
    if (path.contains(QLatin1StringView("/v1/responses")))
        return responseEvents(pieces);
    if (path.contains(QLatin1StringView("/v1/messages")))
        return messageEvents(pieces);
    if (path.contains(QLatin1StringView(":streamGenerateContent")))
        return generateContentEvents(pieces);
    return {};
}
