#include "TestSupport.h"

#include "Console.h"
#include "Haptics.h"
#include "LoopbackProviderServer.h"
#include "PNContent.h"
#include "PenmoriaApp.h"
#include "PersistenceController.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJSEngine>

namespace {
TestSupport* s_instance = nullptr;
}

void TestSupport::start() {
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
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

TestSupport::TestSupport() : m_sandbox(std::make_unique<TestSandbox>()) {
    m_server = std::make_unique<LoopbackProviderServer>();
    m_server->exportRouteEnvironment();
    Console::setSink([this](const QString& line) {
        m_console.append(line);
        fprintf(stderr, "console: %s\n", qPrintable(line));
    });
    // The store and settings now live in the sandbox; start-up runs as the application's does.
    static PenmoriaApp app;
}

TestSupport::~TestSupport() {
    Console::setSink({});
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
    if (!location)
        return {};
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

void TestSupport::saveChat(const QString& prompt, const QString& response, int minutesAgo) {
    ObjectContext& context = PersistenceController::shared().viewContext();
    auto record = context.insert<PNContent>();
    record->setId(QUuid::createUuid());
    record->setPrompt(prompt);
    record->setResponse(response);
    if (minutesAgo >= 0)
        record->setCreatedAt(QDateTime::currentDateTime().addSecs(-60 * qint64(minutesAgo)));
    if (auto error = context.save())
        qWarning("%s", qPrintable(error->description()));
}

void TestSupport::deleteSavedChats() {
    ObjectContext& context = PersistenceController::shared().viewContext();
    for (const PNContentPtr& content : context.fetch<PNContent>())
        context.deleteObject(content);
    if (auto error = context.save())
        qWarning("%s", qPrintable(error->description()));
}

int TestSupport::selectionHaptics() const {
    return Haptics::shared().selectionCount();
}

void TestSupport::resetHaptics() {
    Haptics::shared().resetCounts();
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

QUrl TestSupport::fileUrl(const QString& name) const {
    return QUrl::fromLocalFile(m_sandbox->filePath(name));
}

void TestSupport::writeFile(const QUrl& url, const QString& text) const {
    writeBytes(url, QString::fromLatin1(text.toUtf8()));
}

void TestSupport::writeBytes(const QUrl& url, const QString& latin1) const {
    QFile file(url.toLocalFile());
    if (file.open(QIODevice::WriteOnly))
        file.write(latin1.toLatin1());
}

QString TestSupport::fileText(const QUrl& url) const {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString TestSupport::fileHead(const QUrl& url, int bytes) const {
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.read(bytes));
}
