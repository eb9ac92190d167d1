/*
 * Exported C function that reads one secret from the system keychain through QtKeychain and passes
 * it to a callback, with an empty string on any error.
 */
#include "SecretStoreModule.h"

#include <qt6keychain/keychain.h>

extern "C" Q_DECL_EXPORT void penmoria_read_secret(const QString& service, const QString& key, QObject* context,
                                                   std::function<void(const QString& value)> done) {
    auto* job = new QKeychain::ReadPasswordJob(service, context);
    job->setAutoDelete(true);
    // With the fallback off, the secret is read only from the keychain itself.
    job->setInsecureFallback(false);
    job->setKey(key);
    // Because context is the receiver, the callback is dropped if the context is destroyed first.
    QObject::connect(job, &QKeychain::Job::finished, context, [done = std::move(done)](QKeychain::Job* finished) {
        if (finished->error() == QKeychain::NoError)
            done(static_cast<QKeychain::ReadPasswordJob*>(finished)->textData());
        else
            done(QString());
    });
    job->start();
}

// Checked at build time against the type the program calls through.
static_assert(std::is_same_v<decltype(&penmoria_read_secret), ReadSecretFunction>);
