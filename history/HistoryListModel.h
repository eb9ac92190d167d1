#pragma once

#include "HistoryRecords.h"
#include "ObjectContext.h"
#include "PNContent.h"

#include <QAbstractListModel>

class HistoryChat;
#include <QHash>
#include <QSet>
#include <QThread>
#include <QtQml/qqmlregistration.h>

class HistoryStoreReader;

// The history list: every saved chat newest first, or those the search finds. It never holds every
// record's text: it keeps the order of the records (their keys and dates) and the texts of the rows
// near the view, read in pages off the GUI thread. A search walks the records in pages as well, so
// its first rows show at once and the rest follow as the view scrolls (fetchMore).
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
    const HistoryKeys& rows() const { return m_searchText.isEmpty() ? m_all : m_matches; }
    void requestKeys();
    void restartSearch();
    void requestSearchStep();
    void requestPage(int row) const;
    void cache(const HistoryRow& row) const;
    void onKeysLoaded(quint64 generation, const HistoryKeys& keys);
    void onSearched(quint64 generation, const HistoryKeys& found, const HistoryRows& rows, qsizetype next, bool done,
                    const HistoryKey& lastWalked);
    void onRowsLoaded(const HistoryRows& rows);
    void onObjectsDidChange(const ObjectChanges& changes);
    void onDidSave(const ObjectChanges& changes);
    void remove(qint64 primaryKey);
    void upsert(const PNContent& record);
    void insertKey(HistoryKeys& list, const HistoryKey& key, bool shown);
    bool removeKey(HistoryKeys& list, qint64 primaryKey, bool shown);
    void publishChanges(int countBefore, Content contentBefore);

    ObjectContext& m_context;
    HistoryStoreReader* m_reader = nullptr; // lives on m_thread
    QThread m_thread;

    HistoryKeys m_all;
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

    QSet<qint64> m_removed; // records deleted while the list is open
    mutable QHash<qint64, HistoryRow> m_cache;
    mutable QList<qint64> m_cacheOrder;
    mutable QHash<qint64, HistoryKey> m_requested;
};
