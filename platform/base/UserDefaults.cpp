/*
 * Keeps user settings in an INI file through QSettings, with in-memory registered defaults that
 * answer reads of keys the file lacks. One process-wide instance is made lazily by standard() or
 * by setStandardFile(), whichever comes first. Every write or removal is synced to disk at once
 * unless holdSync() has raised a hold count. While that count is non-zero, the event filter also
 * swallows QSettings' own deferred update requests, and the last releaseSync() writes everything
 * in one sync. Each write, removal or file swap emits valueChanged for the affected keys.
 */
#include "UserDefaults.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
std::unique_ptr<UserDefaults>& standardInstance() {
    static std::unique_ptr<UserDefaults> instance;
    return instance;
}

// Reads a stored value as a bool by its text. "yes" gives true, "no" gives false, "0" gives false
// and "2.5" gives true. Text that is neither a word nor a number, such as "maybe", gives the
// fallback.
bool readBool(const QVariant& v, bool fallback) {
    if (!v.isValid())
        return fallback;
    // INI files hand back text; "true"/"false" and numbers both read as expected.
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"yes")
        return true;
    if (text == u"false" || text == u"no")
        return false;
    bool ok = false;
    const double n = text.toDouble(&ok);
    return ok ? n != 0.0 : fallback;
}
} // namespace

// The instance is made on first use from defaultFilePath(), unless setStandardFile() has already
// made it with its own path.
UserDefaults& UserDefaults::standard() {
    auto& instance = standardInstance();
    if (!instance)
        instance = std::make_unique<UserDefaults>(defaultFilePath());
    return *instance;
}

void UserDefaults::setStandardFile(const QString& iniPath) {
    auto& instance = standardInstance();
    if (!instance) {
        instance = std::make_unique<UserDefaults>(iniPath);
        return;
    }
    // Keep the object (binders hold connections to it); swap its backing file.
    instance->m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    instance->m_settings->installEventFilter(instance.get());
    // Only keys present in the new file are announced.
    for (const QString& key : instance->m_settings->allKeys())
        Q_EMIT instance->valueChanged(key);
}

QString UserDefaults::defaultFilePath() {
    const QByteArray overrideDir = qgetenv("PENMORIA_CONFIG_DIR");
    // A non-empty override is used as the directory itself, with no subdirectory appended.
    const QString dir = overrideDir.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                  QStringLiteral("/Penmoria")
                            : QString::fromLocal8Bit(overrideDir);
    return dir + QStringLiteral("/Penmoria.ini");
}

UserDefaults::UserDefaults(const QString& iniPath, QObject* parent)
    : QObject(parent), m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {
    m_settings->installEventFilter(this);
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

// A stored value wins over a registered one, even when the stored text is empty.
QVariant UserDefaults::value(const QString& key) const {
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

// Registered defaults are not counted here; only the file's keys are.
bool UserDefaults::contains(const QString& key) const { return m_settings->contains(key); }

bool UserDefaults::boolValue(const QString& key, bool fallback) const { return readBool(value(key), fallback); }

int UserDefaults::intValue(const QString& key, int fallback) const {
    bool ok = false;
    // Parsing the text means "3.7" or an absent key both yield the fallback, since toInt accepts
    // integers only.
    const int n = value(key).toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

double UserDefaults::doubleValue(const QString& key, double fallback) const {
    bool ok = false;
    const double n = value(key).toString().trimmed().toDouble(&ok);
    return ok ? n : fallback;
}

QString UserDefaults::stringValue(const QString& key, const QString& fallback) const {
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    // While any hold lasts, the write stays in QSettings' memory, so later reads still see it.
    if (m_syncHolds == 0)
        m_settings->sync();
    Q_EMIT valueChanged(key);
}

void UserDefaults::remove(const QString& key) {
    m_settings->remove(key);
    if (m_syncHolds == 0)
        m_settings->sync();
    Q_EMIT valueChanged(key);
}

void UserDefaults::sync() { m_settings->sync(); }

void UserDefaults::holdSync() { ++m_syncHolds; }

// QSettings also writes its changes on its own from the event loop; while a hold lasts, they wait
// for its end like the writes above.
bool UserDefaults::eventFilter(QObject* watched, QEvent* event) {
    // Returning true drops the update request, which keeps QSettings from writing the file during
    // a hold.
    return m_syncHolds > 0 && watched == m_settings.get() && event->type() == QEvent::UpdateRequest;
}

void UserDefaults::releaseSync() {
    // An unmatched release at zero does nothing; only the release that brings the count to zero
    // syncs.
    if (m_syncHolds > 0 && --m_syncHolds == 0)
        m_settings->sync();
}

QString UserDefaults::filePath() const { return m_settings->fileName(); }
