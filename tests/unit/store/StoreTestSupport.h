#pragma once

#include "Console.h"
#include "ObjectContext.h"
#include "PNContent.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

// A saved chat as the workspace makes it: a new id, the prompt, an answer, the given date.
inline PNContentPtr addContent(ObjectContext& context, const QString& prompt,
                               std::optional<QDateTime> createdAt = QDateTime::currentDateTime()) {
    auto record = context.insert<PNContent>();
    record->setId(QUuid::createUuid());
    record->setPrompt(prompt);
    record->setResponse(QStringLiteral("answer to ") + prompt);
    record->setCreatedAt(createdAt);
    return record;
}

// Reads and writes store files from outside the store, as another program would.
namespace StoreFiles {

inline QByteArray bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Runs SQL on its own connection; returns the first column of every row, joined by "|".
inline QString sql(const QString& path, const QString& statements) {
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        // The store's index worker may hold the write lock for a moment; another program waits too.
        sqlite3_busy_timeout(db, 5000);
        char* message = nullptr;
        sqlite3_exec(
            db, statements.toUtf8().constData(),
            [](void* out, int, char** values, char**) {
                static_cast<QStringList*>(out)->append(values[0] ? QString::fromUtf8(values[0]) : QStringLiteral("NULL"));
                return 0;
            },
            &rows, &message);
        if (message) {
            rows << QStringLiteral("error: ") + QString::fromUtf8(message);
            sqlite3_free(message);
        }
    }
    sqlite3_close(db);
    return rows.join(QLatin1Char('|'));
}

} // namespace StoreFiles

// Collects console lines while it lives.
class ConsoleLines {
public:
    ConsoleLines() { m_previous = Console::setSink([this](const QString& line) { m_lines << line; }); }
    ~ConsoleLines() { Console::setSink(m_previous); }
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    Console::Sink m_previous;
};
