#pragma once

#include "ClientError.h"

#include <QString>
#include <optional>

// How one streamed answer ends: finished, cancelled or failed, decided here and nowhere else from what
// the layers below report. The first decision stands; a cancel is never turned into a failure.
class StreamOutcome {
public:
    // The caller cancelled the request.
    void cancel();
    // The transport, the status, the decoder or the time-out failed the stream.
    void fail(const ClientError& error);
    // The provider sent an error event inside the stream: a failure even after text, with its message.
    void providerFailed(const QString& message);
    // The provider said the answer is complete (a finish reason, a stop, completed or blocked event).
    void closing() { m_closing = true; }
    // A sentinel ended the stream on purpose.
    void finish();
    // The body ended. Without the provider's closing event it was cut off on the way: an HTTP/1.1
    // connection closed in the middle of a chunked body otherwise passes for a proper end.
    void bodyEnded();

    // A piece of answer text arrived.
    void textArrived() { m_hadText = true; }
    // Why the provider gave no answer (a refusal's text, a blocked prompt): reported only when the
    // stream ends without any text.
    void addNoTextReason(const QString& piece) { m_noTextReason += piece; }

    bool isDecided() const { return m_decided; }
    bool isCancelled() const { return m_cancelled; }
    // None for an answer that finished; otherwise the error the request ends with.
    std::optional<ClientError> error() const;

private:
    void decide(std::optional<ClientError> error);

    bool m_decided = false;
    bool m_cancelled = false;
    bool m_closing = false;
    bool m_hadText = false;
    QString m_noTextReason;
    std::optional<ClientError> m_error;
};
