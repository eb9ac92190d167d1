#pragma once

#include "StreamChunks.h"
#include "SseStream.h"

#include <QCoroTask>
#include <memory>
#include <optional>

// What reading a chunk stream gives next: a decoded chunk, the end, or the failure.
template <typename Chunk> struct StreamNext {
    std::optional<Chunk> chunk;
    std::optional<ClientError> error;
    bool isEnd() const { return !chunk && !error; }
};

// The asynchronous sequence of decoded chunks of one streaming operation. It ends at the end of the
// body (or at the chat-completions sentinel) and fails at the first error; after that it keeps giving
// the same outcome. A body that ends before the provider's closing event fails as a lost connection:
// an HTTP/1.1 connection closed in the middle of a chunked body otherwise passes for a proper end.
// Destroying the stream closes the connection.
template <typename Chunk> class ChunkStream {
public:
    using Decoder = Decoded<Chunk> (*)(const SseMessage&);

    ChunkStream(std::unique_ptr<SseStream> events, Decoder decode)
        : m_events(std::move(events)), m_decode(decode) {}

    QCoro::Task<StreamNext<Chunk>> next() {
        while (!m_outcome) {
            SseNext next = co_await m_events->next();
            if (!next.message) {
                if (!next.error && !m_closed)
                    next.error = ClientError::network(
                        QStringLiteral("The network connection was lost."));
                m_outcome = StreamNext<Chunk>{std::nullopt, next.error};
                break;
            }
            Decoded<Chunk> decoded = m_decode(*next.message);
            m_closed = m_closed || decoded.closing;
            switch (decoded.kind) {
            case Decoded<Chunk>::Kind::Chunk:
                co_return StreamNext<Chunk>{std::move(decoded.chunk), std::nullopt};
            case Decoded<Chunk>::Kind::Skip:
                continue;
            case Decoded<Chunk>::Kind::End:
                m_events->close();
                m_outcome = StreamNext<Chunk>{};
                break;
            case Decoded<Chunk>::Kind::Failure:
                m_events->close();
                m_outcome = StreamNext<Chunk>{std::nullopt, decoded.error};
                break;
            }
        }
        co_return *m_outcome;
    }

    // Aborts the request at once; next() then fails with the cancellation error.
    void cancel() { m_events->cancel(); }
    // The object whose lifetime is the stream's, for connections that must end with it.
    QObject* context() const { return m_events.get(); }

private:
    std::unique_ptr<SseStream> m_events;
    Decoder m_decode;
    std::optional<StreamNext<Chunk>> m_outcome;
    bool m_closed = false; // the provider has said the answer is complete
};
