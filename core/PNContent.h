#pragma once

#include "ManagedObject.h"

// One saved chat: one prompt with its answer. Every attribute is optional; lists show records
// newest first by createdAt. Made and saved through the store's context:
//
//   auto record = PersistenceController::shared().viewContext().insert<PNContent>();
//   record->setId(QUuid::createUuid());
//   record->setCreatedAt(QDateTime::currentDateTime());
class PNContent : public ManagedObject {
public:
    enum Attribute { idAttribute, promptAttribute, responseAttribute, createdAtAttribute };

    PNContent();
    static const EntityDescription& entity();

    // The search index: a trigram full-text table over the prompt and the answer, lower-cased by
    // unicode_lower() and kept in step with the records by triggers. Row ids are the records' keys.
    // It stores no text of its own and no positions, so a match only narrows the candidates. Each
    // indexed text ends with two U+0001 marks, so every character of it begins a trigram.
    static QByteArray searchTable() { return QByteArrayLiteral("PNContent_search"); }
    // Builds the index, its triggers and its entries for the records already stored.
    static QByteArrayList searchIndexStatements();
    // Lets a connection that defers its indexing (SqliteDatabase::setIndexingDeferred) queue the
    // records it writes in PNContent_search_queue; a search takes queued records as candidates.
    static QByteArrayList searchQueueStatements();
    // Run by a deferring connection once open: its deletions of indexed records leave the words to
    // take out of the index in PNContent_search_removed (made here when missing).
    static QByteArrayList searchDeferralStatements();
    // Takes one removed record out of the index and indexes one queued record, taking both off
    // their tables.
    static QByteArrayList searchCatchUpStatements();
    // Non-zero while a record is queued or removed.
    static QByteArray searchPendingQuery();
    // Merges the index's segments by some 16 pages; it changes fewer than two rows when there was
    // nothing to merge.
    static QByteArray searchMergeStep();
    // The index of an older form that an upgrade set aside: non-zero while it is there; a step that
    // takes some of its pages out (no row changed once none is left); and the drop of the rest.
    static QByteArray retiredSearchQuery();
    static QByteArray retiredSearchStep();
    static QByteArray retiredSearchDrop();

    std::optional<QUuid> id() const { return uuidValue(idAttribute); }
    void setId(const std::optional<QUuid>& id) { setUuidValue(idAttribute, id); }
    std::optional<QString> prompt() const { return stringValue(promptAttribute); }
    void setPrompt(const std::optional<QString>& prompt) { setStringValue(promptAttribute, prompt); }
    std::optional<QString> response() const { return stringValue(responseAttribute); }
    void setResponse(const std::optional<QString>& response) { setStringValue(responseAttribute, response); }
    std::optional<QDateTime> createdAt() const { return dateValue(createdAtAttribute); }
    void setCreatedAt(const std::optional<QDateTime>& createdAt) { setDateValue(createdAtAttribute, createdAt); }
};

using PNContentPtr = std::shared_ptr<PNContent>;
