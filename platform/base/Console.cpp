/*
 * Prints each line after scrubbing registered secrets from it. The line goes to the sink when one
 * is set, else to stdout as UTF-8 with a newline and a flush.
 */
#include "Console.h"

#include "Secrets.h"

#include <cstdio>

namespace Console {
namespace {
// Built on first use and shared by print and setSink.
Sink& currentSink() {
    static Sink sink;
    return sink;
}
} // namespace

void print(const QString& line) {
    const QString safe = Secrets::scrub(line);
    // An empty std::function tests false, so printing falls back to stdout.
    if (const Sink& sink = currentSink()) {
        sink(safe);
        return;
    }
    const QByteArray bytes = safe.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

Sink setSink(Sink sink) {
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace Console
