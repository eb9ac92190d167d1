#include "WorkspaceActions.h"

#include "AIModel.h"
#include "Console.h"
#include "Haptics.h"
#include "MarkdownBounded.h"
#include "SpeechManager.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace {

// Below this size even cmark-gfm's slowest inputs render in about a millisecond.
constexpr qsizetype kRenderInlineLimit = 4096;

} // namespace

void WorkspaceActions::selectionHaptic() const {
    selectionHapticIfEnabled();
}

bool WorkspaceActions::isBlank(const QString& text) const {
    return text.trimmed().isEmpty();
}

void WorkspaceActions::withPlainText(const QString& markdown, std::function<void(const QString&)> use) {
    if (markdown.size() <= kRenderInlineLimit) {
        use(Markdown::plainText(markdown));
        return;
    }
    Markdown::renderBounded(markdown, Markdown::Rendering::plainText, this,
                            [use = std::move(use)](QString text) { use(text); });
}

void WorkspaceActions::speakPlainText(QObject* speechManager, const QString& markdown) {
    QPointer<SpeechManager> manager = qobject_cast<SpeechManager*>(speechManager);
    if (!manager)
        return;
    withPlainText(markdown, [manager](const QString& text) {
        if (manager)
            manager->speak(text);
    });
}

void WorkspaceActions::copyPlainText(const QString& markdown) {
    withPlainText(markdown, [this](const QString& text) {
        QGuiApplication::clipboard()->setText(text);
        Q_EMIT shared(text);
    });
}

void WorkspaceActions::mailPlainText(const QString& markdown) {
    withPlainText(markdown, [this](const QString& text) {
        QDesktopServices::openUrl(mailUrl(text));
        Q_EMIT shared(text);
    });
}

void WorkspaceActions::logModelChange(int selectedModel) const {
    Console::print(QStringLiteral("Changed model to ") + ModelTypes::rawValue(static_cast<ModelType>(selectedModel)));
}

QUrl WorkspaceActions::mailUrl(const QString& body) {
    QUrl url(QStringLiteral("mailto:"));
    url.setQuery(QStringLiteral("body=") + QString::fromLatin1(QUrl::toPercentEncoding(body)), QUrl::StrictMode);
    return url;
}
