/*
 * Lists saved chats from keys that a HistoryStoreReader reads on m_thread. Each request carries a
 * generation number, and any reply with an older number is dropped. rows() picks what the view
 * sees: the transit list during replaceShown, the stale rows kept while a new search starts, or
 * the live list, which is all keys or the search's matches. Row texts are read a page at a time
 * when data() asks for them, and a bounded cache holds them. Context changes and saves go through
 * remove() and upsert(), and each path records count and content first so that publishChanges
 * emits only what changed.
 */
#include "HistoryListModel.h"

#include "HistoryChat.h"
#include "HistorySearch.h"
#include "HistoryStoreReader.h"
#include "PersistenceController.h"

#include <algorithm>

namespace {

// A record without a date gets createdAt 0 and hasDate false, so historyOrder puts it after every
// dated record.
HistoryKey keyOf(const PNContent& record) {
    const std::optional<QDateTime> date = record.createdAt();
    return {record.primaryKey(), date ? date->toMSecsSinceEpoch() : 0, date.has_value()};
}

HistoryRow rowOf(const PNContent& record) {
    const std::optional<QUuid> id = record.id();
    return {record.primaryKey(), id ? id->toString(QUuid::WithoutBraces) : QString(),
            HistorySearch::rowTitle(record.prompt()), HistorySearch::rowPreview(record.response())};
}

// Only PNContent objects are kept, and those whose primary key is 0 are skipped.
QList<std::shared_ptr<PNContent>> contents(const QList<ManagedObjectPtr>& objects) {
    QList<std::shared_ptr<PNContent>> records;
    for (const ManagedObjectPtr& object : objects) {
        if (&object->entity() == &PNContent::entity() && object->primaryKey() != 0)
            records << std::static_pointer_cast<PNContent>(object);
    }
    return records;
}

} // namespace

// The store path is empty when the shared container has not loaded.
HistoryListModel::HistoryListModel(QObject* parent)
    : HistoryListModel(PersistenceController::shared().viewContext(),
                       PersistenceController::shared().container().isLoaded()
                           ? PersistenceController::shared().container().storeDescription().url
                           : QString(),
                       parent) {}

HistoryListModel::HistoryListModel(ObjectContext& context, const QString& storePath, QObject* parent)
    : QAbstractListModel(parent), m_context(context) {
    // The reader's signals cross threads through queued connections, and those need these types
    // registered.
    qRegisterMetaType<HistoryKeys>();
    qRegisterMetaType<HistoryRows>();
    qRegisterMetaType<HistoryKey>();
    // The reader has no parent, so it can move to m_thread; it is deleted on that thread once the
    // thread finishes.
    m_reader = new HistoryStoreReader(storePath);
    m_reader->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_reader, &QObject::deleteLater);
    connect(m_reader, &HistoryStoreReader::firstKeysLoaded, this, &HistoryListModel::onFirstKeysLoaded);
    connect(m_reader, &HistoryStoreReader::keysLoaded, this,
            [this](quint64 generation, const HistoryKeys& keys, const QString&) { onKeysLoaded(generation, keys); });
    connect(m_reader, &HistoryStoreReader::searched, this, &HistoryListModel::onSearched);
    connect(m_reader, &HistoryStoreReader::rowsLoaded, this, &HistoryListModel::onRowsLoaded);
    connect(&m_context, &ObjectContext::objectsDidChange, this, &HistoryListModel::onObjectsDidChange);
    connect(&m_context, &ObjectContext::didSave, this, &HistoryListModel::onDidSave);
    m_staleTimer.setSingleShot(true);
    m_staleTimer.setInterval(staleRowsMilliseconds);
    // When the timer runs out with no result yet, the live list replaces the stale rows, even if
    // it is empty.
    connect(&m_staleTimer, &QTimer::timeout, this, [this] {
        const int countBefore = count();
        const Content contentBefore = content();
        showLive();
        publishChanges(countBefore, contentBefore);
    });
    m_thread.setObjectName(QStringLiteral("HistoryStoreReader"));
    m_thread.start();
    // The first request also asks for the first page of rows, so the newest chats can show before
    // every key arrives.
    requestKeys();
}

HistoryListModel::~HistoryListModel() {
    // A step stops at its next check; steps are a few milliseconds long.
    m_reader->latestGeneration = std::numeric_limits<quint64>::max();
    m_thread.quit();
    m_thread.wait();
}

void HistoryListModel::setRecordsBeforeIndex(int records) { m_reader->recordsBeforeIndex = records; }

int HistoryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QHash<int, QByteArray> HistoryListModel::roleNames() const {
    return {{primaryKeyRole, "primaryKey"},
            {chatIdRole, "chatId"},
            {titleRole, "title"},
            {previewRole, "preview"},
            {loadedRole, "loaded"}};
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // The key comes from rows(), so it is known even for rows whose text has not been read.
    const qint64 key = rows()[index.row()].primaryKey;
    if (role == primaryKeyRole)
        return key;
    const auto cached = m_cache.constFind(key);
    // An uncached row starts a read of its page and shows empty texts with loaded false until
    // onRowsLoaded emits dataChanged for it.
    if (cached == m_cache.cend()) {
        if (role != chatIdRole && role != titleRole && role != previewRole && role != loadedRole)
            return {};
        requestPage(index.row());
        return role == loadedRole ? QVariant(false) : QVariant(QString());
    }
    switch (role) {
    case chatIdRole:
        return cached->id;
    case titleRole:
        return cached->title;
    case previewRole:
        return cached->preview;
    case loadedRole:
        return true;
    default:
        return {};
    }
}

HistoryListModel::Content HistoryListModel::content() const {
    // The stale snapshot's content is kept so that the placeholder does not change while a new
    // search finds its first rows.
    if (m_stale)
        return m_stale->content;
    if (!m_firstKeysLoaded)
        return Content::loading;
    if (m_all.isEmpty())
        return Content::noChats;
    // While a search has no match, the list shows loading until the walk ends, then noResults.
    if (!m_searchText.isEmpty() && m_matches.isEmpty())
        return m_searchDone ? Content::noResults : Content::loading;
    return Content::rows;
}

PNContentPtr HistoryListModel::recordAt(int row) const {
    if (row < 0 || row >= count())
        return nullptr;
    return m_context.existingObject<PNContent>(rows()[row].primaryKey);
}

HistoryChat* HistoryListModel::chatAt(int row) const {
    PNContentPtr record = recordAt(row);
    // The chat has no parent; when it is returned to QML from an invokable, the QML engine takes
    // ownership.
    return record ? new HistoryChat(m_context, std::move(record)) : nullptr;
}

void HistoryListModel::deleteChat(qint64 primaryKey) {
    deleteSavedChat(m_context, m_context.existingObject<PNContent>(primaryKey), this);
}

void HistoryListModel::requestKeys() {
    // A new generation makes key replies to earlier requests ignored.
    m_keysGeneration = ++m_generation;
    m_keysStale = false;
    QMetaObject::invokeMethod(
        m_reader,
        [reader = m_reader, generation = m_keysGeneration, first = m_firstKeysLoaded ? 0 : pageSize] {
            reader->loadKeys(generation, first);
        },
        Qt::QueuedConnection);
}

void HistoryListModel::replaceShown(const HistoryKeys& after, const std::function<void()>& change) {
    const HistoryKeys before = rows();
    // same counts the leading rows with equal keys: before [5,4,3] and after [5,4,9,8] give same
    // 2.
    const qsizetype had = before.size(), has = after.size(), common = std::min(had, has);
    qsizetype same = 0;
    while (same < common && before[same].primaryKey == after[same].primaryKey)
        ++same;
    // Between the two steps the view sees the rows it had, with the end added or removed (shared
    // with `after` when the rows it had begin it, as when every key follows the newest page).
    if (has < had) {
        // Example: going from 5 rows to 3 removes rows 3 and 4. The view keeps seeing the first 3
        // of before (or after, when those match) until change() runs.
        beginRemoveRows({}, int(has), int(had - 1));
        m_transit = same == has ? after : before.first(has);
        endRemoveRows();
    } else if (has > had) {
        beginInsertRows({}, int(had), int(has - 1));
        // Example: going from 3 rows to 5 inserts rows 3 and 4, taken from after, while the first
        // 3 rows stay as the view had them.
        m_transit = same == had ? after : before + after.mid(had);
        endInsertRows();
    }
    // The transit list is dropped and change() makes rows() return after; the assert checks its
    // size.
    m_transit.reset();
    change();
    Q_ASSERT(rows().size() == has);
    // Rows from same up to the shorter length now hold other keys, so they are refreshed in place;
    // with same 2 and common 3, only row 2 is refreshed.
    if (same < common)
        Q_EMIT dataChanged(index(int(same)), index(int(common - 1)));
}

void HistoryListModel::keepShownRows() {
    // An existing snapshot is kept, so several search changes in a row keep what the view showed
    // before the first of them.
    if (m_stale)
        return;
    m_stale = StaleRows{rows(), content()};
    m_staleTimer.start();
}

void HistoryListModel::showLive() {
    if (!m_stale)
        return;
    m_staleTimer.stop();
    // m_stale is cleared inside change, so rows() falls through to live() once the row counts
    // match.
    replaceShown(live(), [this] { m_stale.reset(); });
}

void HistoryListModel::onFirstKeysLoaded(quint64 generation, const HistoryKeys& keys, const HistoryRows& loaded) {
    // Replies to an earlier request are ignored, and so is a repeat after the first page has been
    // shown.
    if (generation != m_keysGeneration || m_firstKeysLoaded)
        return;
    const int countBefore = count();
    const Content contentBefore = content();
    // The rows sent with the first keys go into the cache, so the first page shows its text
    // without another read.
    for (const HistoryRow& row : loaded)
        cache(row);
    HistoryKeys first;
    // Deletes made while the keys were being read are filtered out.
    for (const HistoryKey& key : keys) {
        if (!m_removed.contains(key.primaryKey))
            first << key;
    }
    // The view hears of the change only when it shows m_all; when it shows stale rows or matches,
    // m_all changes without signals.
    if (&rows() == &m_all)
        replaceShown(first, [&] { m_all = first; });
    else
        m_all = first;
    m_firstKeysLoaded = true;
    publishChanges(countBefore, contentBefore);
}

void HistoryListModel::onKeysLoaded(quint64 generation, const HistoryKeys& keys) {
    if (generation != m_keysGeneration)
        return;
    // A save came in while the keys were read and this list may miss it, so the keys are read
    // again.
    if (m_keysStale) {
        requestKeys();
        return;
    }
    const int countBefore = count();
    const Content contentBefore = content();
    HistoryKeys all = keys;
    if (!m_removed.isEmpty())
        all.removeIf([this](const HistoryKey& key) { return m_removed.contains(key.primaryKey); });
    if (&rows() == &m_all)
        replaceShown(all, [&] { m_all = all; });
    else
        m_all = all;
    m_firstKeysLoaded = true;
    m_keysLoaded = true;
    // A search started before every key was in could not step (restartSearch waits for
    // m_keysLoaded), so it starts over on the full list.
    if (!m_searchText.isEmpty())
        restartSearch();
    publishChanges(countBefore, contentBefore);
}

void HistoryListModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    const int countBefore = count();
    const Content contentBefore = content();
    // The rows shown stay until the new search has its first.
    keepShownRows();
    m_searchText = text;
    m_loweredQuery = HistorySearch::lowered(text);
    m_matches.clear();
    Q_EMIT searchTextChanged();
    restartSearch();
    if (m_searchText.isEmpty())
        showLive();
    publishChanges(countBefore, contentBefore);
}

void HistoryListModel::restartSearch() {
    // One counter serves both keys and searches, so a key generation never equals a search
    // generation.
    m_searchGeneration = ++m_generation;
    // Tells the reader which search is newest, so it can stop an older step.
    m_reader->latestGeneration = m_searchGeneration;
    if (!m_searchText.isEmpty())
        keepShownRows();
    m_matches.clear();
    m_searchNext = 0;
    m_searchDone = false;
    // A step still running is dropped by its generation, so a new step can be sent at once.
    m_stepInFlight = false;
    m_lastWalked.reset();
    m_wantedRows = pageSize;
    if (!m_searchText.isEmpty() && m_keysLoaded)
        requestSearchStep();
}

void HistoryListModel::requestSearchStep() {
    if (m_stepInFlight || m_searchDone)
        return;
    m_stepInFlight = true;
    // Asks for what is still missing to reach m_wantedRows, and at least one: wanting 40 with 15
    // matches asks for 25.
    const int wanted = std::max(1, m_wantedRows - int(m_matches.size()));
    QMetaObject::invokeMethod(
        m_reader,
        [reader = m_reader, generation = m_searchGeneration, query = m_loweredQuery, keys = m_all,
         from = m_searchNext, wanted] { reader->search(generation, query, keys, from, wanted); },
        Qt::QueuedConnection);
}

void HistoryListModel::onSearched(quint64 generation, const HistoryKeys& found, const HistoryRows& rows,
                                  qsizetype next, bool done, const HistoryKey& lastWalked) {
    if (generation != m_searchGeneration)
        return;
    const int countBefore = count();
    const Content contentBefore = content();
    m_stepInFlight = false;
    // m_lastWalked moves only when the walk advances.
    if (next > m_searchNext)
        m_lastWalked = lastWalked;
    m_searchNext = next;
    m_searchDone = done;
    for (qsizetype i = 0; i < found.size(); ++i) {
        // A record deleted, or listed by a save, while the step ran.
        const auto at = std::lower_bound(m_matches.cbegin(), m_matches.cend(), found[i], historyOrder);
        if (m_removed.contains(found[i].primaryKey) || (at != m_matches.cend() && at->primaryKey == found[i].primaryKey))
            continue;
        cache(rows[i]);
        insertKey(m_matches, found[i]);
    }
    // The stale rows give way once there is a match, or once the walk ends with none.
    if (!m_matches.isEmpty() || m_searchDone)
        showLive();
    // Steps keep being sent until the wanted rows are found or the walk ends.
    if (!m_searchDone && m_matches.size() < m_wantedRows)
        requestSearchStep();
    publishChanges(countBefore, contentBefore);
}

bool HistoryListModel::canFetchMore(const QModelIndex& parent) const {
    // Only a search loads more: without one, once the keys are read the list holds every key.
    return !parent.isValid() && !m_searchText.isEmpty() && m_keysLoaded && !m_searchDone;
}

void HistoryListModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // Each fetchMore raises the target one page beyond the matches found.
    m_wantedRows = int(m_matches.size()) + pageSize;
    requestSearchStep();
}

void HistoryListModel::requestPage(int row) const {
    const HistoryKeys& list = rows();
    // Pages are aligned: row 95 asks for rows 80 to 119, cut at the list's end.
    const int first = row - row % pageSize;
    const int last = std::min(int(list.size()), first + pageSize);
    QList<qint64> keys;
    for (int i = first; i < last; ++i) {
        const HistoryKey& key = list[i];
        // Cached and already requested keys are skipped, so scrolling back and forth does not send
        // the same read twice.
        if (!m_cache.contains(key.primaryKey) && !m_requested.contains(key.primaryKey)) {
            m_requested.insert(key.primaryKey, key);
            keys << key.primaryKey;
        }
    }
    if (!keys.isEmpty())
        QMetaObject::invokeMethod(
            m_reader, [reader = m_reader, keys] { reader->loadRows(keys); }, Qt::QueuedConnection);
}

void HistoryListModel::cache(const HistoryRow& row) const {
    if (!m_cache.contains(row.primaryKey))
        m_cacheOrder << row.primaryKey;
    // A row that is already cached keeps its place in the eviction order.
    m_cache.insert(row.primaryKey, row);
    // The oldest entries go first; a row scrolled back into view is read again.
    while (m_cacheOrder.size() > cachedRows)
        m_cache.remove(m_cacheOrder.takeFirst());
}

void HistoryListModel::onRowsLoaded(const HistoryRows& loaded) {
    const HistoryKeys& list = rows();
    for (const HistoryRow& row : loaded) {
        const auto requested = m_requested.constFind(row.primaryKey);
        // Rows not in m_requested are skipped; the entry is erased on the first reply, so a repeat
        // reply is ignored.
        if (requested == m_requested.cend())
            continue;
        const HistoryKey key = *requested;
        m_requested.erase(requested);
        if (m_removed.contains(row.primaryKey))
            continue;
        cache(row);
        // The key saved at request time gives the row's date, so the binary search finds where the
        // row is shown now.
        const auto at = std::lower_bound(list.cbegin(), list.cend(), key, historyOrder);
        if (at != list.cend() && at->primaryKey == key.primaryKey) {
            const QModelIndex index = createIndex(int(at - list.cbegin()), 0);
            Q_EMIT dataChanged(index, index);
        }
    }
}

void HistoryListModel::onObjectsDidChange(const ObjectChanges& changes) {
    // A delete shows at once, before it is saved (or when its save fails and it stays pending).
    for (const PNContentPtr& record : contents(changes.deleted))
        remove(record->primaryKey());
    // Chats that another machine wrote arrive merged from the store, saved already: listed at once.
    // A large batch (a first import) is read again off the GUI thread rather than row by row.
    QList<PNContentPtr> merged;
    for (const auto* list : {&changes.inserted, &changes.updated}) {
        for (const PNContentPtr& record : contents(*list)) {
            // A stored object with no pending changes came from a merge; local edits are handled
            // by onDidSave.
            if (record->primaryKey() > 0 && !record->hasChanges())
                merged << record;
        }
    }
    if (merged.size() > mergedRowsReadAgain) {
        for (const PNContentPtr& record : std::as_const(merged))
            m_cache.remove(record->primaryKey());
        // While the keys are still being read, they are read once more when they arrive.
        if (m_keysLoaded)
            requestKeys();
        else
            m_keysStale = true;
        return;
    }
    for (const PNContentPtr& record : std::as_const(merged))
        upsert(*record);
}

void HistoryListModel::onDidSave(const ObjectChanges& changes) {
    for (const PNContentPtr& record : contents(changes.deleted))
        remove(record->primaryKey());
    for (const auto* list : {&changes.inserted, &changes.updated}) {
        for (const PNContentPtr& record : contents(*list))
            upsert(*record);
    }
}

void HistoryListModel::remove(qint64 primaryKey) {
    const int countBefore = count();
    const Content contentBefore = content();
    // m_removed also filters key, search and row replies that were asked for before the delete.
    m_removed.insert(primaryKey);
    m_cache.remove(primaryKey);
    if (m_stale)
        removeKey(m_stale->rows, primaryKey);
    removeKey(m_all, primaryKey);
    removeKey(m_matches, primaryKey);
    // When a delete empties stale rows that showed rows, the live list is shown rather than an
    // empty list marked as rows.
    if (m_stale && m_stale->content == Content::rows && m_stale->rows.isEmpty())
        showLive();
    publishChanges(countBefore, contentBefore);
}

void HistoryListModel::upsert(const PNContent& record) {
    // Before every key is read, the read in progress may miss this record, so the keys are read
    // again when they arrive.
    if (!m_keysLoaded) {
        m_keysStale = true;
        return;
    }
    const int countBefore = count();
    const Content contentBefore = content();
    const HistoryKey key = keyOf(record);
    // The entry is removed first, so the new text goes to the end of the eviction order.
    m_cache.remove(key.primaryKey);
    cache(rowOf(record));
    if (m_stale) {
        // Stale rows are not reordered; a row that shows this same key is only refreshed.
        const qsizetype shown = m_stale->rows.indexOf(key);
        if (shown >= 0)
            Q_EMIT dataChanged(index(int(shown)), index(int(shown)));
    }
    // Removing and then inserting moves the record to its sorted place when its date changed.
    removeKey(m_all, key.primaryKey);
    insertKey(m_all, key);
    if (!m_searchText.isEmpty()) {
        removeKey(m_matches, key.primaryKey);
        if (HistorySearch::matches(record.prompt(), record.response(), m_searchText)) {
            // Within the part of the list already walked it is listed now; further on, the walk (which
            // read the list before this save) would miss it, so the search starts again.
            if (m_searchDone || (m_lastWalked && !historyOrder(*m_lastWalked, key)))
                insertKey(m_matches, key);
            else
                restartSearch();
        }
    }
    publishChanges(countBefore, contentBefore);
}

void HistoryListModel::insertKey(HistoryKeys& list, const HistoryKey& key) {
    // The view is told only when list is the one rows() returns.
    const bool shown = &list == &rows();
    const int at = int(std::lower_bound(list.cbegin(), list.cend(), key, historyOrder) - list.cbegin());
    if (shown)
        beginInsertRows({}, at, at);
    list.insert(at, key);
    if (shown)
        endInsertRows();
}

bool HistoryListModel::removeKey(HistoryKeys& list, qint64 primaryKey) {
    const bool shown = &list == &rows();
    const auto found =
        std::find_if(list.cbegin(), list.cend(), [&](const HistoryKey& key) { return key.primaryKey == primaryKey; });
    if (found == list.cend())
        return false;
    const int at = int(found - list.cbegin());
    if (shown)
        beginRemoveRows({}, at, at);
    list.removeAt(at);
    if (shown)
        endRemoveRows();
    return true;
}

void HistoryListModel::publishChanges(int countBefore, Content contentBefore) {
    if (count() != countBefore)
        Q_EMIT countChanged();
    if (content() != contentBefore)
        Q_EMIT contentChanged();
}
