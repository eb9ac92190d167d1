#pragma once

#include "Console.h"
#include "PNContent.h"
#include "PNTemplate.h"
#include "PersistenceController.h"
#include "SqliteDatabase.h"
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>

// One machine: its own store file and device id, mirrored through a sync folder.
struct Machine {
    QString device;
    std::unique_ptr<PersistenceController> controller;

    Machine(const TestSandbox& sandbox, const QString& name)
        : Machine(sandbox.filePath(name + QStringLiteral(".sqlite")), QUuid::createUuid().toString(QUuid::WithoutBraces)) {}
    Machine(const QString& storePath, const QString& deviceId)
        : device(deviceId), controller(std::make_unique<PersistenceController>(storePath, device)) {}

    ObjectContext& context() { return controller->viewContext(); }
    StoreMirror& mirror() { return controller->mirror(); }

    // Waits until the mirror has finished its passes and stays idle for a moment.
    void settle() {
        QSignalSpy spy(&mirror(), &StoreMirror::passFinished);
        QElapsedTimer clock;
        clock.start();
        qsizetype seen = -1;
        while (clock.elapsed() < 20000) {
            // An import ends a pass; a failure may end it earlier (no folder: no import).
            const bool ended = std::any_of(spy.cbegin(), spy.cend(), [](const QList<QVariant>& args) {
                return args.at(0).toInt() == 1 || !args.at(1).toBool();
            });
            if (ended && spy.size() == seen)
                break;
            seen = spy.size();
            QTest::qWait(150);
        }
    }
    void attach(const QString& folder) {
        mirror().setFolder(folder);
        settle();
    }
    // Exports what was saved and imports what the others wrote.
    void sync() {
        mirror().requestExport();
        mirror().requestImport();
        settle();
    }

    PNContentPtr chat(const QString& prompt, const QString& response) {
        auto record = context().insert<PNContent>();
        record->setId(QUuid::createUuid());
        record->setPrompt(prompt);
        record->setResponse(response);
        record->setCreatedAt(QDateTime::currentDateTime());
        save();
        return record;
    }
    PNTemplatePtr templateRecord(const QString& title, const QString& prompt) {
        auto record = context().insert<PNTemplate>();
        record->setId(QUuid::createUuid());
        record->setTitle(title);
        record->setPrompt(prompt);
        record->setCreatedAt(QDateTime::currentDateTime());
        save();
        return record;
    }
    void save() {
        const auto error = context().save();
        if (error)
            ADD_FAILURE() << qPrintable(error->description());
        QTest::qWait(5); // the next change gets a later time
    }
    template <class T> std::shared_ptr<T> find(const QUuid& id) {
        for (const auto& record : context().fetch<T>()) {
            if (record->id() == id)
                return record;
        }
        return nullptr;
    }
    // Every chat and template as text, in a fixed order, to compare machines.
    QStringList contents() {
        QStringList lines;
        for (const auto& c : context().fetch<PNContent>())
            lines << QStringLiteral("chat %1|%2|%3|%4")
                         .arg(c->id()->toString(), c->prompt().value_or(QStringLiteral("-")),
                              c->response().value_or(QStringLiteral("-")),
                              c->createdAt() ? QString::number(c->createdAt()->toMSecsSinceEpoch()) : QStringLiteral("-"));
        for (const auto& t : context().fetch<PNTemplate>())
            lines << QStringLiteral("template %1|%2|%3")
                         .arg(t->id()->toString(), t->title().value_or(QStringLiteral("-")),
                              t->prompt().value_or(QStringLiteral("-")));
        lines.sort();
        return lines;
    }
};

// Console lines printed while it lives.
struct ConsoleCapture {
    QStringList lines;
    Console::Sink previous;
    ConsoleCapture() {
        previous = Console::setSink([this](const QString& line) { lines << line; });
    }
    ~ConsoleCapture() { Console::setSink(previous); }
};

inline QString integrityCheck(const QString& path) {
    SqliteDatabase db;
    QString result;
    if (!db.open(path, SqliteDatabase::OpenMode::existingOnly).ok())
        return QStringLiteral("cannot open");
    db.run(QByteArrayLiteral("PRAGMA integrity_check"), {}, [&](const SqlRow& row) { result += row.text(0); });
    return result;
}

// How the chats' search index differs from the records: trigram entries missing or left over for a
// record that is not queued, entries for a queued one, queued records that are gone, removals still
// to do for records that are there. Each fault is one line; none when the index holds exactly what a
// fresh index of the unqueued records and of the removals still to do would.
inline QStringList searchIndexFaults(const QString& path) {
    SqliteDatabase db;
    if (!db.open(path, SqliteDatabase::OpenMode::existingOnly).ok())
        return {QStringLiteral("cannot open")};
    QStringList faults;
    const auto run = [&](const QByteArray& sql) {
        const SqlStatus status = db.run(sql);
        if (!status.ok())
            faults << QString::fromUtf8(sql) + QStringLiteral(": ") + status.message;
    };
    run("CREATE VIRTUAL TABLE temp.fresh USING fts5(prompt, response, content='', detail=none, "
        "tokenize='trigram case_sensitive 1')");
    run("INSERT INTO temp.fresh (rowid, prompt, response) SELECT pk, unicode_lower(prompt) || char(1, 1), "
        "unicode_lower(response) || char(1, 1) FROM PNContent WHERE pk NOT IN (SELECT pk FROM PNContent_search_queue)");
    run("INSERT INTO temp.fresh (rowid, prompt, response) SELECT pk, prompt, response FROM PNContent_search_removed");
    run("CREATE VIRTUAL TABLE temp.stored_terms USING fts5vocab(main, PNContent_search, instance)");
    run("CREATE VIRTUAL TABLE temp.fresh_terms USING fts5vocab(temp, fresh, instance)");
    const auto list = [&](const QByteArray& sql, const QString& what) {
        const SqlStatus status = db.run(sql, {}, [&](const SqlRow& row) {
            if (faults.size() < 20)
                faults << what.arg(row.text(0)).arg(row.integer(1));
        });
        if (!status.ok())
            faults << QString::fromUtf8(sql) + QStringLiteral(": ") + status.message;
    };
    list("SELECT term, doc FROM temp.fresh_terms EXCEPT SELECT term, doc FROM temp.stored_terms",
         QStringLiteral("missing \"%1\" of record %2"));
    list("SELECT term, doc FROM temp.stored_terms EXCEPT SELECT term, doc FROM temp.fresh_terms",
         QStringLiteral("left over \"%1\" of record %2"));
    list("SELECT 'queued', pk FROM PNContent_search_queue WHERE pk NOT IN (SELECT pk FROM PNContent)",
         QStringLiteral("%1 record %2 is gone"));
    list("SELECT 'removed', pk FROM PNContent_search_removed WHERE pk IN (SELECT pk FROM PNContent)",
         QStringLiteral("%1 record %2 is there"));
    return faults;
}

inline qint64 queuedForIndex(const QString& path) {
    SqliteDatabase db;
    qint64 count = -1;
    if (db.open(path, SqliteDatabase::OpenMode::existingOnly).ok())
        db.run(QByteArrayLiteral("SELECT count(*) FROM PNContent_search_queue"), {},
               [&](const SqlRow& row) { count = row.integer(0); });
    return count;
}

// Index work queued or removed and not yet done; -1 when the store cannot be read.
inline qint64 indexWorkLeft(const QString& path) {
    SqliteDatabase db;
    qint64 count = -1;
    if (db.open(path, SqliteDatabase::OpenMode::existingOnly).ok())
        db.run(QByteArrayLiteral("SELECT (SELECT count(*) FROM PNContent_search_queue) + "
                                 "(SELECT count(*) FROM PNContent_search_removed)"),
               {}, [&](const SqlRow& row) { count = row.integer(0); });
    return count;
}
