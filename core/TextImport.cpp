/*
 * Turns a file into plain text according to its detected content type, under a size limit, and
 * reports typed failures. readFile checks the file and its size, reads at most one byte past the
 * limit and dispatches by MIME type to RTF, HTML, PDF or UTF-8 decoding. Each path yields a Result
 * that holds either text or a Failure with a detail string. runBounded runs such work on a small
 * shared pool and waits for at most the given bound. failureMessage turns a Failure into a
 * sentence for the user.
 */
#include "TextImport.h"

#include "HtmlText.h"
#include "PdfText.h"
#include "RtfReader.h"

#include <QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMimeDatabase>
#include <QPromise>
#include <QStringDecoder>
#include <QThreadPool>

namespace TextImport {
namespace {

Result failed(Failure failure, QString detail = {}) {
    return Result{std::nullopt, failure, std::move(detail)};
}

Result succeeded(QString text) {
    return Result{std::move(text), Failure::none, {}};
}

// Invalid bytes set hasError, and the partly decoded text is dropped in favour of the failure.
Result utf8Text(const QByteArray& data) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return failed(Failure::notUtf8, QStringLiteral("The file is not valid UTF-8."));
    return succeeded(std::move(text));
}

Result rtfText(const QByteArray& data) {
    RtfReader::Result rtf = RtfReader::plainText(data);
    if (!rtf.ok())
        return failed(Failure::malformed, rtf.error);
    return succeeded(std::move(*rtf.text));
}

Result pdfText(const QByteArray& data) {
    PdfText::Result pdf = PdfText::pagesText(data);
    switch (pdf.failure) {
    case PdfText::Failure::None:
        return succeeded(std::move(*pdf.text));
    case PdfText::Failure::Locked:
        return failed(Failure::locked, QStringLiteral("The PDF is locked with a password."));
    case PdfText::Failure::ReaderMissing:
        return failed(Failure::unsupportedType, QStringLiteral("The PDF reader module is not installed."));
    case PdfText::Failure::Unreadable:
        // Unreadable, and any value outside the enum, falls out of the switch to the shared
        // malformed result below.
        break;
    }
    return failed(Failure::malformed, QStringLiteral("The file is not a readable PDF."));
}

// A hung worker (a hostile PDF) must never hold up the program's exit, so the pool is never
// destroyed and nobody waits for it.
QThreadPool& importPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // At most two workers run at once; any further work waits in the pool's queue.
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

} // namespace

Result readFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return failed(Failure::unreadable, QStringLiteral("No readable file at ") + path);
    // The size is checked from metadata before opening; a file that grows afterwards is caught
    // after the read.
    if (info.size() > maxFileSize)
        return failed(Failure::tooLarge, QStringLiteral("The file has ") + QString::number(info.size())
                                             + QStringLiteral(" bytes."));

    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(Failure::unreadable, file.errorString());
    // Reading one byte past the limit detects growth without reading the whole file: if the limit
    // is N and N+1 bytes come back, the file is over it.
    const QByteArray data = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return failed(Failure::unreadable, file.errorString());
    if (data.size() > maxFileSize)
        return failed(Failure::tooLarge, QStringLiteral("The file grew past the size limit while read."));

    // The desktop's type tree makes Rich Text and HTML kinds of plain text; they are not plain text
    // to us, so the exact types are tested before the plain-text family.
    if (type.name() == QLatin1String("application/rtf"))
        return rtfText(data);
    if (type.name() == QLatin1String("text/html"))
        return succeeded(HtmlText::plainText(data));
    if (type.name() == QLatin1String("application/pdf"))
        return pdfText(data);
    // Anything in the text/plain family, plus text/markdown, is decoded as strict UTF-8.
    if (type.inherits(QStringLiteral("text/plain")) || type.name() == QLatin1String("text/markdown"))
        return utf8Text(data);
    return failed(Failure::unsupportedType, QStringLiteral("Unsupported content type ") + type.name());
}

QCoro::Task<Result> runBounded(std::function<Result()> work, std::chrono::milliseconds bound) {
    // The promise is shared because the worker can outlive this coroutine after a timeout; the
    // lambda holds its own reference.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    importPool().start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });

    QFutureWatcher<Result> watcher;
    watcher.setFuture(future);
    // Work that has already finished skips the wait and goes straight to its result.
    if (!future.isFinished()) {
        // Made apart from its co_await: GCC 12 mishandles temporaries inside co_await expressions.
        auto finishedSignal = qCoro(&watcher, &QFutureWatcher<Result>::finished, bound);
        const auto finished = co_await finishedSignal;
        // An empty result means the bound expired; isFinished is checked again because the work
        // may have completed at that moment, in which case its result is still used.
        if (!finished.has_value() && !future.isFinished())
            co_return failed(Failure::timedOut, QStringLiteral("Reading the file took longer than ")
                                                    + QString::number(bound.count()) + QStringLiteral(" ms."));
    }
    // The future is finished on every path that reaches here, so result() does not block.
    co_return future.result();
}

QString failureMessage(const QString& fileName, Failure failure) {
    // The file name is wrapped in curly quotes, and every message below shares this prefix.
    const QString subject = QStringLiteral("\u201C") + fileName + QStringLiteral("\u201D couldn\u2019t be imported: ");
    switch (failure) {
    // No failure gives an empty message, so an empty string can be taken to mean there is nothing
    // to show.
    case Failure::none:
        return {};
    case Failure::unreadable:
        return subject + QStringLiteral("the file can\u2019t be read.");
    case Failure::tooLarge:
        return subject + QStringLiteral("it is larger than 10 MB.");
    case Failure::unsupportedType:
        return subject + QStringLiteral("this kind of file isn\u2019t supported.");
    case Failure::notUtf8:
        return subject + QStringLiteral("it isn\u2019t valid UTF-8 text.");
    case Failure::malformed:
        return subject + QStringLiteral("the document is damaged or incomplete.");
    case Failure::locked:
        return subject + QStringLiteral("the PDF is locked with a password.");
    case Failure::timedOut:
        return subject + QStringLiteral("reading it took too long.");
    }
    return {};
}

} // namespace TextImport
