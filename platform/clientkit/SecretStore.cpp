/*
 * Reads secrets key by key through a function resolved once from a separately loaded module,
 * keeping the non-blank trimmed values and counting outstanding answers so that finished follows
 * the last one.
 */
#include "SecretStore.h"

#include "Modules.h"
#include "SecretStoreModule.h"

namespace {

// Loaded once, at the first read; null when the module is missing, which reads as an absent store.
ReadSecretFunction secretReader() {
    static const auto function = Modules::resolveOrWarn<ReadSecretFunction>(
        QStringLiteral(PENMORIA_SECRET_STORE_MODULE_FILE), readSecretSymbol,
        "The secret store could not be loaded, so no key is read from it");
    return function;
}

} // namespace

SecretStore::SecretStore(QString service, QObject* parent) : QObject(parent), m_service(std::move(service)) {}

SecretStore::~SecretStore() = default;

void SecretStore::read(const QStringList& keys) {
    // With an empty key list or no module, finished is emitted before read() returns, so connect
    // to it first.
    const ReadSecretFunction readSecret = keys.isEmpty() ? nullptr : secretReader();
    if (!readSecret) {
        Q_EMIT finished();
        return;
    }
    // All keys are counted before any read starts, so an answer that arrives early cannot bring
    // the count to zero early.
    m_pending += int(keys.size());
    for (const QString& key : keys) {
        readSecret(m_service, key, this, [this, key](const QString& value) {
            // A blank answer counts as absent and leaves a value found earlier for that key in
            // place.
            const QString trimmed = value.trimmed();
            if (!trimmed.isEmpty())
                m_values.insert(key, trimmed);
            if (--m_pending == 0)
                Q_EMIT finished();
        });
    }
}
