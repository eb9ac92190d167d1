#pragma once

#include "AIModel.h"
#include "ChatBubble.h"
#include "ClientError.h"
#include "RouteConfiguration.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

template <typename Chunk> class ChunkStream;

// The handle of one running generation: cancel() stops its request at once. A cancelled generation
// publishes nothing and keeps the text that had arrived; it still ends through finished().
class StreamTask : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void finished();
    void cancelRequested();

private:
    friend class ChatProvider;
    void markFinished();

    bool m_cancelled = false;
    bool m_finished = false;
};

// The generation service: sends one prompt with the fixed system prompt through the route of the
// chosen model's provider, appends the streamed text to `response` and into the answer bubble, and
// turns every failure into one user-visible message. All of it runs on the GUI thread; the network
// is asynchronous, so a generation is a coroutine there and needs no thread of its own.
class ChatProvider : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString response READ response WRITE setResponse NOTIFY responseChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool fetchFailed READ fetchFailed WRITE setFetchFailed NOTIFY fetchFailedChanged)

public:
    using RouteResult = std::optional<ClientError>;

    static constexpr std::chrono::milliseconds defaultRequestTimeout{60000};

    explicit ChatProvider(QObject* parent = nullptr);
    ~ChatProvider() override;

    // One-time set-up at start-up: the client kit's configuration.
    static void configureClientKit();

    static QString systemMessage();
    static int maxTokens(const AIModel& model);

    QString response() const { return m_response; }
    void setResponse(const QString& response);
    QString errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const QString& message);
    bool fetchFailed() const { return m_fetchFailed; }
    void setFetchFailed(bool failed);

    // Empties `response`, then runs one request and returns when it has ended (finished, failed or
    // cancelled). errorMessage and fetchFailed are left as they are unless this request fails.
    QCoro::Task<> generate(QString prompt, ModelType type, ChatBubblePtr bubble, bool searchEnabled);

    // The running generation, replaced by each generate(); a handle stored earlier is released, not cancelled.
    std::shared_ptr<StreamTask> streamTask() const { return m_streamTask; }
    Q_INVOKABLE void cancelStreamTask();

    // The wait the routes give the client kit (tests shorten it).
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_requestTimeout = timeout; }

    // The steps of a generation, each on the GUI thread.
    QCoro::Task<> performRequest(AIModel model, QString prompt, ChatBubblePtr bubble, std::shared_ptr<StreamTask> task);
    QCoro::Task<RouteResult> streamOpenAICompatible(QString prompt, AIModel model, ChatBubblePtr bubble,
                                                    std::shared_ptr<StreamTask> task);
    QCoro::Task<RouteResult> streamWebSearch(QString prompt, AIModel model, ChatBubblePtr bubble,
                                             std::shared_ptr<StreamTask> task);
    QCoro::Task<RouteResult> streamAnthropic(QString prompt, AIModel model, ChatBubblePtr bubble,
                                             std::shared_ptr<StreamTask> task);
    QCoro::Task<RouteResult> streamGemini(QString prompt, AIModel model, ChatBubblePtr bubble,
                                          std::shared_ptr<StreamTask> task);
    void appendText(const QString& piece, const ChatBubblePtr& bubble);
    void handleStreamError(const ClientError& error);
    static QString statusMessage(int statusCode);
    // An error reply's body as shown: its first shownBodyLength characters, then an ellipsis.
    static constexpr qsizetype shownBodyLength = 400;
    static QString shownBody(const QString& body);
    void publishError(const ClientError& error);

Q_SIGNALS:
    void responseChanged();
    void errorMessageChanged();
    void fetchFailedChanged();
    // After each piece has been appended (the bubble's text already holds the whole response).
    void pieceAppended();

private:
    QCoro::Task<> runTask(std::shared_ptr<StreamTask> task, AIModel model, QString prompt, ChatBubblePtr bubble);
    // The route's endpoint once the secret store has answered; a cancel meanwhile wins.
    QCoro::Task<RouteConfiguration::Resolved> routeEndpoint(ProviderRoute route, std::shared_ptr<StreamTask> task);
    template <typename Chunk, typename TextOf>
    QCoro::Task<RouteResult> readStream(ChunkStream<Chunk> stream, TextOf textOf, ChatBubblePtr bubble,
                                        std::shared_ptr<StreamTask> task);

    QString m_response;
    QString m_errorMessage;
    bool m_fetchFailed = false;
    std::shared_ptr<StreamTask> m_streamTask;
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
};
