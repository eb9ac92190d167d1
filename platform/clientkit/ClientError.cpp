/*
 * Builds client errors through named factories, each fixing the Kind, domain and code for its
 * case. The unsuccessful-request factory alone also records the HTTP status and the reply body.
 * The network, timeout and cancelled factories share the URL error domain, so their codes tell
 * them apart.
 */
#include "ClientError.h"

const QString ClientError::urlErrorDomain = QStringLiteral("ClientKit.URLError");

ClientError::ClientError(Kind kind, QString domain, int code, QString description)
    : m_kind(kind), m_domain(std::move(domain)), m_code(code), m_description(std::move(description)) {}

// The status doubles as the code. For example, 404 gives code 404, statusCode 404 and the
// description "The request failed with HTTP status 404."
ClientError ClientError::unsuccessfulRequest(int statusCode, QString body) {
    ClientError error(Kind::UnsuccessfulRequest, QStringLiteral("ClientKit.UnsuccessfulRequest"), statusCode,
                      QStringLiteral("The request failed with HTTP status %1.").arg(statusCode));
    error.m_statusCode = statusCode;
    error.m_body = std::move(body);
    return error;
}

ClientError ClientError::network(QString description) {
    // The description is passed in, usually already worded for a user, and the domain code is
    // fixed.
    return ClientError(Kind::Network, urlErrorDomain, networkDomainCode, std::move(description));
}

ClientError ClientError::timeout() {
    return ClientError(Kind::Timeout, urlErrorDomain, timedOutCode, QStringLiteral("The request timed out."));
}

ClientError ClientError::cancelled() {
    return ClientError(Kind::Cancelled, urlErrorDomain, cancelledCode, QStringLiteral("cancelled"));
}

ClientError ClientError::decoding(QString description) {
    return ClientError(Kind::Decoding, QStringLiteral("ClientKit.DecodingError"), decodingCode,
                       std::move(description));
}

ClientError ClientError::precondition(QString description) {
    return ClientError(Kind::Precondition, QStringLiteral("ClientKit.Precondition"), preconditionCode,
                       std::move(description));
}

// The caller's domain and code are kept as given; statusCode and body stay empty.
ClientError ClientError::other(QString domain, int code, QString description) {
    return ClientError(Kind::Other, std::move(domain), code, std::move(description));
}

// The provider's text becomes the description unchanged.
ClientError ClientError::provider(QString message) {
    return ClientError(Kind::Provider, QStringLiteral("ClientKit.ProviderError"), providerCode, std::move(message));
}
