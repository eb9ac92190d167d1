/*
 * Drives the export of one message to a file. exportMessage records the Markdown and its type and
 * asks for the save panel through presented. chooseFile then writes at once or, when the file
 * exists, parks the URL in pendingReplacement until confirmReplacement answers. Writing goes
 * through ExportWriter, with busy set until its callback reports. A save or a failure ends in
 * finished; failures are printed and kept in failureMessage. A declined replacement only prints a
 * cancellation note.
 */
#include "MessageExporter.h"

#include "Console.h"
#include "ExportWriter.h"
#include "Haptics.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

MessageExporter::MessageExporter(QObject* parent) : QObject(parent) {}

void MessageExporter::setDocument(std::optional<ExporterTextDocument> document) {
    // Emits documentChanged on every call, even for an equal document, unlike the other setters.
    m_document = std::move(document);
    Q_EMIT documentChanged();
}

void MessageExporter::setFileType(const UniformType& type) {
    if (m_fileType == type)
        return;
    m_fileType = type;
    Q_EMIT fileTypeChanged();
}

void MessageExporter::setFileTypeIdentifier(const QString& identifier) {
    // An identifier that no writable type matches falls back to plain text. If several types
    // match, the last one wins.
    UniformType type = UniformType::plainText();
    for (const UniformType& candidate : ExporterTextDocument::writableContentTypes()) {
        if (candidate.identifier == identifier)
            type = candidate;
    }
    setFileType(type);
}

QString MessageExporter::suggestedFileName() const {
    // For example, an extension of "txt" gives "Export.txt".
    return QStringLiteral("Export.") + fileExtension();
}

QUrl MessageExporter::suggestedFolder() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location can be empty or missing, so the home folder is used instead.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QUrl MessageExporter::suggestedFile() const {
    return QUrl::fromLocalFile(QDir(suggestedFolder().toLocalFile()).filePath(suggestedFileName()));
}

void MessageExporter::setPresented(bool presented) {
    if (m_presented == presented)
        return;
    m_presented = presented;
    Q_EMIT presentedChanged();
}

void MessageExporter::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void MessageExporter::setFailureMessage(const QString& message) {
    if (m_failureMessage == message)
        return;
    m_failureMessage = message;
    Q_EMIT failureMessageChanged();
}

void MessageExporter::exportMessage(const QString& markdown, const QString& typeIdentifier) {
    selectionHapticIfEnabled();
    setFileTypeIdentifier(typeIdentifier);
    // Built after setFileTypeIdentifier, so the document carries the resolved type, which is plain
    // text for an unknown identifier.
    setDocument(ExporterTextDocument{markdown, m_fileType});
    setPresented(true);
}

void MessageExporter::fail(const QString& description) {
    Console::print(description);
    setFailureMessage(description);
    Q_EMIT finished(false);
}

void MessageExporter::setPendingReplacement(const QUrl& url) {
    if (m_pendingReplacement == url)
        return;
    m_pendingReplacement = url;
    Q_EMIT pendingReplacementChanged();
}

void MessageExporter::chooseFile(const QUrl& url) {
    // An existing local file waits for the user's confirmation instead of being overwritten.
    if (replacesFile(url))
        setPendingReplacement(url);
    else
        exportToFile(url);
}

void MessageExporter::confirmReplacement(bool replace) {
    // Takes and clears the pending URL in one step, so a second confirmation finds it empty and
    // does nothing. pendingReplacementChanged is still emitted in that case.
    const QUrl url = std::exchange(m_pendingReplacement, QUrl());
    Q_EMIT pendingReplacementChanged();
    if (url.isEmpty())
        return;
    if (replace)
        exportToFile(url);
    else
        exportCancelled();
}

void MessageExporter::exportToFile(const QUrl& url) {
    if (!m_document) {
        fail(QStringLiteral("There is no document to export."));
        return;
    }
    // Non-local URLs are refused before busy is set, so a refusal never leaves the exporter busy.
    if (!url.isLocalFile()) {
        fail(QStringLiteral("Only local files can be written."));
        return;
    }
    setBusy(true);
    ExportWriter::write(*m_document, url.toLocalFile(), this, [this, url](ExportWriter::Outcome outcome) {
        // Cleared before any report, so listeners of finished already see the exporter not busy.
        setBusy(false);
        if (outcome.wroteRawText)
            Console::print(ExportWriter::rawTextNotice());
        if (!outcome.saved) {
            fail(outcome.errorDescription);
            return;
        }
        Console::print(QStringLiteral("Saved to ") + url.toString());
        Q_EMIT finished(true);
    });
}

void MessageExporter::exportCancelled() {
    // Only prints. Neither finished nor failureMessage changes, and presented is left as it was.
    Console::print(QStringLiteral("The operation was cancelled."));
}

bool MessageExporter::replacesFile(const QUrl& url) const {
    // A remote URL never counts as a replacement, so chooseFile passes it on to exportToFile,
    // which fails it.
    return url.isLocalFile() && QFileInfo::exists(url.toLocalFile());
}
