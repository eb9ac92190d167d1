/*
 * Resolves the sync folder from the environment variable, else from the saved setting, and keeps
 * the setting as a cleaned absolute path. The shared instance turns setting changes into
 * pathChanged only while the environment does not decide the folder. probe checks a folder on disk
 * by trying a write.
 */
#include "SyncFolder.h"

#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

SyncFolder& SyncFolder::shared() {
    // Made once on first call and never deleted.
    static SyncFolder* folder = new SyncFolder;
    return *folder;
}

SyncFolder::SyncFolder() {
    connect(&UserDefaults::standard(), &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == settingKey && !isSetByEnvironment())
            Q_EMIT pathChanged();
    });
}

bool SyncFolder::isSetByEnvironment() const {
    return !qEnvironmentVariable(qPrintable(environmentVariable)).isEmpty();
}

QString SyncFolder::path() const {
    const QString chosen = isSetByEnvironment() ? qEnvironmentVariable(qPrintable(environmentVariable))
                                                : UserDefaults::standard().stringValue(settingKey, QString());
    return chosen.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
}

void SyncFolder::setPath(const QString& path) {
    if (path.isEmpty())
        UserDefaults::standard().remove(settingKey);
    else
        UserDefaults::standard().setValue(settingKey, QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

AccountStatus SyncFolder::probe(const QString& path) {
    if (path.isEmpty())
        return AccountStatus::noAccount;
    const QFileInfo info(path);
    // A missing path or a plain file lands here.
    if (!info.isDir())
        return AccountStatus::couldNotDetermine;
    QDir dir(path);
    if (!dir.isReadable())
        return AccountStatus::couldNotDetermine;
    // Permission bits say little on network shares and read-only mounts: try a write.
    QTemporaryFile probe(dir.filePath(QStringLiteral(".penmoria-probe-XXXXXX")));
    // QTemporaryFile removes its file when probe goes out of scope, so a successful check leaves
    // nothing behind.
    return probe.open() ? AccountStatus::available : AccountStatus::restricted;
}
