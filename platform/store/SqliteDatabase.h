#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// The outcome of one SQLite call: its result code (extended) and message. 0 is success.
struct SqlStatus {
    int code = 0;
    QString message;
    bool ok() const { return code == 0; }
};

// The current row inside SqliteDatabase::run.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt* statement) : m_statement(statement) {}
    bool isNull(int column) const;
    bool isText(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const; // UTF-8 as stored, every byte up to the stored length

private:
    sqlite3_stmt* m_statement;
};

// One SQLite connection. Every statement goes through run(): prepared once and kept by its text,
// every value bound (never written into the SQL), stepped to the end, reset. One thread only.
class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    enum class OpenMode { createIfMissing, existingOnly };
    // Opens for reading and writing, creating an absent file unless told not to; never truncates
    // an existing one.
    SqlStatus open(const QString& path, OpenMode mode = OpenMode::createIfMissing);
    // A background worker's connection to an existing store file: it waits up to `busyTimeoutMs`
    // for a lock and syncs each commit's own frames of the log (synchronous=FULL). Never creates the
    // file, so a store removed meanwhile stays removed; closed again when any step fails.
    SqlStatus openWorker(const QString& path, int busyTimeoutMs);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const;
    bool inTransaction() const;

    // Values: invalid QVariant → NULL, QString → text, integers → integer, double → real,
    // QByteArray → blob. onRow sees each result row in turn.
    SqlStatus run(const QByteArray& sql, const QVariantList& values = {},
                  const std::function<void(const SqlRow&)>& onRow = {});
    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE; by every one since the connection opened.
    qint64 changes() const;
    qint64 totalChanges() const;

    // While set, triggers that ask indexing_deferred() in SQL queue their index work instead of
    // doing it (a large import indexes its rows afterwards, a batch at a time).
    void setIndexingDeferred(bool deferred) { m_indexingDeferred = deferred; }
    bool isIndexingDeferred() const { return m_indexingDeferred; }

    // For a connection in WAL mode whose log another connection checkpoints: SQLite no longer
    // checkpoints inside this connection's commits, and walFrames() tells how many frames the log
    // held after the last commit.
    SqlStatus stopAutomaticCheckpoints();
    int walFrames() const { return m_walFrames; }

    // Waits up to `milliseconds` for another connection's write, looking again every quarter of a
    // millisecond (SQLite's own wait looks again after 1, 3, 8, 18, 33… ms): a write that ends, or a
    // writer that lets go between its transactions, is not waited for longer than it lasts.
    void pollWhileBusy(int milliseconds);

private:
    static int noteWalFrames(void* self, sqlite3*, const char*, int frames);
    static int pollAgain(void* self, int attempts);
    SqlStatus status(int code) const;
    SqlStatus bind(sqlite3_stmt* statement, const QVariantList& values) const;

    sqlite3* m_db = nullptr;
    QHash<QByteArray, sqlite3_stmt*> m_statements;
    int m_walFrames = 0;
    bool m_indexingDeferred = false;
    int m_busyMilliseconds = 0;
    qint64 m_busySince = 0; // steady clock, µs, of the wait in progress
};

// Lower-cases text with full Unicode case mapping ("İ" becomes "i" and a combining dot). Every
// connection has it in SQL as unicode_lower(text), so that text indexed by a trigger and text
// searched for in C++ are lower-cased alike.
QString unicodeLower(const QString& text);

// Quotes a name from the compiled object model as an SQL identifier.
QByteArray sqlIdentifier(const QString& name);
