#pragma once

#include "HistoryRecords.h"
#include "SqliteDatabase.h"

#include <QObject>

#include <atomic>
#include <optional>

// Reads the history for the list on a thread of its own, over its own connection to the store
// file (the store writes in WAL mode, so reads never wait for a save). Slots are called queued from
// the GUI thread; answers come back as signals with the request's generation.
//
// A search walks its candidates in list order in short steps, each checked by the exact rule. The
// newest records are walked one by one (a search that finds many fills its page there); past
// `recordsBeforeIndex` of them the trigram index narrows the rest to the records that can hold the
// search, so that a search finding few or none answers without reading every record. A step ends
// when it has found what was asked or its time is up. A step of a generation older than
// `latestGeneration` stops at once: a new keystroke drops the old search.
class HistoryStoreReader : public QObject {
    Q_OBJECT
public:
    explicit HistoryStoreReader(QString path);
    ~HistoryStoreReader() override;

    std::atomic<quint64> latestGeneration{0};
    std::atomic<int> recordsBeforeIndex{64};

public Q_SLOTS:
    // The newest `firstRows` records with their rows first, so that the list shows at once; then
    // the keys of every record.
    void loadKeys(quint64 generation, int firstRows);
    // Continues the walk of `generation` from candidate `from`; `keys` is the list the search
    // filters (the same for every step of a generation).
    void search(quint64 generation, const QString& loweredQuery, const HistoryKeys& keys, qsizetype from,
                int wanted);
    void loadRows(const QList<qint64>& primaryKeys);

Q_SIGNALS:
    void firstKeysLoaded(quint64 generation, const HistoryKeys& keys, const HistoryRows& rows);
    void keysLoaded(quint64 generation, const HistoryKeys& keys, const QString& error);
    // `next` is where the walk goes on; `lastWalked` the key of the last candidate checked.
    void searched(quint64 generation, const HistoryKeys& found, const HistoryRows& rows, qsizetype next,
                  bool done, const HistoryKey& lastWalked);
    void rowsLoaded(const HistoryRows& rows);

private:
    bool open();
    bool isStale(quint64 generation) const { return generation < latestGeneration.load(); }
    std::optional<QString> text(const QByteArray& sql, qint64 primaryKey);
    std::optional<HistoryRow> row(qint64 primaryKey);
    // The records the index gives for the search, by key; none when the index cannot answer.
    std::optional<QList<qint64>> indexHits(const QString& loweredQuery);
    // Keeps the candidates from `from` on that the index gives.
    void narrowCandidates(const QString& loweredQuery, qsizetype from);

    QString m_path;
    SqliteDatabase m_db;
    // The candidates of the search being walked.
    quint64 m_candidatesGeneration = 0;
    HistoryKeys m_candidates;
    bool m_narrowed = false;
    qsizetype m_matchesWalked = 0; // before narrowing
    bool m_hasTermsTable = false;
};
