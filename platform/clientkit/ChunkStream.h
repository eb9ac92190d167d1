#pragma once

#include "StreamChunks.h"
#include "StreamOutcome.h"
#include "SseStream.h"

#include <QCoroTask>
#include <memory>
#include <optional>

// What reading a chunk stream gives next: a decoded chunk, or the end with the stream's outcome.
template <typename Chunk> struct StreamNext {
    std::optional<Chunk> chunk;
    std::optional<ClientError> error;
    bool isEnd() const { return !chunk && !error; }
};

// The asynchronous sequence of decoded chunks of one streaming operation. Every fact about its end
// (the body's end, a failure, a cancel, the provider's closing or error event, a refusal) goes to one
// StreamOutcome, which decides how it ended; after that next() keeps giving that end. Destroying the
// stream closes the connection.
template <typename Chunk> class ChunkStream {
public:
    using Decoder = Decoded<Chunk> (*)(const SseMessage&);

    ChunkStream(std::unique_ptr<SseStream> events, Decoder decode)
        : m_events(std::move(events)), m_decode(decode) {}

    QCoro::Task<StreamNext<Chunk>> next() {
        while (!m_outcome.isDecided()) {
            SseNext next = co_await m_events->next();
            if (!next.message) {
                if (next.error)
                    m_outcome.fail(*next.error);
                else
                    m_outcome.bodyEnded();
                break;
            }
            Decoded<Chunk> decoded = decodedOf(next);
            if (decoded.closing)
                m_outcome.closing();
            if (decoded.carriesText)
                m_outcome.textArrived();
            m_outcome.addNoTextReason(decoded.noTextReason);
            if (decoded.providerError) {
                // Ends the answer like a lost connection would: what arrived before it stays.
                m_events->close();
                m_outcome.providerFailed(*decoded.providerError);
                break;
            }
            switch (decoded.kind) {
            case Decoded<Chunk>::Kind::Chunk:
                co_return StreamNext<Chunk>{std::move(decoded.chunk), std::nullopt};
            case Decoded<Chunk>::Kind::Skip:
                continue;
            case Decoded<Chunk>::Kind::End:
                m_events->close();
                m_outcome.finish();
                break;
            case Decoded<Chunk>::Kind::Failure:
                m_events->close();
                m_outcome.fail(*decoded.error);
                break;
            }
        }
        co_return StreamNext<Chunk>{std::nullopt, m_outcome.error()};
    }

    // Aborts the request at once; next() then ends as cancelled.
    void cancel() {
        m_outcome.cancel();
        m_events->cancel();
    }
    const StreamOutcome& outcome() const { return m_outcome; }
    // The object whose lifetime is the stream's, for connections that must end with it.
    QObject* context() const { return m_events.get(); }

    // The decoder as the transport takes it, to decode on its own thread.
    static std::function<std::any(const SseMessage&)> transportDecoder(Decoder decode) {
        return [decode](const SseMessage& message) { return std::any(decode(message)); };
    }

private:
    Decoded<Chunk> decodedOf(SseNext& next) const {
        if (auto* decoded = std::any_cast<Decoded<Chunk>>(&next.decoded))
            return std::move(*decoded);
        return m_decode(*next.message);
    }

    std::unique_ptr<SseStream> m_events;
    Decoder m_decode;
    StreamOutcome m_outcome;
};
