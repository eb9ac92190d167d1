#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LoopbackProviderServer;
class QJSEngine;
class QQmlEngine;
class TestSandbox;

// What the screen tests reach beyond the screen: the loopback provider server every route points
// at, the temp store and settings, the console, the haptics and the clipboard. One per process,
// made before the first engine.
class TestSupport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QUrl serverUrl READ serverUrl CONSTANT)
public:
    // Sandbox, server, environment and the application's start-up, in that order.
    static void start();
    static TestSupport* instance();
    static TestSupport* create(QQmlEngine*, QJSEngine*);

    QUrl serverUrl() const;

    // Unscripted requests are answered with this text in word pieces, each after `delayMs`.
    Q_INVOKABLE void setDefaultAnswer(const QString& text, int delayMs);
    Q_INVOKABLE void enqueueStatus(const QString& path, int status, const QString& body);
    Q_INVOKABLE int requestCount() const;
    // The body and the path of the last request the server recorded.
    Q_INVOKABLE QVariantMap lastRequestJson() const;
    Q_INVOKABLE QString lastRequestPath() const;
    // The next request to `path` gets headers and then nothing more, the connection left open.
    Q_INVOKABLE void enqueueStall(const QString& path);
    // The provider's model identifier of a catalogue entry, by its type's case name.
    Q_INVOKABLE QString modelID(const QString& type) const;
    Q_INVOKABLE void clearRequests();

    // The answers as the store file holds them, newest first: [{prompt, response}].
    Q_INVOKABLE QVariantList savedContents() const;
    // Saves a chat through the application's context, `minutesAgo` before now (negative: no date).
    // A bubble added to the workspace's chat as is, with no request: long chats without streaming
    // each answer.
    Q_INVOKABLE void appendBubble(QObject* viewModel, const QString& text, bool isResponse);
    Q_INVOKABLE void saveChat(const QString& prompt, const QString& response, int minutesAgo);
    // Deletes every saved chat through the application's context.
    Q_INVOKABLE void deleteSavedChats();
    // Saves a custom template through the application's context; a null title or prompt is absent.
    Q_INVOKABLE void saveTemplate(const QVariant& title, const QVariant& prompt, int minutesAgo);
    // Deletes every custom template through the application's context.
    Q_INVOKABLE void deleteTemplates();

    Q_INVOKABLE QStringList consoleLines() const { return m_console; }
    Q_INVOKABLE void clearConsole() { m_console.clear(); }
    Q_INVOKABLE int selectionHaptics() const;
    Q_INVOKABLE void resetHaptics();
    // Runs the event loop as the application does (blocking until the next event) while the boolean
    // `property` of `object` holds, for `timeoutMs` at most; whether it stopped holding. QTest's waits
    // sleep between turns of the loop, which gathers timers and frames that the application would
    // handle apart.
    Q_INVOKABLE bool runLoopWhile(QObject* object, const QString& property, int timeoutMs);
    // Whether work between frames (laying out or drawing ahead) is still waiting for its turns.
    Q_INVOKABLE bool isWorkBetweenFramesWaiting() const;
    // The bytes of strip images kept for the next rows drawn.
    Q_INVOKABLE double keptStripImageBytes() const;
    Q_INVOKABLE QString clipboardText() const;
    Q_INVOKABLE void setClipboardText(const QString& text);
    Q_INVOKABLE void setSetting(const QString& key, const QVariant& value);
    Q_INVOKABLE void removeSetting(const QString& key);
    Q_INVOKABLE QVariant setting(const QString& key) const;

    // The fake speech engine every screen speaks through: [{identifier, name, language}].
    Q_INVOKABLE void setSpeechVoices(const QVariantList& voices);
    Q_INVOKABLE void setVoiceListingDelay(int delayMs);
    // What was spoken since the last reset: [{text, voice, rate, pitch}].
    Q_INVOKABLE QVariantList spokenUtterances() const;
    Q_INVOKABLE int speechStopCount() const;
    Q_INVOKABLE void resetSpeech();

    // The addresses handed to the desktop to open, oldest first (mailto:, https:...).
    Q_INVOKABLE QStringList openedUrls() const { return m_openedUrls; }
    Q_INVOKABLE void clearOpenedUrls() { m_openedUrls.clear(); }
    // Points the desktop's application folders at the sandbox, with or without a mail client.
    Q_INVOKABLE void setMailHandlerInstalled(bool installed);

    // A path in the sandbox, and what a file there holds.
    Q_INVOKABLE QUrl fileUrl(const QString& name) const;
    Q_INVOKABLE QString fileText(const QUrl& url) const;
    Q_INVOKABLE void writeFile(const QUrl& url, const QString& text) const;
    // Each character of `latin1` is one byte of the file.
    Q_INVOKABLE void writeBytes(const QUrl& url, const QString& latin1) const;
    Q_INVOKABLE QString fileHead(const QUrl& url, int bytes) const;

private:
    TestSupport();
    ~TestSupport() override;

    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<LoopbackProviderServer> m_server;
    QStringList m_console;
    QStringList m_openedUrls;

private Q_SLOTS:
    void openUrl(const QUrl& url);
};
