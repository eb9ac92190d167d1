/*
 * Serves the history list from the store on the reader's thread. loadKeys sends the newest rows,
 * then every record's key in list order. search walks a generation's candidates against the
 * lowered query, and loadRows fetches rows for given keys. A search keeps its candidates in
 * m_candidates across steps, resets them when a new generation arrives, and may narrow them once
 * through the trigram index. Each answer leaves as a signal, and search emits nothing for a stale
 * generation.
 */
#include "HistoryStoreReader.h"

#include "HistorySearch.h"
#include "PNContent.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

namespace Sql {
// Newest first, with pk breaking ties, so records with the same date keep a fixed order between
// runs.
const QByteArray keys = QByteArrayLiteral("SELECT pk, createdAt FROM PNContent ORDER BY createdAt DESC, pk DESC");
const QByteArray firstKeys =
    QByteArrayLiteral("SELECT pk, createdAt FROM PNContent ORDER BY createdAt DESC, pk DESC LIMIT ?");
const QByteArray prompt = QByteArrayLiteral("SELECT prompt FROM PNContent WHERE pk = ?");
const QByteArray response = QByteArrayLiteral("SELECT response FROM PNContent WHERE pk = ?");
const QByteArray row = QByteArrayLiteral("SELECT id, prompt, response FROM PNContent WHERE pk = ?");
// narrowCandidates compares the rowids this gives with the candidates' pk, so the index's rowid is
// taken as the record's pk.
const QByteArray candidates = QByteArrayLiteral("SELECT rowid FROM PNContent_search WHERE PNContent_search MATCH ?");
// Records written by an import that the index has not taken in yet: each is a candidate.
const QByteArray queued = QByteArrayLiteral("SELECT pk FROM PNContent_search_queue");
// The index's trigrams, for this connection only.
const QByteArray termsTable = QByteArrayLiteral(
    "CREATE VIRTUAL TABLE IF NOT EXISTS temp.PNContent_search_terms USING fts5vocab(main, PNContent_search, row)");
// The bounds run from the query to termsUpperBound. For "ab" that is "ab" to "ab" followed by
// U+10FFFF. indexHits still keeps only the terms that start with the query.
const QByteArray termsBetween =
    QByteArrayLiteral("SELECT term FROM temp.PNContent_search_terms WHERE term >= ? AND term <= ?");
} // namespace Sql

// A step gives the GUI thread what it found at least this often.
constexpr qint64 stepMilliseconds = 20;

// A null column becomes nullopt, so holds finds nothing in it and the row's title or preview shows
// "...".
std::optional<QString> optionalText(const SqlRow& row, int column) {
    return row.isNull(column) ? std::nullopt : std::optional<QString>(row.text(column));
}

// A date as the store writes it (ms), or as an older or foreign writer may have left it.
HistoryKey keyOf(const SqlRow& row) {
    // A null date leaves hasDate false and createdAt 0.
    HistoryKey key{row.integer(0), 0, false};
    if (row.isNull(1))
        return key;
    // Text that is not ISO with milliseconds counts as no date.
    if (row.isText(1)) {
        const QDateTime parsed = QDateTime::fromString(row.text(1), Qt::ISODateWithMs);
        key.hasDate = parsed.isValid();
        key.createdAt = key.hasDate ? parsed.toMSecsSinceEpoch() : 0;
    } else {
        // Any number is read as milliseconds and truncated, so 1700000000000.9 becomes
        // 1700000000000.
        key.hasDate = true;
        key.createdAt = qint64(row.real(1));
    }
    return key;
}

} // namespace

HistoryStoreReader::HistoryStoreReader(QString path) : m_path(std::move(path)) {}

HistoryStoreReader::~HistoryStoreReader() = default;

// Every slot calls this. A failed open leaves the connection closed, so the next call tries again.
bool HistoryStoreReader::open() {
    if (m_db.isOpen())
        return true;
    // Never creates a file: a store that failed to load lists nothing.
    return m_db.open(m_path, SqliteDatabase::OpenMode::existingOnly).ok();
}

void HistoryStoreReader::loadKeys(quint64 generation, int firstRows) {
    HistoryKeys keys;
    QString error;
    if (!open()) {
        error = QStringLiteral("The store could not be opened.");
    } else {
        // The first keys are sent before the full query runs. A record deleted meanwhile has no
        // row, so rows can be fewer than the keys.
        if (firstRows > 0) {
            HistoryKeys first;
            HistoryRows rows;
            m_db.run(Sql::firstKeys, {firstRows}, [&](const SqlRow& row) { first << keyOf(row); });
            // Dates written as text sort apart in SQL; the list's own order decides.
            std::sort(first.begin(), first.end(), historyOrder);
            for (const HistoryKey& key : std::as_const(first)) {
                if (const std::optional<HistoryRow> shown = row(key.primaryKey))
                    rows << *shown;
            }
            Q_EMIT firstKeysLoaded(generation, first, rows);
        }
        const SqlStatus status = m_db.run(Sql::keys, {}, [&](const SqlRow& row) { keys << keyOf(row); });
        // On failure the list gets no keys at all rather than a partial list, together with the
        // message.
        if (!status.ok()) {
            error = status.message;
            keys.clear();
        }
        // The sort is skipped when the SQL order already agrees with historyOrder.
        if (!std::is_sorted(keys.cbegin(), keys.cend(), historyOrder))
            std::sort(keys.begin(), keys.end(), historyOrder);
    }
    // Emitted in every case, including an open failure with its error text.
    Q_EMIT keysLoaded(generation, keys, error);
}

// Gives nullopt both when no record has this key and when the column is null.
std::optional<QString> HistoryStoreReader::text(const QByteArray& sql, qint64 primaryKey) {
    std::optional<QString> value;
    m_db.run(sql, {primaryKey}, [&](const SqlRow& row) { value = optionalText(row, 0); });
    return value;
}

std::optional<HistoryRow> HistoryStoreReader::row(qint64 primaryKey) {
    std::optional<HistoryRow> found;
    m_db.run(Sql::row, {primaryKey}, [&](const SqlRow& row) {
        // A null id becomes an empty string. The title and preview are cut to rowTextLength.
        found = HistoryRow{primaryKey, row.isNull(0) ? QString() : row.text(0),
                           HistorySearch::rowTitle(optionalText(row, 1)), HistorySearch::rowPreview(optionalText(row, 2))};
    });
    return found;
}

// Three or more code points give an AND of trigrams. A shorter query gives an OR of the index
// terms that begin with it: "ab" with terms "abc" and "abd" gives "abc" OR "abd". With no such
// term, only queued records are hits. The result is nullopt when the terms table cannot be made or
// read, and the caller then walks every record.
std::optional<QList<qint64>> HistoryStoreReader::indexHits(const QString& loweredQuery) {
    QString match;
    if (HistorySearch::usesIndex(loweredQuery)) {
        match = HistorySearch::indexQuery(loweredQuery);
    } else {
        if (!m_hasTermsTable)
            m_hasTermsTable = m_db.run(Sql::termsTable).ok();
        QStringList terms;
        const SqlStatus status =
            m_db.run(Sql::termsBetween, {loweredQuery, HistorySearch::termsUpperBound(loweredQuery)},
                     [&](const SqlRow& row) {
                         const QString term = row.text(0);
                         if (term.startsWith(loweredQuery))
                             terms << term;
                     });
        if (!m_hasTermsTable || !status.ok())
            return std::nullopt;
        if (!terms.isEmpty())
            match = HistorySearch::anyTermQuery(terms);
    }
    QList<qint64> hits;
    const auto collect = [&](const SqlRow& row) { hits << row.integer(0); };
    // The queue first: a record that leaves it meanwhile is in the index when that is read.
    if (!m_db.run(Sql::queued, {}, collect).ok())
        return std::nullopt;
    // An empty match skips the index and leaves only the queued records.
    if (!match.isEmpty() && !m_db.run(Sql::candidates, {match}, collect).ok())
        return std::nullopt;
    return hits;
}

void HistoryStoreReader::narrowCandidates(const QString& loweredQuery, qsizetype from) {
    // Set first, so an index that cannot answer is not asked again in this generation.
    m_narrowed = true;
    std::optional<QList<qint64>> hits = indexHits(loweredQuery);
    // Without the index every record is walked: slower, never wrong.
    if (!hits)
        return;
    std::sort(hits->begin(), hits->end());
    // Candidates before `from` are already walked and stay as they are. The rest are filtered by
    // binary search over the sorted hits, which keeps list order. A key found in both the queue
    // and the index is kept once.
    HistoryKeys kept = m_candidates.first(from);
    for (qsizetype i = from; i < m_candidates.size(); ++i) {
        if (std::binary_search(hits->cbegin(), hits->cend(), m_candidates[i].primaryKey))
            kept << m_candidates[i];
    }
    m_candidates = std::move(kept);
}

void HistoryStoreReader::search(quint64 generation, const QString& loweredQuery, const HistoryKeys& keys,
                                qsizetype from, int wanted) {
    if (isStale(generation) || !open())
        return;
    // `keys` is copied only when a generation starts. Later steps of that generation walk
    // m_candidates.
    if (m_candidatesGeneration != generation) {
        m_candidatesGeneration = generation;
        m_candidates = keys;
        m_narrowed = false;
        m_matchesWalked = 0;
    }

    HistoryKeys found;
    HistoryRows rows;
    HistoryKey lastWalked;
    QElapsedTimer clock;
    clock.start();
    qsizetype at = from;
    while (at < m_candidates.size() && found.size() < wanted) {
        // Staleness and time are checked every 64 candidates. The time check is skipped at `from`,
        // so a step walks at least 64 candidates unless it goes stale, finds enough or runs out.
        if ((at - from) % 64 == 0 && (isStale(generation) || (at > from && clock.elapsed() >= stepMilliseconds)))
            break;
        // Where matches are dense the walk fills pages at once, and narrowing would cost more than it saves.
        if (!m_narrowed && at >= recordsBeforeIndex.load() && m_matchesWalked * 8 <= at) {
            // With recordsBeforeIndex 64, at 64 and 8 matches, 64 <= 64 and the walk narrows. With
            // 9 matches it narrows at 72, since the check repeats at every candidate. `at` stays
            // valid because the walked prefix is kept.
            narrowCandidates(loweredQuery, at);
            continue;
        }
        const HistoryKey& key = m_candidates[at++];
        lastWalked = key;
        // The answer is read only when the prompt does not hold the search.
        if (!HistorySearch::holds(text(Sql::prompt, key.primaryKey), loweredQuery) &&
            !HistorySearch::holds(text(Sql::response, key.primaryKey), loweredQuery))
            continue;
        ++m_matchesWalked;
        // A match whose record has gone meanwhile still counts toward m_matchesWalked, but it is
        // not shown.
        if (const std::optional<HistoryRow> shown = row(key.primaryKey)) {
            found << key;
            rows << *shown;
        }
    }
    if (isStale(generation))
        return;
    // `next` indexes the possibly narrowed m_candidates, not `keys`, so it only means something to
    // a later step of the same generation.
    Q_EMIT searched(generation, found, rows, at, at >= m_candidates.size(), lastWalked);
}

// Keys whose records are gone are skipped. If the store cannot be opened, an empty list is
// emitted.
void HistoryStoreReader::loadRows(const QList<qint64>& primaryKeys) {
    HistoryRows rows;
    if (open()) {
        for (const qint64 key : primaryKeys) {
            if (const std::optional<HistoryRow> shown = row(key))
                rows << *shown;
        }
    }
    Q_EMIT rowsLoaded(rows);
}
