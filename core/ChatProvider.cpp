/*
 * Streams one model answer into the chat and publishes it through the response, errorMessage and
 * fetchFailed properties. generate() clears the response, resolves the model and starts runTask as
 * a detached coroutine tracked by a shared StreamTask, then waits for that task's finished signal.
 * performRequest picks a route by provider; each route builds its request body, awaits its
 * endpoint from RouteConfiguration and hands the service's chunk stream to readStream, which
 * appends each text piece to m_response and to the shared bubble. A failed route returns its
 * ClientError, which handleStreamError turns into a message, and cancelling the StreamTask
 * interrupts both the endpoint wait and the stream.
 */
#include "ChatProvider.h"

#include "ChunkStream.h"
#include "ClientKit.h"
#include "Console.h"
#include "Secrets.h"
#include "Services.h"

#include <QCoroSignal>
#include <QPointer>

namespace {

// Chunks without content give an empty string, which readStream skips.
QString chatCompletionText(const ChatCompletionChunk& chunk) {
    return chunk.firstChoiceContent.value_or(QString());
}

QString responseEventText(const ResponseStreamEvent& event) {
    // Only text-delta events carry output; every other event type yields an empty string.
    return event.type == QLatin1StringView("response.output_text.delta") ? event.delta : QString();
}

QString messageEventText(const MessageStreamEvent& event) {
    // Both the event type and the delta type must match, so other delta kinds add nothing.
    return event.type == QLatin1StringView("content_block_delta") && event.deltaType == QLatin1StringView("text_delta")
               ? event.text
               : QString();
}

QString generateContentText(const GenerateContentResponse& response) {
    // All text parts of the first candidate, joined with no separator.
    return response.firstCandidateTexts.join(QString());
}

} // namespace

// Repeat calls do nothing, and a task that already finished is only flagged, so cancelRequested is
// never emitted after finished.
void StreamTask::cancel() {
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (!m_finished)
        Q_EMIT cancelRequested();
}

// Guarded so finished is emitted at most once, even if called again.
void StreamTask::markFinished() {
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished();
}

ChatProvider::ChatProvider(QObject* parent) : QObject(parent) {}

ChatProvider::~ChatProvider() {
    // The running request stops; it finds this provider gone and publishes nothing.
    if (m_streamTask)
        m_streamTask->cancel();
}

void ChatProvider::configureClientKit() {
    // Applied process-wide through ClientKit::configure: debug-level logging, with request and
    // response bodies kept out of the log.
    ClientKit::Configuration configuration;
    configuration.logLevel = ClientKit::LogLevel::Debug;
    configuration.printRequestBodies = false;
    configuration.printResponseBodies = false;
    configuration.resolveDNSOverHTTPS = true;
    configuration.useStableID = true;
    ClientKit::configure(configuration);
}

QString ChatProvider::systemMessage() {
    return QStringLiteral("You are a helpful writer, assistant, and chatbot. Deliver detailed, clear, concise, and "
                          "informative content based on the user\u2019s prompt. Avoid conversational fillers and "
                          "explanations. Focus exclusively on providing the requested content.");
}

int ChatProvider::maxTokens(const AIModel& model) {
    // Only the gpt4o type gets 4096; every other type, the search type included, gets 10000.
    return model.type == ModelType::gpt4o ? 4096 : 10000;
}

void ChatProvider::setResponse(const QString& response) {
    // Each setter emits its signal only when the value actually changes.
    if (m_response == response)
        return;
    m_response = response;
    Q_EMIT responseChanged();
}

void ChatProvider::setErrorMessage(const QString& message) {
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void ChatProvider::setFetchFailed(bool failed) {
    if (m_fetchFailed == failed)
        return;
    m_fetchFailed = failed;
    Q_EMIT fetchFailedChanged();
}

void ChatProvider::cancelStreamTask() {
    // Only the current task is cancelled; StreamTask::cancel ignores a second call.
    if (m_streamTask)
        m_streamTask->cancel();
}

// Parameters are taken by value because a coroutine keeps its own copies across suspensions;
// references could dangle once the caller's values go away.
QCoro::Task<> ChatProvider::generate(QString prompt, ModelType type, ChatBubblePtr bubble, bool searchEnabled) {
    // Cleared first so the views show an empty answer before the request starts.
    setResponse(QString());
    const AIModel model = AIModel::resolve(type, searchEnabled);
    auto task = std::make_shared<StreamTask>();
    m_streamTask = task;
    runTask(task, model, std::move(prompt), std::move(bubble)); // runs on by itself, like a detached task
    // runTask returns at its first suspension; if the request already ended by then, isFinished is
    // true and generate returns at once, otherwise it waits for finished, which runTask emits
    // through markFinished.
    const std::shared_ptr<StreamTask> current = m_streamTask;
    if (current && !current->isFinished())
        co_await qCoro(current.get(), &StreamTask::finished);
}

// markFinished runs once performRequest returns, whatever its outcome, so the wait in generate
// ends for success, error and cancel alike.
QCoro::Task<> ChatProvider::runTask(std::shared_ptr<StreamTask> task, AIModel model, QString prompt, ChatBubblePtr bubble) {
    co_await performRequest(std::move(model), std::move(prompt), std::move(bubble), task);
    task->markFinished();
}

QCoro::Task<> ChatProvider::performRequest(AIModel model, QString prompt, ChatBubblePtr bubble,
                                           std::shared_ptr<StreamTask> task) {
    // The provider may be destroyed while a route is awaited; the QPointer turns null then and the
    // error is dropped instead of published.
    QPointer<ChatProvider> self(this);
    RouteResult error;
    switch (model.provider) {
    // The first two providers use the same completion protocol and share one route function, which
    // picks its endpoint from the provider.
    case AIModelProvider::openAI:
    case AIModelProvider::spaceXAI:
        error = co_await streamOpenAICompatible(std::move(prompt), std::move(model), std::move(bubble), task);
        break;
    case AIModelProvider::anthropic:
        error = co_await streamAnthropic(std::move(prompt), std::move(model), std::move(bubble), task);
        break;
    case AIModelProvider::google:
        error = co_await streamGemini(std::move(prompt), std::move(model), std::move(bubble), task);
        break;
    }
    // An empty RouteResult means there is nothing to report, such as a normal end of the stream.
    if (error && self)
        handleStreamError(*error);
}

// Each route spells out its own few lines of endpoint, service and stream: handing a lambda to a
// coroutine instead trips GCC 12, which destroys a closure parameter of a coroutine twice.
QCoro::Task<RouteConfiguration::Resolved> ChatProvider::routeEndpoint(ProviderRoute route, std::shared_ptr<StreamTask> task) {
    // The first request may wait for the secret store; a cancel meanwhile ends it at once.
    WaitCanceller canceller;
    // The check after connecting catches a cancel that came before the connection existed, which
    // the signal alone would miss; the connection ends when the canceller is destroyed with this
    // coroutine frame.
    connect(task.get(), &StreamTask::cancelRequested, &canceller, &WaitCanceller::cancel);
    if (task->isCancelled())
        canceller.cancel();
    // Resolves to either a ClientError or a ServiceEndpoint; each route checks for the error
    // first.
    co_return co_await RouteConfiguration::shared().endpoint(route, &canceller);
}

template <typename Chunk, typename TextOf>
QCoro::Task<ChatProvider::RouteResult> ChatProvider::readStream(ChunkStream<Chunk> stream, TextOf textOf,
                                                                ChatBubblePtr bubble, std::shared_ptr<StreamTask> task) {
    QPointer<ChatProvider> self(this);
    // A cancel stops the stream itself; the connection lasts only as long as the stream's context
    // object.
    connect(task.get(), &StreamTask::cancelRequested, stream.context(), [&stream] { stream.cancel(); });
    for (;;) {
        // Each pass waits for the next item: an error ends the read with that error, an empty item
        // marks the end of the stream, and a chunk's text, if any, is appended.
        StreamNext<Chunk> next = co_await stream.next();
        // Checked after every resume, because the provider can be destroyed while the stream
        // waits.
        if (!self)
            co_return std::nullopt; // the provider is gone: nobody is left to tell
        if (next.error)
            co_return next.error;
        if (!next.chunk)
            co_return std::nullopt;
        const QString text = textOf(*next.chunk);
        if (!text.isEmpty())
            appendText(text, bubble);
    }
}

QCoro::Task<ChatProvider::RouteResult> ChatProvider::streamOpenAICompatible(QString prompt, AIModel model, ChatBubblePtr bubble,
                                                                            std::shared_ptr<StreamTask> task) {
    // Any other provider returns no error and streams nothing.
    if (model.provider != AIModelProvider::openAI && model.provider != AIModelProvider::spaceXAI)
        co_return std::nullopt;
    // The search type is sent as a response request with a web search tool instead of a chat
    // completion.
    if (model.type == ModelType::gpt4oSearch)
        co_return co_await streamWebSearch(std::move(prompt), std::move(model), std::move(bubble), task);
    const ProviderRoute route = model.provider == AIModelProvider::openAI ? ProviderRoute::OpenAI : ProviderRoute::SpaceXAI;
    ChatCompletionRequestBody body;
    body.model = model.modelID;
    // The system message goes first, then the user's prompt, as a two-message conversation.
    body.messages = {{QStringLiteral("system"), systemMessage()}, {QStringLiteral("user"), prompt}};
    body.maxCompletionTokens = maxTokens(model);

    const RouteConfiguration::Resolved endpoint = co_await routeEndpoint(route, task);
    // A route whose endpoint could not be resolved ends here with its error, before any service is
    // made.
    if (const ClientError* error = std::get_if<ClientError>(&endpoint))
        co_return *error;
    const OpenAIService service(std::get<ServiceEndpoint>(endpoint));
    co_return co_await readStream(service.streamingChatCompletionRequest(body, m_requestTimeout, {}),
                                  &chatCompletionText, std::move(bubble), std::move(task));
}

QCoro::Task<ChatProvider::RouteResult> ChatProvider::streamWebSearch(QString prompt, AIModel model, ChatBubblePtr bubble,
                                                                     std::shared_ptr<StreamTask> task) {
    ResponseRequestBody body;
    body.model = model.modelID;
    body.input = prompt;
    body.instructions = systemMessage();
    body.maxOutputTokens = maxTokens(model);
    body.tools = {ResponseRequestBody::WebSearchTool{QStringLiteral("medium")}};

    const RouteConfiguration::Resolved endpoint = co_await routeEndpoint(ProviderRoute::OpenAI, task);
    if (const ClientError* error = std::get_if<ClientError>(&endpoint))
        co_return *error;
    const OpenAIService service(std::get<ServiceEndpoint>(endpoint));
    co_return co_await readStream(service.streamingResponseRequest(body, m_requestTimeout, {}),
                                  &responseEventText, std::move(bubble), std::move(task));
}

QCoro::Task<ChatProvider::RouteResult> ChatProvider::streamAnthropic(QString prompt, AIModel model, ChatBubblePtr bubble,
                                                                     std::shared_ptr<StreamTask> task) {
    MessageRequestBody body;
    body.model = model.modelID;
    body.maxTokens = maxTokens(model);
    body.messages = {{QStringLiteral("user"), prompt}};
    // This route carries the system message in its own field rather than as a message.
    body.system = systemMessage();

    const RouteConfiguration::Resolved endpoint = co_await routeEndpoint(ProviderRoute::Anthropic, task);
    if (const ClientError* error = std::get_if<ClientError>(&endpoint))
        co_return *error;
    const AnthropicService service(std::get<ServiceEndpoint>(endpoint));
    co_return co_await readStream(service.streamingMessageRequest(body, m_requestTimeout, {}),
                                  &messageEventText, std::move(bubble), std::move(task));
}

QCoro::Task<ChatProvider::RouteResult> ChatProvider::streamGemini(QString prompt, AIModel model, ChatBubblePtr bubble,
                                                                  std::shared_ptr<StreamTask> task) {
    GenerateContentRequestBody body;
    body.contents = {{QStringLiteral("user"), {prompt}}};
    body.systemInstruction = GenerateContentRequestBody::Content{QStringLiteral("system"), {systemMessage()}};
    body.maxOutputTokens = maxTokens(model);

    const RouteConfiguration::Resolved endpoint = co_await routeEndpoint(ProviderRoute::Gemini, task);
    if (const ClientError* error = std::get_if<ClientError>(&endpoint))
        co_return *error;
    const GeminiService service(std::get<ServiceEndpoint>(endpoint));
    // This route passes the model id with the request call rather than in the body.
    co_return co_await readStream(service.generateStreamingContentRequest(body, model.modelID, m_requestTimeout),
                                  &generateContentText, std::move(bubble), std::move(task));
}

void ChatProvider::appendText(const QString& piece, const ChatBubblePtr& bubble) {
    if (piece.isEmpty())
        return;
    // The bubble shares the response's buffer; letting go of it first keeps the append in place
    // instead of copying the whole answer for every piece.
    if (bubble)
        bubble->text = QString();
    // Every piece grows m_response and the bubble is set to the whole text so far; each piece
    // emits responseChanged, then pieceAppended.
    m_response.append(piece);
    if (bubble)
        bubble->text = m_response;
    Q_EMIT responseChanged();
    Q_EMIT pieceAppended();
}

QString ChatProvider::shownBody(const QString& body) {
    // Bodies up to shownBodyLength characters pass unchanged; a longer body keeps its first
    // shownBodyLength characters plus one ellipsis character.
    if (body.size() <= shownBodyLength)
        return body;
    return body.left(shownBodyLength) + QStringLiteral("\u2026");
}

void ChatProvider::handleStreamError(const ClientError& error) {
    // A request that got an error status logs the status with the shortened body, then shows the
    // status message followed by that body.
    if (error.isUnsuccessfulRequest()) {
        const QString body = shownBody(error.body());
        Console::print(QStringLiteral("Received ") + QString::number(error.statusCode()) + QStringLiteral(" with body: ") + body);
        // A body that echoes a configured key must not show it.
        setErrorMessage(Secrets::scrub(statusMessage(error.statusCode()) + body));
        setFetchFailed(true);
        return;
    }
    Console::print(QStringLiteral("Streaming error: ") + error.localizedDescription());
    // Either the error code or its kind can mark a cancellation; cancels are only logged, so the
    // user sees no error message.
    if (error.code() == ClientError::cancelledCode || error.kind() == ClientError::Kind::Cancelled) {
        Console::print(QStringLiteral("Request was cancelled by the user"));
        return;
    }
    // Any other failure gets the generic message.
    publishError(error);
}

QString ChatProvider::statusMessage(int statusCode) {
    // Checked in order: 429, then the 500 to 599 range, then 401; anything else, such as 404, gets
    // the general message.
    if (statusCode == 429)
        return QStringLiteral("You're sending too many requests. Please wait and try again later.\n\nError: ");
    if (statusCode >= 500 && statusCode <= 599)
        return QStringLiteral("Our servers are having issues right now. Check the status page or try again shortly.\n\nError: ");
    if (statusCode == 401)
        return QStringLiteral("Authentication failed. Please log in again or contact support.\n\nError: ");
    return QStringLiteral("We couldn't process your request right now. Please try again later.\n\nError: ");
}

void ChatProvider::publishError(const ClientError& error) {
    // The error's description is scrubbed as well, and fetchFailed is set after the message.
    setErrorMessage(Secrets::scrub(QStringLiteral("Something went wrong while generating your content. Please try again.\n\nError: ") +
                                   error.localizedDescription()));
    setFetchFailed(true);
}
