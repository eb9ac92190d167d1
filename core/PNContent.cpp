#include "PNContent.h"

PNContent::PNContent() : ManagedObject(entity()) {}

const EntityDescription& PNContent::entity() {
    static const EntityDescription description{
        QStringLiteral("PNContent"),
        {{QStringLiteral("id"), AttributeType::uuid},
         {QStringLiteral("prompt"), AttributeType::string},
         {QStringLiteral("response"), AttributeType::string},
         {QStringLiteral("createdAt"), AttributeType::date}},
        {{QStringLiteral("createdAt"), false}},
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<PNContent>(); },
    };
    return description;
}

namespace {
// Each text ends with two marks, so that every character of it begins a trigram: a search of one
// or two characters finds its candidates by the trigrams that begin with it.
const QByteArray indexedColumns =
    QByteArrayLiteral("unicode_lower(%1.prompt) || char(1, 1), unicode_lower(%1.response) || char(1, 1)");
QByteArray indexed(const char* row) { return QByteArray(indexedColumns).replace("%1", row); }
const QByteArray notQueued = QByteArrayLiteral("NOT EXISTS (SELECT 1 FROM PNContent_search_queue WHERE pk = %1.pk)");
QByteArray notQueuedAs(const char* row) { return QByteArray(notQueued).replace("%1", row); }
// One record at a time when catching up (~1.5 ms for an answer of 2 KB): a save of the app's own
// waits for the one in hand.
const QByteArray catchUpBatch = QByteArrayLiteral("(SELECT pk FROM PNContent_search_queue ORDER BY pk LIMIT 1)");
const QByteArray removalBatch = QByteArrayLiteral("(SELECT pk FROM PNContent_search_removed ORDER BY pk LIMIT 1)");
// What a deleted record left in the index, as indexed: removed by the catch-up. Record keys are
// never used again, and each hit of the index is checked against the records, so the entries
// found meanwhile only cost a lookup.
const QByteArray removedTable = QByteArrayLiteral(
    "CREATE TABLE IF NOT EXISTS PNContent_search_removed (pk INTEGER PRIMARY KEY, prompt TEXT, response TEXT)");

// The queue and the triggers that keep the index in step with the records. A queued record is not
// in the index yet: it leaves the queue when deleted, and an edit of it waits in the queue too (the
// catch-up reads the record as it is then).
QByteArrayList triggerStatements() {
    // The index keeps no text, so a removal names the words it took in.
    const QByteArray removeOld = "INSERT INTO PNContent_search (PNContent_search, rowid, prompt, response) "
                                 "SELECT 'delete', old.pk, " + indexed("old") + " WHERE " + notQueuedAs("old") + ';';
    const QByteArray dequeueOld = QByteArrayLiteral("DELETE FROM PNContent_search_queue WHERE pk = old.pk;");
    const QByteArray insertNew = "INSERT INTO PNContent_search (rowid, prompt, response) SELECT new.pk, " +
                                 indexed("new") + " WHERE NOT indexing_deferred() AND " + notQueuedAs("new") + ';';
    const QByteArray queueNew = QByteArrayLiteral(
        "INSERT OR IGNORE INTO PNContent_search_queue (pk) SELECT new.pk WHERE indexing_deferred();");
    return {
        QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_insert"),
        QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_delete"),
        QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_update"),
        QByteArrayLiteral("CREATE TABLE IF NOT EXISTS PNContent_search_queue (pk INTEGER PRIMARY KEY)"),
        "CREATE TRIGGER PNContent_search_insert AFTER INSERT ON PNContent BEGIN " + insertNew + ' ' + queueNew + " END",
        "CREATE TRIGGER PNContent_search_delete AFTER DELETE ON PNContent BEGIN " + removeOld + ' ' + dequeueOld +
            " END",
        "CREATE TRIGGER PNContent_search_update AFTER UPDATE OF prompt, response ON PNContent BEGIN " + removeOld +
            ' ' + insertNew + ' ' + queueNew + " END",
    };
}
} // namespace

QByteArrayList PNContent::searchIndexStatements() {
    // An index of an older form is made again, empty, with every record queued: indexing a large
    // history takes minutes, which the catch-up spends off the thread that opens the store. The old
    // one is set aside by the upgrade (dropping 800 MB reads all of it) and the catch-up takes it
    // apart in steps.
    return QByteArrayList{
               QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_insert"),
               QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_delete"),
               QByteArrayLiteral("DROP TRIGGER IF EXISTS PNContent_search_update"),
               QByteArrayLiteral("CREATE VIRTUAL TABLE PNContent_search USING fts5(prompt, response, content='', "
                                 "detail=none, tokenize='trigram case_sensitive 1')"),
               QByteArrayLiteral("DROP TABLE IF EXISTS PNContent_search_removed"),
               QByteArrayLiteral("DROP TABLE IF EXISTS PNContent_search_queue"),
               QByteArrayLiteral("CREATE TABLE PNContent_search_queue (pk INTEGER PRIMARY KEY)"),
               QByteArrayLiteral("INSERT INTO PNContent_search_queue (pk) SELECT pk FROM PNContent"),
           } +
           triggerStatements();
}

QByteArrayList PNContent::searchQueueStatements() { return triggerStatements(); }

QByteArrayList PNContent::searchDeferralStatements() {
    // The stored delete trigger takes a record's words out of the index unless it is queued; this
    // connection's own trigger, run first, keeps them for the catch-up and queues the record, so the
    // stored one only takes it off the queue again.
    const QByteArray keepRemoved = "INSERT OR IGNORE INTO PNContent_search_removed (pk, prompt, response) SELECT old.pk, " +
                                   indexed("old") + ';';
    const QByteArray queueOld = QByteArrayLiteral("INSERT OR IGNORE INTO PNContent_search_queue (pk) VALUES (old.pk);");
    return {
        removedTable,
        // FTS5 merges its segments inside the commits that cross a unit of written pages: megabytes
        // at a time in a large index. The catch-up merges in steps of its own instead.
        QByteArrayLiteral("INSERT INTO PNContent_search (PNContent_search, rank) SELECT 'automerge', 0 WHERE NOT EXISTS "
                          "(SELECT 1 FROM PNContent_search_config WHERE k = 'automerge' AND v = 0)"),
        "CREATE TEMP TRIGGER IF NOT EXISTS PNContent_search_defer_delete BEFORE DELETE ON PNContent "
        "WHEN indexing_deferred() AND " + notQueuedAs("old") + " BEGIN " + keepRemoved + ' ' + queueOld + " END",
    };
}

QByteArrayList PNContent::searchCatchUpStatements() {
    // Removals first: their records are gone, so no key is both removed and queued.
    return {
        "INSERT INTO PNContent_search (PNContent_search, rowid, prompt, response) SELECT 'delete', pk, prompt, "
        "response FROM PNContent_search_removed WHERE pk IN " + removalBatch,
        "DELETE FROM PNContent_search_removed WHERE pk IN " + removalBatch,
        "INSERT INTO PNContent_search (rowid, prompt, response) SELECT pk, " + indexed("PNContent") +
            " FROM PNContent WHERE pk IN " + catchUpBatch,
        "DELETE FROM PNContent_search_queue WHERE pk IN " + catchUpBatch,
    };
}

QByteArray PNContent::searchMergeStep() {
    // Segments are merged only where a level holds four or more: what automatic merging would do.
    return QByteArrayLiteral("INSERT INTO PNContent_search (PNContent_search, rank) VALUES ('merge', 16)");
}

QByteArray PNContent::searchPendingQuery() {
    return QByteArrayLiteral("SELECT EXISTS (SELECT 1 FROM PNContent_search_queue) OR "
                             "EXISTS (SELECT 1 FROM PNContent_search_removed)");
}

QByteArray PNContent::retiredSearchQuery() {
    return QByteArrayLiteral(
        "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'PNContent_search_retired')");
}

QByteArray PNContent::retiredSearchStep() {
    // Almost all of an index is its pages of terms, a few KB each; the structure rows (keys 1 and 10)
    // stay, so that the table still opens for its drop.
    return QByteArrayLiteral("DELETE FROM PNContent_search_retired_data WHERE rowid IN (SELECT rowid FROM "
                             "PNContent_search_retired_data WHERE rowid > 10 LIMIT 16)");
}

QByteArray PNContent::retiredSearchDrop() { return QByteArrayLiteral("DROP TABLE PNContent_search_retired"); }
