#include "HistoryBubbleActions.h"

#include "Console.h"
#include "Haptics.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>

namespace {

// Renders and writes on a worker; the outcome as a value: none, or the error's description.
std::optional<QString> writeDocument(const ExporterTextDocument& document, const QString& path) {
    const DocumentResult<FileWrapper> rendered = document.fileWrapper({document.contentType});
    if (!rendered.ok())
        return rendered.error().description();
    const QByteArray bytes = rendered.value().regularFileContents.value_or(QByteArray());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

HistoryBubbleActions::HistoryBubbleActions(QObject* parent) : BubbleActions(parent) {}

void HistoryBubbleActions::setChat(HistoryChat* chat) {
    if (m_chat == chat)
        return;
    if (m_chat)
        disconnect(m_chat, nullptr, this, nullptr);
    m_chat = chat;
    if (chat) {
        // Speech begun from the other bubble shows here too.
        connect(chat, &HistoryChat::speechManagerChanged, this, [this] { setSpeechManager(m_chat->speechManager()); });
        setSpeechManager(chat->speechManager());
    }
    Q_EMIT chatChanged();
}

SpeechManager* HistoryBubbleActions::speech() {
    if (m_chat)
        setSpeechManager(m_chat->speech());
    return BubbleActions::speech();
}

void HistoryBubbleActions::setFileExporterPresented(bool presented) {
    if (m_fileExporterPresented == presented)
        return;
    m_fileExporterPresented = presented;
    Q_EMIT fileExporterPresentedChanged();
}

void HistoryBubbleActions::exportMessage(const QString& markdown, const QString& typeIdentifier) {
    selectionHapticIfEnabled();
    UniformType type = UniformType::plainText();
    for (const UniformType& candidate : ExporterTextDocument::writableContentTypes()) {
        if (candidate.identifier == typeIdentifier)
            type = candidate;
    }
    m_exportingFileType = type;
    Q_EMIT exportingFileTypeChanged();
    m_exportingDocument = ExporterTextDocument{markdown, type};
    Q_EMIT exportingDocumentChanged();
    setFileExporterPresented(true);
}

void HistoryBubbleActions::exportToFile(const QUrl& url) {
    if (!m_exportingDocument || !url.isLocalFile()) {
        exportFailed(m_exportingDocument ? QStringLiteral("Only local files can be written.")
                                         : QStringLiteral("There is no document to export."));
        return;
    }
    QPointer<HistoryBubbleActions> self = this;
    QThreadPool::globalInstance()->start([self, document = *m_exportingDocument, url] {
        const std::optional<QString> error = writeDocument(document, url.toLocalFile());
        // The pointer is read on the GUI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, error, url] {
                if (!self)
                    return;
                Console::print(error ? *error : QStringLiteral("Saved to ") + url.toString());
                Q_EMIT self->exportFinished(!error);
            },
            Qt::QueuedConnection);
    });
}

void HistoryBubbleActions::exportFailed(const QString& description) {
    Console::print(description);
    Q_EMIT exportFinished(false);
}
