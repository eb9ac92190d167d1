/*
 * One process-wide helper puts the screens into a sandbox and gives the tests handles on it. It
 * runs a loopback provider server whose routes and status document are set in the environment,
 * records console lines and the URLs the desktop is asked to open, installs the fake speech engine
 * and a sandboxed mail handler, and only then builds the static PenmoriaApp. start makes the
 * single instance and registers its deletion at application teardown. create hands the same
 * instance to QML under C++ ownership. The other methods forward to the server, the application's
 * store, the settings, the fake speech engine, the clipboard and sandbox files.
 */
#include "TestSupport.h"

#include "AIModel.h"
#include "Console.h"
#include "FakeSpeech.h"
#include "FrameTurns.h"
#include "Haptics.h"
#include "LoopbackProviderServer.h"
#include "MarkdownBlockItem.h"
#include "MarkdownItem.h"
#include "PNContent.h"
#include "PNTemplate.h"
#include "PenmoriaApp.h"
#include "PenmoriaVM.h"
#include "PersistenceController.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QJSEngine>

namespace {
TestSupport* s_instance = nullptr;

// A failed save is only logged, so a test goes on and fails later on what it reads back.
void saveOrWarn(ObjectContext& context) {
    if (auto error = context.save())
        qWarning("%s", qPrintable(error->description()));
}

// Deletes every record of one entity through the application's context.
template <typename Record> void deleteAll() {
    // All records are fetched first, then deleted in the application's own context, and the
    // deletion is written in one save.
    ObjectContext& context = PersistenceController::shared().viewContext();
    for (const std::shared_ptr<Record>& record : context.fetch<Record>())
        context.deleteObject(record);
    saveOrWarn(context);
}
} // namespace

void TestSupport::start() {
    // Repeated calls, including those made through instance and create, keep the first instance.
    if (s_instance)
        return;
    s_instance = new TestSupport;
    // The sandbox goes with the application.
    qAddPostRoutine([] {
        delete s_instance;
        s_instance = nullptr;
    });
}

TestSupport* TestSupport::instance() {
    start();
    return s_instance;
}

TestSupport* TestSupport::create(QQmlEngine*, QJSEngine*) {
    // C++ ownership keeps the QML engine from deleting the singleton that the post routine
    // deletes.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

TestSupport::TestSupport() : m_sandbox(std::make_unique<TestSandbox>()) {
    // The server and its route environment are set up before the static PenmoriaApp at the end of
    // the constructor is built, so the application's start-up sees them.
    m_server = std::make_unique<LoopbackProviderServer>();
    m_server->exportRouteEnvironment();
    // The model picker's status document comes from the loopback server too.
    qputenv("PENMORIA_STATUS_URL", m_server->url().resolved(QUrl(QStringLiteral("/api/v2/status.json"))).toEncoded());
    // Each console line is kept for the tests and echoed to stderr.
    Console::setSink([this](const QString& line) {
        m_console.append(line);
        fprintf(stderr, "console: %s\n", qPrintable(line));
    });
    // Screens speak through the fake engine, and nothing leaves for the real desktop.
    FakeSpeech::install();
    for (const char* scheme : {"mailto", "http", "https", "itms-apps"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    setMailHandlerInstalled(true);
    // The store and settings now live in the sandbox; start-up runs as the application's does.
    static PenmoriaApp app;
}

TestSupport::~TestSupport() {
    // The sink captures this, so it is cleared before the object goes away.
    Console::setSink({});
    for (const char* scheme : {"mailto", "http", "https", "itms-apps"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

QUrl TestSupport::serverUrl() const {
    return m_server->url();
}

void TestSupport::setDefaultAnswer(const QString& text, int delayMs) {
    m_server->setDefaultText(text);
    m_server->setDefaultDelayMs(delayMs);
}

void TestSupport::enqueueStatus(const QString& path, int status, const QString& body) {
    m_server->enqueueStatus(path, status, body.toUtf8());
}

QVariantMap TestSupport::lastRequestJson() const {
    return m_server->lastRequest().json().toVariantMap();
}

QString TestSupport::lastRequestPath() const {
    return m_server->lastRequest().path;
}

void TestSupport::enqueueStall(const QString& path) {
    LoopbackProviderServer::Reply reply;
    reply.contentType = "application/json";
    reply.ending = LoopbackProviderServer::Ending::Stall;
    m_server->enqueue(path, reply);
}

QString TestSupport::modelID(const QString& type) const {
    const std::optional<ModelType> parsed = ModelTypes::fromRawValue(type);
    // An unknown raw type gives an empty model ID.
    return parsed ? AIModel::resolve(*parsed, false).modelID : QString();
}

int TestSupport::requestCount() const {
    return int(m_server->requests().size());
}

void TestSupport::clearRequests() {
    m_server->clearRequests();
}

QVariantList TestSupport::savedContents() const {
    // A second controller over the same file sees only what was written to it.
    const auto location = PersistenceController::storeLocation(PersistenceController::groupIdentifier(),
                                                               PersistenceController::storeName());
    // With no store location there is nothing to read, and the list is empty.
    if (!location)
        return {};
    // A separate controller opened on the same file, so only what was saved is seen.
    PersistenceController reader(*location);
    QVariantList rows;
    for (const PNContentPtr& content : reader.viewContext().fetch<PNContent>()) {
        rows.append(QVariantMap{
            {QStringLiteral("prompt"), content->prompt().value_or(QString())},
            {QStringLiteral("response"), content->response().value_or(QString())},
        });
    }
    return rows;
}

void TestSupport::appendBubble(QObject* viewModel, const QString& text, bool isResponse) {
    // Anything other than the workspace's view model is only warned about.
    if (auto* vm = qobject_cast<PenmoriaVM*>(viewModel))
        vm->appendBubble(text, isResponse);
    else
        qWarning("appendBubble: not the workspace's view model");
}

void TestSupport::saveChat(const QString& prompt, const QString& response, int minutesAgo) {
    ObjectContext& context = PersistenceController::shared().viewContext();
    auto record = context.insert<PNContent>();
    record->setId(QUuid::createUuid());
    record->setPrompt(prompt);
    record->setResponse(response);
    // A negative minutesAgo leaves the creation time the record was inserted with. For example, 90
    // moves it back 5400 seconds.
    if (minutesAgo >= 0)
        record->setCreatedAt(QDateTime::currentDateTime().addSecs(-60 * qint64(minutesAgo)));
    saveOrWarn(context);
}

void TestSupport::deleteSavedChats() {
    deleteAll<PNContent>();
}

void TestSupport::saveTemplate(const QVariant& title, const QVariant& prompt, int minutesAgo) {
    const auto text = [](const QVariant& value) {
        // A null QVariant, as a QML null arrives, becomes an absent value rather than an empty
        // string.
        return value.isNull() ? std::optional<QString>() : std::optional<QString>(value.toString());
    };
    ObjectContext& context = PersistenceController::shared().viewContext();
    auto record = context.insert<PNTemplate>();
    record->setId(QUuid::createUuid());
    record->setTitle(text(title));
    record->setPrompt(text(prompt));
    // Unlike saveChat, the creation time is always set, so 0 means now.
    record->setCreatedAt(QDateTime::currentDateTime().addSecs(-60 * qint64(minutesAgo)));
    saveOrWarn(context);
}

void TestSupport::deleteTemplates() {
    deleteAll<PNTemplate>();
}

int TestSupport::selectionHaptics() const {
    return Haptics::shared().selectionCount();
}

void TestSupport::resetHaptics() {
    Haptics::shared().resetCounts();
}

bool TestSupport::isWorkBetweenFramesWaiting() const {
    return FrameTurns::isAnyWaiting();
}

double TestSupport::keptStripImageBytes() const {
    return double(MarkdownBlockItem::keptStripImageBytes());
}

// Runs the event loop while the property holds, checking every 10 ms and stopping at the timeout.
// Returns true once the property is false. A null object counts as not holding, so the result is
// then true at once.
bool TestSupport::runLoopWhile(QObject* object, const QString& property, int timeoutMs) {
    const QByteArray name = property.toUtf8();
    const auto holds = [&] { return object && object->property(name.constData()).toBool(); };
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!holds())
            loop.quit();
    });
    check.start(10);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // When the property is already false the loop is skipped and the timers are never waited on.
    if (holds())
        loop.exec();
    return !holds();
}

QString TestSupport::clipboardText() const {
    return QGuiApplication::clipboard()->text();
}

void TestSupport::setClipboardText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void TestSupport::setSetting(const QString& key, const QVariant& value) {
    UserDefaults::standard().setValue(key, value);
}

void TestSupport::removeSetting(const QString& key) {
    UserDefaults::standard().remove(key);
}

QVariant TestSupport::setting(const QString& key) const {
    return UserDefaults::standard().value(key);
}

void TestSupport::setSpeechVoices(const QVariantList& voices) {
    QList<SpeechVoice> list;
    for (const QVariant& entry : voices) {
        const QVariantMap voice = entry.toMap();
        list.append(SpeechVoice{voice.value(QStringLiteral("identifier")).toString(),
                                voice.value(QStringLiteral("name")).toString(),
                                voice.value(QStringLiteral("language")).toString()});
    }
    FakeSpeech::setVoices(list);
}

void TestSupport::setVoiceListingDelay(int delayMs) {
    FakeSpeech::setListingDelayMs(delayMs);
}

QVariantList TestSupport::spokenUtterances() const {
    QVariantList result;
    for (const FakeSpeech::Spoken& spoken : FakeSpeech::spoken()) {
        result.append(QVariantMap{{QStringLiteral("text"), spoken.text},
                                  {QStringLiteral("voice"), spoken.voiceIdentifier},
                                  {QStringLiteral("rate"), double(spoken.rate)},
                                  {QStringLiteral("pitch"), double(spoken.pitch)}});
    }
    return result;
}

int TestSupport::speechStopCount() const {
    return FakeSpeech::stopCount();
}

void TestSupport::resetSpeech() {
    FakeSpeech::reset();
}

void TestSupport::openUrl(const QUrl& url) {
    m_openedUrls.append(url.toString(QUrl::FullyEncoded));
}

// Both the home and the system XDG paths point into the sandbox, so only the handler written here
// can be found.
void TestSupport::setMailHandlerInstalled(bool installed) {
    // A desktop of our own: its config and data folders are in the sandbox.
    const QString config = m_sandbox->filePath(QStringLiteral("xdg-config"));
    const QString data = m_sandbox->filePath(QStringLiteral("xdg-data"));
    QDir().mkpath(config);
    QDir().mkpath(data + QStringLiteral("/applications"));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_CONFIG_DIRS", config.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_DATA_DIRS", data.toUtf8());
    const QString entry = data + QStringLiteral("/applications/mail-client.desktop");
    const QString list = config + QStringLiteral("/mimeapps.list");
    // Installing writes a desktop entry and a mimeapps.list that maps mailto to it; uninstalling
    // removes both files.
    if (installed) {
        QFile desktop(entry);
        if (desktop.open(QIODevice::WriteOnly))
            desktop.write("[Desktop Entry]\nType=Application\nName=Mail\nExec=true %u\n");
        QFile mimeapps(list);
        if (mimeapps.open(QIODevice::WriteOnly))
            mimeapps.write("[Default Applications]\nx-scheme-handler/mailto=mail-client.desktop\n");
    } else {
        QFile::remove(entry);
        QFile::remove(list);
    }
}

QUrl TestSupport::fileUrl(const QString& name) const {
    return QUrl::fromLocalFile(m_sandbox->filePath(name));
}

void TestSupport::writeFile(const QUrl& url, const QString& text) const {
    // The text becomes UTF-8 bytes, each widened to one Latin-1 character, and writeBytes narrows
    // them back, so the file holds the text as UTF-8.
    writeBytes(url, QString::fromLatin1(text.toUtf8()));
}

void TestSupport::writeBytes(const QUrl& url, const QString& latin1) const {
    QFile file(url.toLocalFile());
    // Each character is written as one byte, so characters above U+00FF cannot be written as they
    // are.
    if (file.open(QIODevice::WriteOnly))
        file.write(latin1.toLatin1());
}

QString TestSupport::fileText(const QUrl& url) const {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A file that cannot be opened reads as empty; otherwise its bytes are decoded as UTF-8.
    return QString::fromUtf8(file.readAll());
}

QString TestSupport::fileHead(const QUrl& url, int bytes) const {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Up to `bytes` bytes from the start, each byte becoming one Latin-1 character, so binary
    // headers come back unchanged.
    return QString::fromLatin1(file.read(bytes));
}
