#pragma once

#include "ExporterTextDocument.h"
#include "MarkdownBounded.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

// Writing one exported message to a file, away from the GUI thread. The Markdown is parsed within
// the Markdown kit's time bound; hostile Markdown that does not parse in time is written as the
// text it is (every Markdown mark escaped), and the console says so. The bytes go through QSaveFile,
// so a failed write leaves an existing file as it was.
namespace ExportWriter {

struct Outcome {
    bool saved = false;
    // The error's description when not saved.
    QString errorDescription;
    // The Markdown did not parse within the bound: the raw text was written.
    bool wroteRawText = false;
};

// Renders `document` and writes it to `path`; `done` runs on the thread of `context` (which needs an
// event loop), never before this returns, and not at all if `context` is destroyed first.
void write(const ExporterTextDocument& document, const QString& path, QObject* context,
           std::function<void(Outcome)> done, std::chrono::milliseconds bound = Markdown::defaultParseBound);

// Writes `bytes` to `path`: a regular (or new) file through QSaveFile, committed only when every
// byte was written; a device or pipe (which a rename would replace) directly, each write checked.
// Returns the error's description, or an empty text when the bytes were written.
QString saveBytes(const QString& path, const QByteArray& bytes);

// `raw` with every Markdown mark escaped, so that a Markdown renderer gives back the text as written.
QString escapedMarkdown(const QString& raw);

// The console line when the raw text was written instead of the rendering.
QString rawTextNotice();

} // namespace ExportWriter
