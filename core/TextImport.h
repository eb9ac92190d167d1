#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The text of an imported file. The content type comes from the file itself (name and content, as
// the desktop decides it): plain text and Markdown are read as UTF-8, Rich Text by our RTF reader,
// HTML by the text system, PDF page by page. Every failure is a value that says why.
namespace TextImport {

enum class Failure {
    none,
    unreadable,      // missing, a folder, no permission
    tooLarge,        // over maxFileSize: refused before it is loaded
    unsupportedType, // not one of the types above
    notUtf8,         // plain text or Markdown that is not valid UTF-8
    malformed,       // an RTF or PDF that cannot be read
    locked,          // a PDF locked with a password
    timedOut,        // reading took longer than the bound
};

struct Result {
    std::optional<QString> text;
    Failure failure = Failure::none;
    QString detail; // for the console: what the reader said

    bool ok() const { return text.has_value(); }
};

// Far above any prompt limit; larger files are never loaded.
inline constexpr qint64 maxFileSize = 10 * 1024 * 1024;
// Long enough for any real document; a hostile one must not hold the window longer.
inline constexpr std::chrono::milliseconds defaultBound{10000};

// Reads the file at once on the calling thread (any thread).
Result readFile(const QString& path);

// Runs `work` on a worker thread and awaits it on the caller's thread, giving up with `timedOut`
// when `bound` passes first (the worker then finishes in the background and is ignored). Workers
// come from a pool the program never waits for at exit.
QCoro::Task<Result> runBounded(std::function<Result()> work, std::chrono::milliseconds bound = defaultBound);

// The user-facing sentence for a failed import of the file named `fileName`.
QString failureMessage(const QString& fileName, Failure failure);

} // namespace TextImport
