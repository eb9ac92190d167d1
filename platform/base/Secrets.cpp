#include "Secrets.h"

#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <memory>

namespace Secrets {
namespace {

using List = std::shared_ptr<const QStringList>;

// Read on every thread that logs (Qt's message handler runs on worker and engine threads), written
// rarely: readers take the current list whole, writers publish a new list instead of changing it.
std::atomic<List>& registry() {
    static std::atomic<List> secrets{std::make_shared<const QStringList>()};
    return secrets;
}

std::atomic<QtMessageHandler> previousHandler{nullptr};

void scrubbingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, scrub(message));
}

} // namespace

void registerSecret(const QString& secret) {
    // Very short values would scrub ordinary words; real keys are long.
    if (secret.size() < 8)
        return;
    List current = registry().load();
    for (;;) {
        if (current->contains(secret))
            return;
        auto next = std::make_shared<QStringList>(*current);
        next->append(secret);
        // Another writer may have published meanwhile: then retry on its list so neither is lost.
        if (registry().compare_exchange_weak(current, List(std::move(next))))
            return;
    }
}

QString scrub(const QString& text) {
    const List secrets = registry().load();
    QString out = text;
    for (const QString& secret : *secrets)
        out.replace(secret, QStringLiteral("[redacted]"));
    return out;
}

void installMessageFilter() {
    if (previousHandler.load())
        return;
    previousHandler = qInstallMessageHandler(scrubbingHandler);
}

} // namespace Secrets
