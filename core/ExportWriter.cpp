/*
 * Parses an exported message's Markdown within a time bound and falls back to escaped raw text
 * when the bounded parse gives no document. It then renders the document for its content type and
 * writes the bytes on the global thread pool. The outcome comes back through a QPromise and
 * QFutureWatcher pair, so the callback runs on the context's thread. saveBytes chooses between a
 * QSaveFile write and a direct write for special files. escapedMarkdown puts a backslash before
 * each ASCII punctuation or symbol character.
 */
#include "ExportWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>

#include <memory>

namespace ExportWriter {

namespace {

// Renders and writes on a worker; reports on the context's thread through a watcher that the
// context owns, so a destroyed context hears nothing.
void renderAndSave(ExporterTextDocument document, QString path, bool wroteRawText, QObject* context,
                   std::function<void(Outcome)> done) {
    // Shared, so the worker lambda keeps the promise alive after this function has returned.
    auto promise = std::make_shared<QPromise<Outcome>>();
    auto* watcher = new QFutureWatcher<Outcome>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        const QFuture<Outcome> future = watcher->future();
        watcher->deleteLater();
        // done runs only when the worker has delivered an outcome.
        if (future.resultCount() > 0)
            done(future.result());
    });
    watcher->setFuture(promise->future());
    promise->start();
    QThreadPool::globalInstance()->start([promise, document = std::move(document), path, wroteRawText] {
        Outcome outcome;
        outcome.wroteRawText = wroteRawText;
        const DocumentResult<FileWrapper> rendered = document.fileWrapper({document.contentType});
        if (!rendered.ok())
            outcome.errorDescription = rendered.error().description();
        else
            outcome.errorDescription = saveBytes(path, rendered.value().regularFileContents.value_or(QByteArray()));
        // Saved exactly when neither rendering nor writing produced an error text.
        outcome.saved = outcome.errorDescription.isEmpty();
        promise->addResult(outcome);
        promise->finish();
    });
}

} // namespace

void write(const ExporterTextDocument& document, const QString& path, QObject* context,
           std::function<void(Outcome)> done, std::chrono::milliseconds bound) {
    // The parse is only a probe for the bound: the document renders from its own text.
    Markdown::parseBounded(
        document.text, context,
        [document, path, context, done = std::move(done)](Markdown::DocumentPtr parsed) {
            // A null document means the parse did not finish within the bound; the text is then
            // escaped so the renderer gives it back literally.
            const bool wroteRawText = !parsed;
            ExporterTextDocument written = document;
            if (wroteRawText)
                written.text = escapedMarkdown(document.text);
            renderAndSave(std::move(written), path, wroteRawText, context, done);
        },
        bound);
}

QString saveBytes(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    // An existing path that is neither a regular file nor a directory, such as a device or pipe,
    // is written in place, because QSaveFile's final rename would replace it.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly))
            return device.errorString();
        if (device.write(bytes) != bytes.size() || !device.flush()) {
            const QString error = device.errorString();
            device.close();
            return error;
        }
        device.close();
        return device.error() == QFileDevice::NoError ? QString() : device.errorString();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // On a short write the temporary file is discarded, so any existing file keeps its old
    // contents.
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString escapedMarkdown(const QString& raw) {
    QString escaped;
    // Leaves room for about one escape per four characters. This is only a capacity hint; the
    // string still grows if more are needed.
    escaped.reserve(raw.size() + raw.size() / 4);
    // For example, a*b becomes a\*b. Non-ASCII characters are copied unchanged.
    for (const QChar c : raw) {
        // Every ASCII punctuation character may be escaped; then nothing in the text is a mark.
        if (c.unicode() < 0x80 && c.isPunct())
            escaped += QLatin1Char('\\');
        else if (c.unicode() < 0x80 && c.isSymbol())
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

QString rawTextNotice() {
    return QStringLiteral("The message took too long to render; exported its text as written.");
}

} // namespace ExportWriter
