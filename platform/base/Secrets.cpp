#include "Secrets.h"

#include <QStringList>
#include <QtGlobal>

namespace Secrets {
namespace {
QStringList& registry() {
    static QStringList secrets;
    return secrets;
}
QtMessageHandler previousHandler = nullptr;

void scrubbingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler)
        previousHandler(type, context, scrub(message));
}
} // namespace

void registerSecret(const QString& secret) {
    // Very short values would scrub ordinary words; real keys are long.
    if (secret.size() < 8 || registry().contains(secret))
        return;
    registry().append(secret);
}

QString scrub(const QString& text) {
    QString out = text;
    for (const QString& secret : std::as_const(registry()))
        out.replace(secret, QStringLiteral("[redacted]"));
    return out;
}

void installMessageFilter() {
    if (previousHandler)
        return;
    previousHandler = qInstallMessageHandler(scrubbingHandler);
}

} // namespace Secrets
