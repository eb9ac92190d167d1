#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// One-time configuration of the client kit, made at start-up before the first request.
namespace ClientKit {

enum class LogLevel { Debug, Info, Warning, Error, Critical };

struct Configuration {
    LogLevel logLevel = LogLevel::Warning;
    bool printRequestBodies = false;
    bool printResponseBodies = false;
    // Recorded only: Qt resolves names through the system resolver, which owns this choice.
    bool resolveDNSOverHTTPS = false;
    // A stable anonymous identifier, made once and kept in the settings store, sent to the proxy.
    bool useStableID = false;
};

// Takes effect on the first call; later calls are ignored, as for any one-time set-up.
void configure(const Configuration& configuration);
const Configuration& configuration();
bool isConfigured();

// The stable anonymous identifier, once configured on; none otherwise.
std::optional<QString> anonymousID();

// The settings key the anonymous identifier is kept under (not a secret).
QString anonymousIDKey();

// Describes the client to the proxy: application, version, system. Printable ASCII only.
QByteArray metadata();

// Forgets the configuration (tests only).
void resetForTesting();

} // namespace ClientKit
