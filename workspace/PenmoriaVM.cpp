/*
 * Holds the chat screen's state and drives each request. sendPrompt appends the user's bubble and
 * starts generateResponse, which checks the prompt against a grapheme limit, appends an empty
 * answer bubble that the ChatProvider writes into, and redraws that row as pieces arrive. When
 * generation ends, it saves the prompt and answer as a PNContent record, or drops the bubble if
 * the answer is empty. m_answerBubble, m_answerProvider and m_clearedAnswerText are shared by that
 * coroutine, clearChat and endRunningAnswer; whichever resets m_answerBubble first does the save.
 * Imports read a file on a worker through TextImport, then turn it into plain text for the prompt.
 * Settings live in the standard UserDefaults, and onSettingChanged turns their changes into this
 * object's signals.
 */
#include "PenmoriaVM.h"

#include "ChatProvider.h"
#include "Console.h"
#include "Haptics.h"
#include "MarkdownBounded.h"
#include "PNContent.h"
#include "PersistenceController.h"
#include "ReviewRequest.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextBoundaryFinder>

// Keys in the standard UserDefaults; onSettingChanged compares each changed key with these to pick
// the signal to emit.
const QString PenmoriaVM::appOpenCountKey = QStringLiteral("appOpenCount");
const QString PenmoriaVM::firstAppOpenKey = QStringLiteral("firstAppOpen");
const QString PenmoriaVM::onboardingPresentedKey = QStringLiteral("onboardingPresented");
const QString PenmoriaVM::selectedModelKey = QStringLiteral("selectedModel2");
const QString PenmoriaVM::searchEnabledKey = QStringLiteral("searchEnabled");

namespace {

// Indexed by ModelType position.
constexpr int kPromptLimits[] = {7500, 10000, 15000, 15000, 15000, 20000, 20000, 20000, 20000, 20000, 15000};
// With search on, this one limit applies whatever the model (see promptCharacterLimit).
constexpr int kSearchPromptLimit = 15000;

UserDefaults& defaults() {
    return UserDefaults::standard();
}

// Assigns and notifies only on a real change.
template <typename T, typename Signal>
void publish(PenmoriaVM* vm, T& field, const T& value, Signal changed) {
    // Comparing first means a setter called with the current value emits nothing; for example,
    // setIsLoading(false) while idle stays silent.
    if (field == value)
        return;
    field = value;
    // changed is a pointer to a member signal, invoked on vm.
    Q_EMIT(vm->*changed)();
}

} // namespace

PenmoriaVM::PenmoriaVM(QObject* parent) : QObject(parent) {
    // The scroll timer exists from the start, as the screen subscribes to it at once.
    m_timer.setInterval(1000);
    // A precise timer keeps each tick close to the full second, instead of letting it drift by a
    // few percent as a coarse timer may.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PenmoriaVM::timerTick);
    m_timer.start();
    // Every settings write, from these setters or from elsewhere, comes back through
    // onSettingChanged, which is how the settings properties notify.
    connect(&defaults(), &UserDefaults::valueChanged, this, &PenmoriaVM::onSettingChanged);
    // The exporter's state is forwarded as this object's own signals, so the screen binds to one
    // object.
    connect(&m_exporter, &MessageExporter::fileTypeChanged, this, &PenmoriaVM::exportingFileTypeChanged);
    connect(&m_exporter, &MessageExporter::documentChanged, this, &PenmoriaVM::exportingDocumentChanged);
    connect(&m_exporter, &MessageExporter::presentedChanged, this, &PenmoriaVM::fileExporterPresentedChanged);
    // Quitting (the window's close, SIGTERM) ends the event loop before the request could finish.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &PenmoriaVM::endRunningAnswer);
}

PenmoriaVM::~PenmoriaVM() {
    // Saves a still-running answer before this object goes; it does nothing when no answer is
    // running.
    endRunningAnswer();
}

ObjectContext& PenmoriaVM::viewContext() {
    // A context set on this object wins; otherwise the shared persistence controller's view
    // context is used.
    return m_viewContext ? *m_viewContext : PersistenceController::shared().viewContext();
}

QClipboard* PenmoriaVM::pasteboard() const {
    return QGuiApplication::clipboard();
}

ChatProvider* PenmoriaVM::providerFrom(QObject* object) {
    // Gives null for anything that is not a ChatProvider; generateResponse then ends without an
    // answer.
    return qobject_cast<ChatProvider*>(object);
}

// MARK: - The road of one request

void PenmoriaVM::sendPrompt(QObject* provider) {
    sendPrompt(providerFrom(provider));
}

void PenmoriaVM::sendPrompt(ChatProvider* provider) {
    // A blank or whitespace-only prompt, or a request already loading, is ignored, so sendPrompt
    // never starts a second request.
    if (m_prompt.trimmed().isEmpty())
        return;
    if (m_isLoading)
        return;
    appendBubble(m_prompt, false);
    generateResponse(provider); // runs on by itself; this returns at its first suspension
}

void PenmoriaVM::retryGeneration(QObject* provider) {
    // Skips sendPrompt's checks and adds no user bubble: the current prompt is asked again.
    generateResponse(providerFrom(provider));
}

QCoro::Task<> PenmoriaVM::generateResponse(ChatProvider* provider) {
    // Guards for a suspended coroutine: the view model or the provider may be destroyed while
    // generation is awaited.
    const QPointer<PenmoriaVM> self(this);
    const QPointer<ChatProvider> chatProvider(provider);
    setDidFinishGeneratingBubble(false);
    replaceTimer();
    setIsLoading(true);

    // Counted in graphemes, so "e" plus a combining accent counts once, as the user sees it.
    const int count = characterCount(m_prompt);
    const int limit = promptCharacterLimit();
    // Over the limit, the provider carries the error for the screen and loading ends before any
    // answer bubble exists. For example, 10250 against 10000 asks the user to remove 250
    // characters.
    if (count > limit) {
        if (chatProvider) {
            chatProvider->setErrorMessage(promptTooLongMessage(count, limit));
            chatProvider->setFetchFailed(true);
        }
        stopGenerating();
        co_return;
    }

    appendBubble(QString(), true);
    if (!chatProvider) { // no service to answer: the request ends as one that got no text
        m_chatBubbles.removeLast();
        stopGenerating();
        co_return;
    }
    // The same shared object the provider writes into, so the list shows the answer as it grows.
    const ChatBubblePtr bubble = m_chatBubbles.last();
    m_clearedAnswerText.clear();
    // From here on, endRunningAnswer can save this bubble's text if the request never finishes.
    m_answerBubble = bubble;
    m_answerProvider = chatProvider;
    // Only the answer's row is redrawn as pieces arrive; a cleared chat no longer lists it.
    const QMetaObject::Connection redraw = connect(chatProvider, &ChatProvider::responseChanged, this, [this, bubble] {
        m_chatBubbles.textChanged(m_chatBubbles.rowOf(bubble.get()));
    });

    QCoro::Task<> generation = chatProvider->generate(m_prompt, selectedModel(), bubble, searchEnabled());
    co_await generation;

    // If the view model was destroyed during the await, any member access would be undefined, so
    // the coroutine just ends.
    if (!self)
        co_return;
    disconnect(redraw);
    if (m_answerBubble != bubble) { // saved already, as the screen went away
        stopGenerating();
        co_return;
    }
    // Resetting before the save keeps endRunningAnswer from saving this answer a second time.
    m_answerBubble.reset();
    // Text set aside by clearChat comes first, then what the provider holds now; for example,
    // "Hello " set aside and "world" after the clear give "Hello world".
    const QString answer = m_clearedAnswerText + (chatProvider ? chatProvider->response() : QString());
    m_clearedAnswerText.clear();
    if (!answer.isEmpty()) {
        saveResponse(answer);
        ReviewRequest::shared().request();
        successHapticIfEnabled();
    } else {
        // Nothing to save: the empty answer bubble is taken off the list.
        m_chatBubbles.removeLast();
    }
    stopGenerating();
}

// Ends loading and the timer and marks the answer done; every path out of generateResponse ends
// here.
void PenmoriaVM::stopGenerating() {
    setIsLoading(false);
    stopTimer();
    setDidFinishGeneratingBubble(true);
}

// Creates a record of the current prompt and this answer, then saves the context. A returned error
// is one known at once; onDisk hears the outcome otherwise, as saveResponse shows.
std::optional<StoreError> PenmoriaVM::insertAndSave(const QString& answer,
                                                    std::function<void(std::optional<StoreError>)> onDisk) {
    ObjectContext& context = viewContext();
    const PNContentPtr record = context.insert<PNContent>();
    record->setId(QUuid::createUuid());
    record->setPrompt(m_prompt);
    record->setResponse(answer);
    record->setCreatedAt(QDateTime::currentDateTime());
    return context.save(std::move(onDisk));
}

void PenmoriaVM::endRunningAnswer() {
    if (!m_answerBubble)
        return;
    // The bubble shares the provider's text; a cleared chat keeps the earlier part apart.
    const QString answer = m_clearedAnswerText + m_answerBubble->text;
    // Reset first, so the coroutine, when it resumes, sees a different m_answerBubble and does not
    // save again.
    m_answerBubble.reset();
    m_clearedAnswerText.clear();
    if (m_answerProvider)
        m_answerProvider->cancelStreamTask();
    if (answer.isEmpty())
        return;
    // No next turn may come: the outcome is printed now.
    const std::optional<StoreError> error = insertAndSave(answer);
    Console::print(error ? error->description() : QStringLiteral("\u2705 Saved Response"));
}

void PenmoriaVM::saveResponse(const QString& answer) {
    // The outcome is handled on a later turn, after the request has stopped loading: once the
    // answer is on the disk, whose sync a worker waits for instead of the frames at the answer's end.
    const QPointer<PenmoriaVM> self(this);
    const auto handle = [self](const std::optional<StoreError>& error) {
        if (!self)
            return;
        if (error) {
            Console::print(error->description());
            return;
        }
        Console::print(QStringLiteral("\u2705 Saved Response"));
        // The prompt is cleared only after a successful save, so a failed save leaves it in place.
        self->setPrompt(QString());
    };
    if (const std::optional<StoreError> error = insertAndSave(answer, handle))
        QTimer::singleShot(0, this, [handle, error] { handle(error); });
}

void PenmoriaVM::appendBubble(const QString& text, bool isResponse) {
    m_chatBubbles.append(std::make_shared<ChatBubble>(QUuid::createUuid(), text, isResponse));
}

int PenmoriaVM::characterCount(const QString& text) {
    if (text.isEmpty())
        return 0;
    // Each step to the next boundary counts one grapheme until toNextBoundary gives -1 at the end;
    // "e" plus an accent, then "x", gives boundaries 2 and 3, so the count is 2.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() > 0)
        ++count;
    return count;
}

QString PenmoriaVM::promptTooLongMessage(int count, int limit) {
    // For count 10250 and limit 10000 the message ends "reduce your text by 250 characters."
    // followed by "Characters: 10250/10000".
    return QStringLiteral("Maximum prompt character count exceeded. Please reduce your text by ")
           + QString::number(count - limit) + QStringLiteral(" characters.\n\nCharacters: ") + QString::number(count)
           + QLatin1Char('/') + QString::number(limit);
}

int PenmoriaVM::promptCharacterLimit() const {
    if (searchEnabled())
        return kSearchPromptLimit;
    // The model's position indexes kPromptLimits, so every ModelType position must fall inside
    // that table.
    return kPromptLimits[ModelTypes::position(selectedModel())];
}

// MARK: - Bubble actions

void PenmoriaVM::copyText(const QString& text) {
    selectionHapticIfEnabled();
    // Bounded: an answer can hold Markdown that takes cmark very long; the raw text is copied then.
    Markdown::renderBounded(text, Markdown::Rendering::plainText, this,
                            [this](const QString& plain) { pasteboard()->setText(plain); });
}

void PenmoriaVM::regenerate(const QString& bubbleId, QObject* provider) {
    // An id that matches no listed bubble does nothing.
    const int row = m_chatBubbles.rowOf(QUuid::fromString(bubbleId));
    if (row < 0)
        return;
    regenerate(*m_chatBubbles.bubbles().at(row), providerFrom(provider));
}

void PenmoriaVM::regenerate(const ChatBubble& bubble, ChatProvider* provider) {
    const int row = m_chatBubbles.rowOf(bubble.id);
    // The bubble just above is resent as the prompt; for example, an answer at row 3 resends row
    // 2's text. Row 0 has nothing above it, so it is skipped, as is an unlisted bubble. sendPrompt
    // still refuses while a request is loading.
    if (row <= 0)
        return;
    setPrompt(m_chatBubbles.bubbles().at(row - 1)->text);
    sendPrompt(provider);
}

void PenmoriaVM::clearChat(QObject* provider) {
    clearChat(providerFrom(provider));
}

void PenmoriaVM::clearChat(ChatProvider* provider) {
    setPrompt(QString());
    if (provider) {
        // A running answer goes on and is still saved whole, though it is no longer shown.
        if (m_isLoading)
            m_clearedAnswerText += provider->response();
        // The visible text restarts empty, and later pieces fill the bubble afresh while the
        // earlier part waits in m_clearedAnswerText.
        provider->setResponse(QString());
        if (m_answerBubble)
            m_answerBubble->text.clear();
    }
    // m_answerBubble and the provider still hold the answer bubble, but rowOf now gives -1 for it,
    // so redraws are dropped.
    m_chatBubbles.clear();
}

void PenmoriaVM::exportMessage(const QString& text, const QString& typeIdentifier) {
    m_exporter.exportMessage(text, typeIdentifier);
}

void PenmoriaVM::exportToFile(const QUrl& url) {
    m_exporter.exportToFile(url);
}

void PenmoriaVM::exportFailed(const QString& description) {
    Console::print(description);
}

// MARK: - Screen

void PenmoriaVM::handleAppOpen() {
    // Once firstAppOpen is stored as true, later calls return here, so the counting and the
    // onboarding check run only while it is false.
    if (firstAppOpen())
        return;
    setAppOpenCount(appOpenCount() + 1);
    Console::print(QStringLiteral("App Open Count: ") + QString::number(appOpenCount()));
    // Onboarding is presented 200 ms later, and only if it has not been shown before.
    QTimer::singleShot(200, this, [this] {
        if (!onboardingShown())
            setOnboardingViewPresented(true);
    });
    setFirstAppOpen(true);
}

void PenmoriaVM::pasteText() {
    selectionHapticIfEnabled();
    const QString text = pasteboard()->text();
    // Empty clipboard text leaves the prompt as it is; other text replaces the prompt on a later
    // turn of the event loop.
    if (text.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, text] { setPrompt(text); });
}

void PenmoriaVM::stopTimerIfIdle() {
    if (!m_isLoading)
        stopTimer();
}

void PenmoriaVM::replaceUnselectableModel() {
    // Falls back to gpt4o, the same default that selectedModel uses when nothing is stored.
    if (!AIModel::isSelectable(selectedModel()))
        setSelectedModel(ModelType::gpt4o);
}

void PenmoriaVM::replaceTimer() {
    const bool wasRunning = m_timer.isActive();
    m_timer.start(); // restarts: the previous timer's ticks end here
    // timerReplaced fires on every call; timerRunningChanged fires only when the timer had been
    // stopped.
    Q_EMIT timerReplaced();
    if (!wasRunning)
        Q_EMIT timerRunningChanged();
}

void PenmoriaVM::stopTimer() {
    // Notifies only on a real change from running to stopped.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Q_EMIT timerRunningChanged();
}

// MARK: - Import

// The task is made apart from its co_await: GCC 12 mishandles temporaries inside co_await expressions.
QCoro::Task<TextImport::Result> PenmoriaVM::readInBackground(const QString& path) {
    std::function<TextImport::Result()> work = [path] { return TextImport::readFile(path); };
    // Uses runBounded's default bound; a timeout comes back as Failure::timedOut, like any other
    // failure.
    return TextImport::runBounded(std::move(work));
}

QCoro::Task<std::optional<QString>> PenmoriaVM::importText(QUrl url) {
    // Gives only the text: a non-local URL and every failure both give nullopt, and the reason is
    // dropped.
    if (!url.isLocalFile())
        co_return std::nullopt;
    QCoro::Task<TextImport::Result> reading = readInBackground(url.toLocalFile());
    const TextImport::Result result = co_await reading;
    co_return result.text;
}

void PenmoriaVM::importFile(const QUrl& url) {
    importFileTask(url);
}

QCoro::Task<> PenmoriaVM::importFileTask(QUrl url) {
    const QPointer<PenmoriaVM> self(this);
    const QString path = url.toLocalFile();
    // The name shown in the user's message; for a non-local URL it is the URL's last part.
    const QString name = url.isLocalFile() ? QFileInfo(path).fileName() : url.fileName();
    // Starts as a failure, so a non-local URL reaches the error path without reading anything.
    TextImport::Result result{std::nullopt, TextImport::Failure::unreadable,
                              QStringLiteral("Not a local file: ") + url.toString()};
    if (url.isLocalFile()) {
        QCoro::Task<TextImport::Result> reading = readInBackground(path);
        result = co_await reading;
    }
    // The view model may have been destroyed while the file was being read.
    if (!self)
        co_return;
    if (!result.ok()) {
        // The prompt keeps what the user typed; the reason is shown instead.
        Console::print(QStringLiteral("Import of ") + (url.isLocalFile() ? path : url.toString())
                       + QStringLiteral(" failed: ") + result.detail);
        setImportErrorMessage(TextImport::failureMessage(name, result.failure));
        co_return;
    }
    // The text goes through the bounded Markdown-to-plain renderer with TextImport's bound, and
    // only its output replaces the prompt and clears an earlier import error.
    Markdown::renderBounded(*result.text, Markdown::Rendering::plainText, this,
                            [this](const QString& plain) {
                                setImportErrorMessage(QString());
                                setPrompt(plain);
                            },
                            TextImport::defaultBound);
}

void PenmoriaVM::setImportErrorMessage(const QString& message) {
    // An empty message clears the error; importFailedChanged fires only when the message actually
    // changes.
    publish(this, m_importErrorMessage, message, &PenmoriaVM::importFailedChanged);
}

// MARK: - Published state

void PenmoriaVM::setPrompt(const QString& prompt) {
    // Each setter in this section goes through publish, so its signal fires only on a change.
    publish(this, m_prompt, prompt, &PenmoriaVM::promptChanged);
}

void PenmoriaVM::setIsLoading(bool value) {
    publish(this, m_isLoading, value, &PenmoriaVM::isLoadingChanged);
}

void PenmoriaVM::setDidFinishGeneratingBubble(bool value) {
    publish(this, m_didFinishGeneratingBubble, value, &PenmoriaVM::didFinishGeneratingBubbleChanged);
}

void PenmoriaVM::setTemplateViewPresented(bool value) {
    publish(this, m_templateViewPresented, value, &PenmoriaVM::templateViewPresentedChanged);
}

void PenmoriaVM::setModelsViewPresented(bool value) {
    publish(this, m_modelsViewPresented, value, &PenmoriaVM::modelsViewPresentedChanged);
}

void PenmoriaVM::setVoicesViewPresented(bool value) {
    publish(this, m_voicesViewPresented, value, &PenmoriaVM::voicesViewPresentedChanged);
}

void PenmoriaVM::setFileImporterPresented(bool value) {
    publish(this, m_fileImporterPresented, value, &PenmoriaVM::fileImporterPresentedChanged);
}

void PenmoriaVM::setHistoryViewPresented(bool value) {
    publish(this, m_historyViewPresented, value, &PenmoriaVM::historyViewPresentedChanged);
}

void PenmoriaVM::setSettingsViewPresented(bool value) {
    publish(this, m_settingsViewPresented, value, &PenmoriaVM::settingsViewPresentedChanged);
}

void PenmoriaVM::setOnboardingViewPresented(bool value) {
    publish(this, m_onboardingViewPresented, value, &PenmoriaVM::onboardingViewPresentedChanged);
}

void PenmoriaVM::setClearChatAlertPresented(bool value) {
    publish(this, m_clearChatAlertPresented, value, &PenmoriaVM::clearChatAlertPresentedChanged);
}

void PenmoriaVM::setTemplateChanged(bool value) {
    publish(this, m_templateChanged, value, &PenmoriaVM::templateChangedChanged);
}

void PenmoriaVM::setExportingDocument(std::optional<ExporterTextDocument> document) {
    // Export state lives in m_exporter; these calls only pass through, and the signals forwarded
    // in the constructor notify the screen.
    m_exporter.setDocument(std::move(document));
}

QVariant PenmoriaVM::exportingDocumentValue() const {
    // An invalid QVariant stands for "no document".
    return exportingDocument() ? QVariant::fromValue(*exportingDocument()) : QVariant();
}

void PenmoriaVM::setExportingFileType(const UniformType& type) {
    m_exporter.setFileType(type);
}

void PenmoriaVM::setExportingFileTypeIdentifier(const QString& identifier) {
    m_exporter.setFileTypeIdentifier(identifier);
}

void PenmoriaVM::setFileExporterPresented(bool value) {
    m_exporter.setPresented(value);
}

// MARK: - Settings, bound to the standard user defaults

int PenmoriaVM::appOpenCount() const {
    // Each getter reads UserDefaults on every call, with a default when the key is unset; the
    // setters only write and leave notification to onSettingChanged.
    return defaults().intValue(appOpenCountKey, 0);
}

void PenmoriaVM::setAppOpenCount(int count) {
    defaults().setValue(appOpenCountKey, count);
}

bool PenmoriaVM::firstAppOpen() const {
    return defaults().boolValue(firstAppOpenKey, false);
}

void PenmoriaVM::setFirstAppOpen(bool value) {
    defaults().setValue(firstAppOpenKey, value);
}

bool PenmoriaVM::onboardingShown() const {
    return defaults().boolValue(onboardingPresentedKey, false);
}

void PenmoriaVM::setOnboardingShown(bool value) {
    defaults().setValue(onboardingPresentedKey, value);
}

ModelType PenmoriaVM::selectedModel() const {
    return defaults().enumValue(selectedModelKey, ModelType::gpt4o);
}

void PenmoriaVM::setSelectedModel(ModelType type) {
    defaults().setEnumValue(selectedModelKey, type);
}

ThemeColor PenmoriaVM::themeColor() const {
    // The theme is stored by ThemeColors under its own key, which onSettingChanged matches through
    // ThemeColors::settingsKey.
    return ThemeColors::stored();
}

void PenmoriaVM::setThemeColor(ThemeColor color) {
    ThemeColors::store(color);
}

bool PenmoriaVM::searchEnabled() const {
    return defaults().boolValue(searchEnabledKey, false);
}

void PenmoriaVM::setSearchEnabled(bool value) {
    defaults().setValue(searchEnabledKey, value);
}

void PenmoriaVM::onSettingChanged(const QString& key) {
    // Maps a changed key to its property's signal; keys not listed here are ignored.
    if (key == appOpenCountKey) {
        Q_EMIT appOpenCountChanged();
    } else if (key == firstAppOpenKey) {
        Q_EMIT firstAppOpenChanged();
    } else if (key == onboardingPresentedKey) {
        Q_EMIT onboardingShownChanged();
    } else if (key == selectedModelKey) {
        // promptCharacterLimit depends on both the model and search, so a change to either also
        // announces a new limit.
        Q_EMIT selectedModelChanged();
        Q_EMIT promptCharacterLimitChanged();
    } else if (key == ThemeColors::settingsKey) {
        Q_EMIT themeColorChanged();
    } else if (key == searchEnabledKey) {
        Q_EMIT searchEnabledChanged();
        Q_EMIT promptCharacterLimitChanged();
    }
}
