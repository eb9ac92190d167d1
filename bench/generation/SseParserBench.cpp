#include "SseParser.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstring>

namespace {

// A large stream in the shape of a recorded chat-completions answer: the recording repeated, else a
// synthetic one of the same shape when the shared fixtures are absent.
QByteArray recordedStyleStream(bool crlf) {
    QByteArray unit;
    QFile recorded(QStringLiteral(PENMORIA_FIXTURES_DIR "/provider-streams/openai-chat-basic.sse"));
    if (recorded.open(QIODevice::ReadOnly)) {
        unit = recorded.readAll();
    } else {
        for (int i = 0; i < 32; ++i)
            unit += "data: {\"id\":\"chatcmpl-1\",\"object\":\"chat.completion.chunk\",\"created\":1727346168,"
                    "\"model\":\"gpt-4o\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\" word\"},"
                    "\"logprobs\":null,\"finish_reason\":null}]}\n\n";
    }
    if (crlf)
        unit.replace("\n", "\r\n");
    QByteArray stream;
    stream.reserve(16 << 20);
    while (stream.size() < (16 << 20))
        stream += unit;
    return stream;
}

constexpr qsizetype readSize = 16 * 1024; // about what one network read hands over

void feedInReads(benchmark::State& state, bool crlf) {
    const QByteArray stream = recordedStyleStream(crlf);
    qint64 events = 0;
    for (auto _ : state) {
        SseParser parser([&events](const SseEvent& event) {
            ++events;
            benchmark::DoNotOptimize(event.data.data());
        });
        for (qsizetype at = 0; at < stream.size(); at += readSize)
            parser.feed(QByteArrayView(stream).sliced(at, qMin(readSize, stream.size() - at)));
        parser.finish();
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["events"] = benchmark::Counter(double(events), benchmark::Counter::kAvgIterations);
}

void BM_SseParser(benchmark::State& state) {
    feedInReads(state, false);
}
BENCHMARK(BM_SseParser)->Unit(benchmark::kMillisecond);

void BM_SseParserCrlf(benchmark::State& state) {
    feedInReads(state, true);
}
BENCHMARK(BM_SseParserCrlf)->Unit(benchmark::kMillisecond);

// The floor: finding every line feed of the same bytes, read by read, and nothing else.
void BM_MemchrFloor(benchmark::State& state) {
    const QByteArray stream = recordedStyleStream(false);
    for (auto _ : state) {
        qint64 lines = 0;
        for (qsizetype at = 0; at < stream.size(); at += readSize) {
            const char* p = stream.constData() + at;
            const char* end = p + qMin(readSize, stream.size() - at);
            while (const void* hit = std::memchr(p, '\n', size_t(end - p))) {
                ++lines;
                p = static_cast<const char*>(hit) + 1;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_MemchrFloor)->Unit(benchmark::kMillisecond);

} // namespace
