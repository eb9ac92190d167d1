#pragma once

#include <QString>
#include <QVariantMap>

// What went wrong in the store, as a value: a code, a one-line description for the console, and
// the particulars (path, SQLite code and message) in userInfo.
class StoreError {
public:
    enum class Code {
        storeNotLoaded,      // the context has no loaded store: saves fail, fetches find nothing
        cannotOpen,          // the file could not be opened (missing folder, a directory, no access)
        notADatabase,        // the file is not an SQLite database, or is damaged
        readOnly,            // the file can be read but not written
        incompatibleVersion, // made by a newer schema than this program knows
        migrationFailed,
        saveFailed,
        fetchFailed,
    };

    StoreError(Code code, QString description, QVariantMap userInfo = {});

    Code code() const { return m_code; }
    QString description() const { return m_description; }
    const QVariantMap& userInfo() const { return m_userInfo; }
    // The user-info dictionary written out, keys in order: "{path = /x/Penmoria.sqlite; sqliteCode = 26}".
    QString details() const;

private:
    Code m_code;
    QString m_description;
    QVariantMap m_userInfo;
};
