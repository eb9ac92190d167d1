#pragma once

#include <QObject>
#include <QString>

// Whether the chosen sync folder can carry the store's changes: the desktop's account status,
// with the cases and raw values of the phone's cloud account status.
enum class AccountStatus {
    couldNotDetermine = 0, // the folder cannot be read (gone, unmounted, not a folder)
    available = 1,         // chosen, readable and writable
    restricted = 2,        // readable but not writable
    noAccount = 3,         // no folder chosen
    temporarilyUnavailable = 4,
};

// The folder that a file-sync engine carries between machines: $PENMORIA_SYNC_DIR, else the
// "syncFolder" setting, else none (the app then works on its own store). GUI thread only, but for
// the static probe.
class SyncFolder : public QObject {
    Q_OBJECT
public:
    static inline const QString settingKey = QStringLiteral("syncFolder");
    static inline const QString environmentVariable = QStringLiteral("PENMORIA_SYNC_DIR");

    static SyncFolder& shared();

    // The chosen folder as an absolute path; "" when none is chosen.
    QString path() const;
    // True when the environment decides the folder (the setting is then not used).
    bool isSetByEnvironment() const;
    // Stores the choice in the settings; "" forgets it.
    void setPath(const QString& path);

    // Looks at a folder on disk (blocking: run it off the GUI thread for a network share).
    static AccountStatus probe(const QString& path);

Q_SIGNALS:
    void pathChanged();

private:
    SyncFolder();
};
