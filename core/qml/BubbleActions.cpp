/*
 * Carries out a bubble's menu actions. Each text action first turns the Markdown into plain text
 * through withPlainText. That text is then handed to the clipboard, the speech service or a mailto
 * URL. The speech service is either set from outside or made lazily by speech(). isSpeakingChanged
 * is forwarded from whichever service is current.
 */
#include "BubbleActions.h"

#include "Haptics.h"
#include "MarkdownBounded.h"
#include "SpeechManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace {

// Below this size even cmark-gfm's slowest inputs render in about a millisecond.
constexpr qsizetype kRenderInlineLimit = 4096;

} // namespace

BubbleActions::BubbleActions(QObject* parent) : QObject(parent) {}

BubbleActions::~BubbleActions() = default;

void BubbleActions::setSpeechManager(SpeechManager* manager) {
    if (m_speechManager == manager)
        return;
    // Captured before the swap, so that changing to a service with a different speaking state
    // still notifies. The old connection is dropped so that only the current service's signal is
    // forwarded.
    const bool wasSpeaking = isSpeaking();
    QObject::disconnect(m_speakingConnection);
    m_speechManager = manager;
    if (manager)
        m_speakingConnection = connect(manager, &SpeechManager::isSpeakingChanged, this, &BubbleActions::isSpeakingChanged);
    Q_EMIT speechManagerChanged();
    if (wasSpeaking != isSpeaking())
        Q_EMIT isSpeakingChanged();
}

QObject* BubbleActions::speechManagerObject() const {
    return m_speechManager;
}

void BubbleActions::setSpeechManagerObject(QObject* object) {
    setSpeechManager(qobject_cast<SpeechManager*>(object));
}

SpeechManager* BubbleActions::speech() {
    // Parented to this object, so the service made here is deleted with it. setSpeechManager also
    // connects its speaking signal.
    if (!m_speechManager)
        setSpeechManager(new SpeechManager(this));
    return m_speechManager;
}

bool BubbleActions::isSpeaking() const {
    return m_speechManager && m_speechManager->isSpeaking();
}

void BubbleActions::toggleSpeech(const QString& markdown) {
    selectionHapticIfEnabled();
    SpeechManager* manager = speech();
    // When the service is already speaking, the same entry stops it and speaks nothing new.
    if (manager->isSpeaking()) {
        manager->stop();
        return;
    }
    // The text may arrive later from a worker. The QPointer lets the callback skip speaking if the
    // service was deleted in the meantime.
    QPointer<SpeechManager> target = manager;
    withPlainText(markdown, [target](const QString& text) {
        if (target)
            target->speak(text);
    });
}

void BubbleActions::stopSpeaking() {
    if (m_speechManager)
        m_speechManager->stop();
}

void BubbleActions::copyText(const QString& markdown) {
    selectionHapticIfEnabled();
    withPlainText(markdown, [](const QString& text) { QGuiApplication::clipboard()->setText(text); });
}

void BubbleActions::shareByCopy(const QString& markdown) {
    withPlainText(markdown, [this](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        Q_EMIT shared(text);
    });
}

void BubbleActions::shareByMail(const QString& markdown) {
    withPlainText(markdown, [this](const QString& text) {
        QDesktopServices::openUrl(mailUrl(text));
        Q_EMIT shared(text);
    });
}

void BubbleActions::setExporter(MessageExporter* exporter) {
    if (m_exporter == exporter)
        return;
    m_exporter = exporter;
    Q_EMIT exporterChanged();
}

void BubbleActions::exportMessage(const QString& markdown, const QString& typeIdentifier) {
    if (m_exporter)
        m_exporter->exportMessage(markdown, typeIdentifier);
    // Emitted whether or not an exporter is set, so a derived screen can act on the request by
    // itself.
    Q_EMIT exportRequested(markdown, typeIdentifier);
}

// The base screen cannot retry (canRetry is false), so this does nothing.
void BubbleActions::retry(const QString&) {}

QUrl BubbleActions::mailUrl(const QString& body) {
    QUrl url(QStringLiteral("mailto:"));
    // The body is percent-encoded and set in StrictMode so the query stays as written. For
    // example, "a b&c" becomes body=a%20b%26c, and the & cannot start another field.
    url.setQuery(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body)), QUrl::StrictMode);
    return url;
}

void BubbleActions::withPlainText(const QString& markdown, std::function<void(const QString&)> use) {
    // Messages of 4096 characters or fewer are rendered on this thread and use runs before
    // returning. A 5000-character message goes to renderBounded instead, and use runs later from
    // its callback, with this object as the context.
    if (markdown.size() <= kRenderInlineLimit) {
        use(Markdown::plainText(markdown));
        return;
    }
    Markdown::renderBounded(markdown, Markdown::Rendering::plainText, this,
                            [use = std::move(use)](QString text) { use(text); });
}
