#pragma once

#include "MessageExporter.h"
#include "SpeechManager.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What a message bubble asks of the screen that shows it: speak, copy, share, export and, where the
// screen can, retry. The bubble and its menus talk only to this object, so every screen that shows
// messages uses the same bubble. This class serves a screen of saved messages as it is; a screen
// that answers prompts derives from it for "Retry" and for its own copy and export.
//
// Speech: the bubbles of one screen share its speech service. Set `speechManager` to it, or leave
// it empty and one is made at the first Speak (finding voices can take the engine seconds).
class BubbleActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* speechManager READ speechManagerObject WRITE setSpeechManagerObject NOTIFY speechManagerChanged)
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)
    Q_PROPERTY(bool canRetry READ canRetry CONSTANT)
    // Where the base exportMessage hands an export (a screen of saved messages gives each bubble
    // its own).
    Q_PROPERTY(MessageExporter* exporter READ exporter WRITE setExporter NOTIFY exporterChanged)
public:
    explicit BubbleActions(QObject* parent = nullptr);
    ~BubbleActions() override;

    SpeechManager* speechManager() const { return m_speechManager; }
    void setSpeechManager(SpeechManager* manager);
    // The screen's speech service, made now if there is none yet (a screen that shares one
    // among its bubbles hands it over here).
    virtual SpeechManager* speech();
    bool isSpeaking() const;

    virtual bool canRetry() const { return false; }
    MessageExporter* exporter() const { return m_exporter; }
    void setExporter(MessageExporter* exporter);

    // The first entry of the menus: with the selection haptic, stops the speech when any is
    // running, else speaks the message's plain text.
    Q_INVOKABLE void toggleSpeech(const QString& markdown);
    // The screen goes away: any speech of its service ends.
    Q_INVOKABLE void stopSpeaking();
    // "Copy": the selection haptic, then the plain text on the clipboard.
    Q_INVOKABLE virtual void copyText(const QString& markdown);
    // The share popup's two ways: the plain text onto the clipboard, or into a new e-mail.
    Q_INVOKABLE void shareByCopy(const QString& markdown);
    Q_INVOKABLE void shareByMail(const QString& markdown);
    // An export entry: hands the raw Markdown and the chosen type to the screen's exporter.
    Q_INVOKABLE virtual void exportMessage(const QString& markdown, const QString& typeIdentifier);
    // "Retry" of an answer; nothing where the screen cannot retry.
    Q_INVOKABLE virtual void retry(const QString& bubbleId);

    // A new e-mail holding the text, for the desktop's mail client.
    static QUrl mailUrl(const QString& body);

Q_SIGNALS:
    void speechManagerChanged();
    void isSpeakingChanged();
    void exporterChanged();
    // After a share action has handed its text on (tests wait for it).
    void shared(const QString& plainText);
    // Emitted by the base exportMessage, after handing the export to `exporter`.
    void exportRequested(const QString& markdown, const QString& typeIdentifier);

protected:
    // Runs `use` with the message's plain text: at once for a short message, else once a worker
    // has rendered it (hostile Markdown falls back to the text as written).
    void withPlainText(const QString& markdown, std::function<void(const QString&)> use);

private:
    QObject* speechManagerObject() const;
    void setSpeechManagerObject(QObject* object);

    QPointer<SpeechManager> m_speechManager;
    QPointer<MessageExporter> m_exporter;
    QMetaObject::Connection m_speakingConnection;
};
