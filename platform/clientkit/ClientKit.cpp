/*
 * Holds the client kit's one-time configuration in a function-local static state. The first
 * configure() call fixes the settings and, when asked to, loads or creates a stable anonymous
 * identifier kept in the standard user-defaults store. metadata() describes the running
 * application and system as a semicolon-separated ASCII string.
 */
#include "ClientKit.h"

#include "UserDefaults.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUuid>

namespace ClientKit {
namespace {
struct State {
    Configuration configuration;
    bool configured = false;
    std::optional<QString> anonymousID;
};

State& state() {
    static State s;
    return s;
}

// Each UTF-16 unit outside 0x20–0x7E, and each ';', becomes '_', so values cannot break the
// "key=value;" framing. For example, "Café; x" gives "Caf__ x".
QByteArray printable(const QString& text) {
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out.append(u >= 0x20 && u < 0x7F && u != ';' ? char(u) : '_');
    }
    return out;
}
} // namespace

QString anonymousIDKey() {
    return QStringLiteral("clientKitAnonymousID");
}

void configure(const Configuration& configuration) {
    State& s = state();
    // Later calls return here, leaving both the configuration and the identifier as the first call
    // set them.
    if (s.configured)
        return;
    s.configuration = configuration;
    s.configured = true;
    if (configuration.useStableID) {
        UserDefaults& defaults = UserDefaults::standard();
        QString id = defaults.stringValue(anonymousIDKey(), QString());
        // An absent, empty or malformed stored value parses to a null UUID, so a new one is made
        // and stored. A valid stored one is reused.
        if (QUuid::fromString(id).isNull()) {
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            defaults.setValue(anonymousIDKey(), id);
        }
        s.anonymousID = id;
    }
}

const Configuration& configuration() {
    return state().configuration;
}

bool isConfigured() {
    return state().configured;
}

std::optional<QString> anonymousID() {
    return state().anonymousID;
}

QByteArray metadata() {
    QString app = QCoreApplication::applicationName();
    // Only the application name gets a substitute; an empty version yields "version=".
    if (app.isEmpty())
        app = QStringLiteral("unknown");
    return "app=" + printable(app) + ";version=" + printable(QCoreApplication::applicationVersion()) +
           ";os=" + printable(QSysInfo::prettyProductName()) + ";arch=" + printable(QSysInfo::currentCpuArchitecture()) +
           ";kit=clientkit-1";
}

void resetForTesting() {
    // Only the in-memory state is cleared. The identifier stays in the settings store, so a later
    // configure with useStableID reads the same one back.
    state() = State{};
}

} // namespace ClientKit
