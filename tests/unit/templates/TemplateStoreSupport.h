#pragma once

#include "Console.h"
#include "PNTemplate.h"
#include "PersistenceController.h"
#include "QtPrinters.h"
#include "TempDir.h"
#include "Template.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <QTest>
#include <sqlite3.h>

inline QStringList names(const QList<Template>& list) {
    QStringList out;
    for (const Template& entry : list)
        out << entry.name;
    return out;
}

// A real store file in a temp dir, the console read into a list, and a way to make saves fail.
class TemplateStore {
public:
    TemplateStore() {
        m_previousSink = Console::setSink([this](const QString& line) { console << line; });
    }
    ~TemplateStore() { Console::setSink(std::move(m_previousSink)); }

    ObjectContext& context() { return controller.viewContext(); }
    QString file() const { return sandbox.filePath(QStringLiteral("Penmoria.sqlite")); }

    PNTemplatePtr add(std::optional<QString> title, std::optional<QString> prompt, int secondsAgo = 0) {
        auto record = context().insert<PNTemplate>();
        record->setId(QUuid::createUuid());
        record->setTitle(title);
        record->setPrompt(prompt);
        record->setCreatedAt(QDateTime::currentDateTime().addSecs(-secondsAgo));
        return record;
    }

    // Runs SQL on a connection of its own, as another program would; returns the first column of
    // every row joined by "|".
    QString sql(const QString& statements) const {
        sqlite3* db = nullptr;
        QStringList rows;
        if (sqlite3_open(file().toUtf8().constData(), &db) == SQLITE_OK) {
            // The store's index worker may hold the write lock a moment: wait like any other program.
            sqlite3_busy_timeout(db, 5000);
            sqlite3_exec(
                db, statements.toUtf8().constData(),
                [](void* out, int, char** values, char**) {
                    static_cast<QStringList*>(out)->append(values[0] ? QString::fromUtf8(values[0])
                                                                     : QStringLiteral("NULL"));
                    return 0;
                },
                &rows, nullptr);
        }
        sqlite3_close(db);
        return rows.join(QLatin1Char('|'));
    }

    // Every insert, update or delete of templates fails until allowWrites().
    void refuseWrites() {
        for (const char* when : {"INSERT", "UPDATE", "DELETE"})
            sql(QStringLiteral("CREATE TRIGGER refuse%1 BEFORE %1 ON PNTemplate BEGIN SELECT RAISE(ABORT, 'disk "
                               "says no'); END")
                    .arg(QLatin1String(when)));
    }
    void allowWrites() {
        for (const char* when : {"INSERT", "UPDATE", "DELETE"})
            sql(QStringLiteral("DROP TRIGGER refuse%1").arg(QLatin1String(when)));
    }

    // Lets queued outcomes run.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    TestSandbox sandbox;
    PersistenceController controller{file()};
    QStringList console;

private:
    Console::Sink m_previousSink;
};
