#pragma once

#include <QString>

// Every failure of the client kit as a value. An HTTP status of 300 or more is the unsuccessful-request
// error carrying the status and the body as received; the rest carry a domain, a code and a description
// fit to show a user.
class ClientError {
public:
    enum class Kind {
        UnsuccessfulRequest, // HTTP status >= 300
        Network,             // connection refused, lost, host not found...
        Timeout,             // nothing arrived within the request's time-out
        Cancelled,           // the caller cancelled the request
        Decoding,            // a chunk of the stream could not be decoded
        Precondition,        // the request could not be made (bad address, missing configuration)
        Provider,            // the provider said why inside a successful reply (an error event, a refusal)
        Other,               // reported by another layer
    };

    // The URL-loading code for a cancelled request; any error with this code counts as a cancel.
    static constexpr int cancelledCode = -999;
    static constexpr int timedOutCode = -1001;
    static constexpr int networkDomainCode = -1005;
    static constexpr int decodingCode = 4864;
    static constexpr int preconditionCode = 1;
    static constexpr int providerCode = 2;

    // An error reply is read up to this size; the rest is not waited for.
    static constexpr qsizetype maxErrorBodyBytes = 64 * 1024;

    static ClientError unsuccessfulRequest(int statusCode, QString body);
    static ClientError network(QString description);
    static ClientError timeout();
    static ClientError cancelled();
    static ClientError decoding(QString description);
    static ClientError precondition(QString description);
    // The provider's own message, as it gave it.
    static ClientError provider(QString message);
    // Any other error, as another layer reports it.
    static ClientError other(QString domain, int code, QString description);

    Kind kind() const { return m_kind; }
    QString domain() const { return m_domain; }
    int code() const { return m_code; }
    int statusCode() const { return m_statusCode; }
    QString body() const { return m_body; }
    QString localizedDescription() const { return m_description; }

    bool isUnsuccessfulRequest() const { return m_kind == Kind::UnsuccessfulRequest; }

    static const QString urlErrorDomain;

private:
    ClientError(Kind kind, QString domain, int code, QString description);

    Kind m_kind;
    QString m_domain;
    int m_code = 0;
    QString m_description;
    int m_statusCode = 0;
    QString m_body;
};
