#pragma once

#include "DeferredIndexer.h"
#include "PersistenceController.h"

#include <QTest>

// Waits until the store's worker has done the search index work that saves and imports left it
// (indexing and merging); false when the store has no worker or it does not finish in time.
inline bool indexedForSearch(PersistenceController& controller, int timeoutMs = 10000) {
    PersistentStore* store = controller.container().persistentStore();
    DeferredIndexer* indexer = store ? store->indexer() : nullptr;
    return indexer && QTest::qWaitFor([&] { return indexer->isIdle(); }, timeoutMs);
}
