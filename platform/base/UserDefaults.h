#pragma once

#include "EnumRawValues.h"

#include <QMetaEnum>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSettings;

// The standard user-defaults store: an INI file under the XDG config dir. Registered defaults answer
// reads of absent keys and are never written. Every write notifies all binders of that key at once,
// so two view models bound to one key see each other's writes. GUI thread only.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    static UserDefaults& standard();

    // Points the standard store at another file (tests use a temp dir). Registered defaults are kept.
    static void setStandardFile(const QString& iniPath);
    // Where the standard store lives unless told otherwise: $PENMORIA_CONFIG_DIR or the XDG config dir.
    static QString defaultFilePath();

    explicit UserDefaults(const QString& iniPath, QObject* parent = nullptr);
    ~UserDefaults() override;

    void registerDefaults(const QVariantMap& defaults);

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    bool boolValue(const QString& key, bool fallback) const;
    int intValue(const QString& key, int fallback) const;
    double doubleValue(const QString& key, double fallback) const;
    QString stringValue(const QString& key, const QString& fallback) const;

    // An enum stored by case name; a stored text that is no case name reads as the fallback.
    template <typename E> E enumValue(const QString& key, E fallback) const {
        const QVariant v = value(key);
        if (!v.isValid())
            return fallback;
        return EnumRawValues::fromRawValue<E>(v.toString()).value_or(fallback);
    }
    template <typename E> void setEnumValue(const QString& key, E value) {
        setValue(key, EnumRawValues::rawValue(value));
    }

    // Each write reaches the file at once, except while a hold lasts: then the writes are read back
    // from memory and reach the file together when the last hold ends (a start writes several keys,
    // and every sync waits for the disk).
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();
    void holdSync();
    void releaseSync();

    QString filePath() const;

Q_SIGNALS:
    void valueChanged(const QString& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
    int m_syncHolds = 0;
};
