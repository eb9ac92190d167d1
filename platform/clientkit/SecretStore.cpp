#include "SecretStore.h"

#include <qt6keychain/keychain.h>

SecretStore::SecretStore(QString service, QObject* parent) : QObject(parent), m_service(std::move(service)) {}

SecretStore::~SecretStore() = default;

void SecretStore::read(const QStringList& keys) {
    if (keys.isEmpty()) {
        Q_EMIT finished();
        return;
    }
    m_pending += int(keys.size());
    for (const QString& key : keys) {
        auto* job = new QKeychain::ReadPasswordJob(m_service, this);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job* done) {
            if (done->error() == QKeychain::NoError) {
                const QString value = static_cast<QKeychain::ReadPasswordJob*>(done)->textData().trimmed();
                if (!value.isEmpty())
                    m_values.insert(key, value);
            }
            if (--m_pending == 0)
                Q_EMIT finished();
        });
        job->start();
    }
}
