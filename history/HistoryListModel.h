#pragma once

#include "HistoryRecords.h"
#include "ObjectContext.h"
#include "PNContent.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class HistoryChat;

class HistoryStoreReader;

// The history list: every saved chat newest first, or those the search finds. It never holds every
// record's text: it keeps the order of the records (their keys and dates) and the texts of the rows
// near the view, read in pages off the GUI thread. A search walks the records in pages as well, so
// its first rows show at once and the rest follow as the view scrolls (fetchMore).
//
// The list is never reset: when the search changes, the rows shown stay until the new search's first
// rows (or its end) arrive, and then become them by changes of rows, so that the view keeps its
// delegates. Opening shows the newest page before every record's key has been read.
//
// It follows the store's context: a record deleted is gone at once, a record saved is listed (if the
// search finds it) in its place.
class HistoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { primaryKeyRole = Qt::UserRole + 1, chatIdRole, titleRole, previewRole, loadedRole };
    // What the list shows: nothing yet, "No Chats", "No Results Found", or rows.
    enum class Content { loading, noChats, noResults, rows };
    Q_ENUM(Content)

    static constexpr int pageSize = 40;
    static constexpr int cachedRows = 2000;
    // The longest a search keeps the rows of the one before on screen while it finds nothing.
    static constexpr int staleRowsMilliseconds = 250;
    // More chats than this merged from the store at once make the list read its keys again.
    static constexpr int mergedRowsReadAgain = 64;

    // The application's store.
    explicit HistoryListModel(QObject* parent = nullptr);
    HistoryListModel(ObjectContext& context, const QString& storePath, QObject* parent = nullptr);
    ~HistoryListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    Content content() const;
    int count() const { return int(rows().size()); }
    // The search has walked every candidate.
    bool isSearchDone() const { return m_searchText.isEmpty() || m_searchDone; }
    // Every record's key has been read (until then the list holds the newest page).
    bool hasReadEveryKey() const { return m_keysLoaded; }
    // The rows shown are still those of the search before, while the current one finds its first.
    bool isShowingStaleRows() const { return m_stale.has_value(); }

    // How many of the newest records a search walks one by one before the index narrows the rest
    // (tests set 0 to search by the index alone).
    void setRecordsBeforeIndex(int records);

    Q_INVOKABLE qint64 primaryKeyAt(int row) const { return rows().value(row).primaryKey; }
    PNContentPtr recordAt(int row) const;
    // The saved chat of a row, for the saved-chat screen; null when it is no longer stored.
    Q_INVOKABLE HistoryChat* chatAt(int row) const;
    // Deletes the record and saves; "✅ Deleted Chat" or the error's description on the next turn.
    Q_INVOKABLE void deleteChat(qint64 primaryKey);
    ObjectContext& context() const { return m_context; }

Q_SIGNALS:
    void searchTextChanged();
    void contentChanged();
    void countChanged();

private:
    // What the search (or its absence) lists now, and what the view shows.
    const HistoryKeys& live() const { return m_searchText.isEmpty() ? m_all : m_matches; }
    const HistoryKeys& rows() const { return m_transit ? *m_transit : m_stale ? m_stale->rows : live(); }
    // Keeps what the view shows until showLive().
    void keepShownRows();
    // The view shows the live list, changed row by row from what it showed.
    void showLive();
    // Makes the view show `after` (which `change` makes the shown list): the rows added or removed
    // at the end, then the rows that differ changed in place.
    void replaceShown(const HistoryKeys& after, const std::function<void()>& change);
    void requestKeys();
    void restartSearch();
    void requestSearchStep();
    void requestPage(int row) const;
    void cache(const HistoryRow& row) const;
    void onFirstKeysLoaded(quint64 generation, const HistoryKeys& keys, const HistoryRows& rows);
    void onKeysLoaded(quint64 generation, const HistoryKeys& keys);
    void onSearched(quint64 generation, const HistoryKeys& found, const HistoryRows& rows, qsizetype next, bool done,
                    const HistoryKey& lastWalked);
    void onRowsLoaded(const HistoryRows& rows);
    void onObjectsDidChange(const ObjectChanges& changes);
    void onDidSave(const ObjectChanges& changes);
    void remove(qint64 primaryKey);
    void upsert(const PNContent& record);
    // Changes a list; the view hears of it when it shows that list.
    void insertKey(HistoryKeys& list, const HistoryKey& key);
    bool removeKey(HistoryKeys& list, qint64 primaryKey);
    void publishChanges(int countBefore, Content contentBefore);

    ObjectContext& m_context;
    HistoryStoreReader* m_reader = nullptr; // lives on m_thread
    QThread m_thread;

    HistoryKeys m_all; // the newest page only, until every key has been read
    bool m_firstKeysLoaded = false;
    bool m_keysLoaded = false;
    bool m_keysStale = false; // a save came while the keys were being read
    quint64 m_generation = 0;
    quint64 m_keysGeneration = 0;

    QString m_searchText;
    QString m_loweredQuery;
    HistoryKeys m_matches;
    quint64 m_searchGeneration = 0;
    qsizetype m_searchNext = 0;
    bool m_searchDone = false;
    bool m_stepInFlight = false;
    std::optional<HistoryKey> m_lastWalked;
    int m_wantedRows = pageSize;

    struct StaleRows {
        HistoryKeys rows;
        Content content;
    };
    std::optional<StaleRows> m_stale;
    std::optional<HistoryKeys> m_transit; // shown between the steps of replaceShown()
    QTimer m_staleTimer;

    QSet<qint64> m_removed; // records deleted while the list is open
    mutable QHash<qint64, HistoryRow> m_cache;
    mutable QList<qint64> m_cacheOrder;
    mutable QHash<qint64, HistoryKey> m_requested;
};
