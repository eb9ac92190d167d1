#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Reads named secrets from the desktop's secret store (Secret Service or KWallet, through QtKeychain
// in a module loaded at the first read), never from a file of ours. A store that is absent, locked
// or refuses answers "no value" for each key: that is not an error; nor is a missing module, which
// warns once and answers at once. Reads are asynchronous; `finished` follows once every key has
// answered.
class SecretStore : public QObject {
    Q_OBJECT
public:
    explicit SecretStore(QString service, QObject* parent = nullptr);
    ~SecretStore() override;

    void read(const QStringList& keys);
    bool isReading() const { return m_pending > 0; }
    // The values found so far, by key; absent keys are not listed.
    QHash<QString, QString> values() const { return m_values; }

Q_SIGNALS:
    void finished();

private:
    QString m_service;
    QHash<QString, QString> m_values;
    int m_pending = 0;
};
