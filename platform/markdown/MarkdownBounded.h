#pragma once

#include "MarkdownDocument.h"

#include <QObject>
#include <QString>

#include <any>
#include <chrono>
#include <functional>
#include <memory>

// Time-bounded Markdown work for text that may be large or hostile. cmark-gfm 0.29.0.gfm.6 has inputs
// that take polynomial time (e.g. "![[]()" repeated 40,000 times, a table header row of 40,000 cells:
// seconds to minutes), so such text is parsed on a worker thread while the caller's thread goes on.
//
// A running cmark parse cannot be stopped. When the bound passes first, the caller is answered with
// its fallback at once; the worker owns its own copy of the text, runs to its end in the background
// and its result is thrown away. Workers come from a small pool of their own that the program never
// waits for at exit, so hostile text can delay other parses (they then fall back too) but never
// piles up threads or blocks shutdown. A parse still queued when its caller gave up is skipped.
namespace Markdown {

using DocumentPtr = std::shared_ptr<const MarkdownDocument>;

// Well above any real answer's parse time (a megabyte of ordinary Markdown parses in tens of ms).
inline constexpr std::chrono::milliseconds defaultParseBound{1000};

// Parses `markdown` off the calling thread. `done` runs later on the thread of `context` (which must
// have an event loop) with the document, or with null when `bound` passed first: show the raw text
// then. If `context` is destroyed first, `done` never runs. Never blocks the caller. A bound of zero
// or less waits for the parse however long it takes.
void parseBounded(const QString& markdown, QObject* context, std::function<void(DocumentPtr)> done,
                  std::chrono::milliseconds bound = defaultParseBound);

// As parseBounded, running `work` over the document on the worker too (it must be safe on any
// thread): `done` gets what it returned, or an empty value when the bound passed first.
void processBounded(const QString& markdown, std::function<std::any(const MarkdownDocument&)> work,
                    QObject* context, std::function<void(std::any)> done,
                    std::chrono::milliseconds bound = defaultParseBound);

enum class Rendering { plainText, commonMark, html };

// As parseBounded, rendering on the worker too: `done` gets the rendering, or `markdown` itself
// unchanged when the bound passed first.
void renderBounded(const QString& markdown, Rendering rendering, QObject* context,
                   std::function<void(QString)> done,
                   std::chrono::milliseconds bound = defaultParseBound);

} // namespace Markdown
