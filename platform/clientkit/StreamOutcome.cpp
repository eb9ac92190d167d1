/*
 * Records one verdict for a streamed answer: the first decide call fixes the error, or its
 * absence, and every later call is ignored. The closing, text and no-text facts gathered along the
 * way shape how bodyEnded and error() read that verdict.
 */
#include "StreamOutcome.h"

void StreamOutcome::decide(std::optional<ClientError> error) {
    if (m_decided)
        return;
    m_decided = true;
    m_error = std::move(error);
}

void StreamOutcome::cancel() {
    if (m_decided)
        return;
    m_cancelled = true;
    decide(ClientError::cancelled());
}

void StreamOutcome::fail(const ClientError& error) {
    decide(error);
}

void StreamOutcome::providerFailed(const QString& message) {
    decide(ClientError::provider(message));
}

void StreamOutcome::finish() {
    decide(std::nullopt);
}

void StreamOutcome::bodyEnded() {
    if (m_closing)
        decide(std::nullopt);
    else
        decide(ClientError::network(QStringLiteral("The network connection was lost.")));
}

std::optional<ClientError> StreamOutcome::error() const {
    // An undecided outcome gives none, and an explicit error outranks any no-text reason.
    if (m_error || !m_decided)
        return m_error;
    // A refusal or a blocked prompt is the provider's answer: say so instead of showing nothing.
    if (!m_hadText && !m_noTextReason.trimmed().isEmpty())
        return ClientError::provider(m_noTextReason.trimmed());
    return std::nullopt;
}
