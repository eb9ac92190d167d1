// The event-stream framing and the four providers' chunk decoders. The first byte picks the size of
// the reads the bytes arrive in; the events must be the same as when the body arrives at once.

#include "FuzzSupport.h"
#include "SseParser.h"
#include "SseStream.h"
#include "StreamChunks.h"

#include <QList>

namespace {

// Feeds the body in consecutive slices of at most readSize bytes and keeps an owned copy of each
// event the parser reports. For example, a 40-byte body with readSize 17 goes in as 17, 17 and 6
// bytes.
QList<SseMessage> events(QByteArrayView body, qsizetype readSize) {
    QList<SseMessage> out;
    SseParser parser([&](const SseEvent& event) {
        out.append(event.ownedCopy());
    });
    // Both runs use the same event size limit, so an oversized event is met the same way whatever
    // the read size.
    parser.setMaxEventSize(64 * 1024);
    for (qsizetype at = 0; at < body.size(); at += readSize) {
        // Once feed refuses a slice, the rest of the body is not fed, but finish is still called
        // on what was taken.
        if (!parser.feed(body.sliced(at, std::min(readSize, body.size() - at))))
            break;
    }
    parser.finish();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The read size runs from 1 to 17. For example, a first byte of 40 gives 1 + 40 % 17 = 7.
    const qsizetype readSize = 1 + data[0] % 17;
    const QByteArrayView body(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

    // The whole body in one read is the reference. The max keeps the step positive when the body
    // is empty.
    const QList<SseMessage> whole = events(body, std::max<qsizetype>(1, body.size()));
    const QList<SseMessage> pieces = events(body, readSize);
    FUZZ_CHECK(whole.size() == pieces.size());
    for (qsizetype i = 0; i < whole.size(); ++i) {
        FUZZ_CHECK(whole[i].type == pieces[i].type);
        FUZZ_CHECK(whole[i].data == pieces[i].data);
        FUZZ_CHECK(whole[i].terminated == pieces[i].terminated);
    }
    for (const SseMessage& message : whole) {
        // Every event goes through all four decoders, whichever provider it looks like.
        const auto chat = StreamChunks::decodeChatCompletionChunk(message);
        const auto response = StreamChunks::decodeResponseStreamEvent(message);
        const auto anthropic = StreamChunks::decodeMessageStreamEvent(message);
        const auto gemini = StreamChunks::decodeGenerateContentResponse(message);
        // A failure always says why.
        FUZZ_CHECK((chat.kind == decltype(chat)::Kind::Failure) == chat.error.has_value());
        FUZZ_CHECK((response.kind == decltype(response)::Kind::Failure) == response.error.has_value());
        FUZZ_CHECK((anthropic.kind == decltype(anthropic)::Kind::Failure) == anthropic.error.has_value());
        FUZZ_CHECK((gemini.kind == decltype(gemini)::Kind::Failure) == gemini.error.has_value());
    }
    return 0;
}
