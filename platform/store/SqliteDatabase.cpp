/*
 * Wraps one SQLite connection whose functions come from a table loaded at first use through
 * sqlite(). open() registers two SQL functions on each connection, and run() prepares each
 * statement once, caches it under its SQL text, binds values, steps to the end and resets. close()
 * finalizes the cached statements before closing the handle. The busy and WAL callbacks receive
 * this object as user data, and the destructor closes the connection so they never outlive it.
 */
#include "SqliteDatabase.h"

#include "Modules.h"
#include "SqliteModule.h"

#include <chrono>
#include <thread>

namespace {

// Loaded once, when the first connection opens; null when the module is missing, and then no
// connection opens.
const SqliteApi* sqlite() {
    // A function-local static is initialized once even with several threads; a null result is kept
    // too, so a missing module is not looked for again.
    static const SqliteApi* api = [] {
        const auto table = Modules::resolveOrWarn<SqliteApiFunction>(
            QStringLiteral(PENMORIA_SQLITE_MODULE_FILE), sqliteApiSymbol, "SQLite could not be loaded, so no store opens");
        return table ? table() : nullptr;
    }();
    return api;
}

// Registered only by a successful open(), so sqlite() is non-null here. A NULL argument gives
// NULL, not empty text.
void sqlUnicodeLower(sqlite3_context* context, int, sqlite3_value** values) {
    if (sqlite()->value_type(values[0]) == SQLITE_NULL) {
        sqlite()->result_null(context);
        return;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite()->value_text(values[0]));
    // value_bytes is read after value_text so the length is that of the UTF-8 text just fetched.
    const QByteArray lower = unicodeLower(QString::fromUtf8(bytes, sqlite()->value_bytes(values[0]))).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the result, since `lower` is destroyed on return.
    sqlite()->result_text64(context, lower.constData(), sqlite3_uint64(lower.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void sqlIndexingDeferred(sqlite3_context* context, int, sqlite3_value**) {
    // The user data points at this connection's m_indexingDeferred, so each call reads the current
    // flag and setIndexingDeferred needs no re-registration.
    sqlite()->result_int(context, *static_cast<const bool*>(sqlite()->user_data(context)) ? 1 : 0);
}

} // namespace

QString unicodeLower(const QString& text) { return text.toLower(); }

SqliteDatabase::~SqliteDatabase() { close(); }

SqlStatus SqliteDatabase::openWorker(const QString& path, int busyTimeoutMs) {
    // Any failing step closes the connection, so the caller gets either a fully configured
    // connection or a closed one.
    SqlStatus status = open(path, OpenMode::existingOnly);
    if (status.ok())
        status = run("PRAGMA busy_timeout=" + QByteArray::number(busyTimeoutMs));
    if (status.ok())
        status = run(QByteArrayLiteral("PRAGMA synchronous=FULL"));
    if (!status.ok())
        close();
    return status;
}

SqlStatus SqliteDatabase::open(const QString& path, OpenMode mode) {
    // Reopening first drops the old handle and every statement prepared on it.
    close();
    if (!sqlite())
        return {SQLITE_CANTOPEN, QStringLiteral("SQLite could not be loaded")};
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::createIfMissing ? SQLITE_OPEN_CREATE : 0) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    const int rc = sqlite()->open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // open_v2 may hand back a handle even on failure; its errmsg is more specific than errstr,
        // and close() releases it.
        SqlStatus failed{rc, m_db ? QString::fromUtf8(sqlite()->errmsg(m_db)) : QString::fromUtf8(sqlite()->errstr(rc))};
        close();
        return failed;
    }
    // Innocuous, so that triggers may call it whatever the connection's trust in the schema.
    sqlite()->create_function_v2(m_db, "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, &sqlUnicodeLower, nullptr, nullptr, nullptr);
    sqlite()->create_function_v2(m_db, "indexing_deferred", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, &m_indexingDeferred,
                               &sqlIndexingDeferred, nullptr, nullptr, nullptr);
    return {};
}

void SqliteDatabase::close() {
    // Statements are finalized before close_v2 so the handle has nothing left open and is released
    // at once.
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite()->finalize(statement);
    m_statements.clear();
    if (m_db) {
        sqlite()->close_v2(m_db);
        m_db = nullptr;
    }
    // Reset so walFrames() reports nothing stale from an earlier connection.
    m_walFrames = 0;
}

bool SqliteDatabase::isReadOnly() const { return m_db && sqlite()->db_readonly(m_db, "main") == 1; }

bool SqliteDatabase::inTransaction() const { return m_db && sqlite()->get_autocommit(m_db) == 0; }

qint64 SqliteDatabase::lastInsertRowId() const { return m_db ? sqlite()->last_insert_rowid(m_db) : 0; }

qint64 SqliteDatabase::changes() const { return m_db ? sqlite()->changes64(m_db) : 0; }

qint64 SqliteDatabase::totalChanges() const { return m_db ? sqlite()->total_changes64(m_db) : 0; }

SqlStatus SqliteDatabase::stopAutomaticCheckpoints() {
    SqlStatus result = run(QByteArrayLiteral("PRAGMA wal_autocheckpoint=0"));
    // The hook takes the place of SQLite's own checkpointing hook, which the pragma has removed.
    if (result.ok())
        sqlite()->wal_hook(m_db, &SqliteDatabase::noteWalFrames, this);
    return result;
}

void SqliteDatabase::pollWhileBusy(int milliseconds) {
    m_busyMilliseconds = milliseconds;
    // Only an open connection gets the handler, and open() does not install it later, so this is
    // called after open(). The handler replaces any busy_timeout set before.
    if (m_db)
        sqlite()->busy_handler(m_db, &SqliteDatabase::pollAgain, this);
}

int SqliteDatabase::pollAgain(void* self, int attempts) {
    auto* db = static_cast<SqliteDatabase*>(self);
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    // SQLite passes 0 on the first retry of each new wait, which starts that wait's clock.
    if (attempts == 0)
        db->m_busySince = now;
    // With 5 ms, about 20 sleeps of 250 µs pass before 5000 µs is reached; returning 0 then makes
    // SQLite give up with SQLITE_BUSY.
    if (now - db->m_busySince >= qint64(db->m_busyMilliseconds) * 1000)
        return 0;
    std::this_thread::sleep_for(std::chrono::microseconds(250));
    return 1;
}

int SqliteDatabase::noteWalFrames(void* self, sqlite3*, const char*, int frames) {
    // SQLite reports the number of frames now in the log after each commit; returning SQLITE_OK
    // keeps the commit successful.
    static_cast<SqliteDatabase*>(self)->m_walFrames = frames;
    return SQLITE_OK;
}

SqlStatus SqliteDatabase::status(int code) const {
    // step() ends with SQLITE_DONE or SQLITE_ROW on success, so both count as ok alongside
    // SQLITE_OK.
    if (code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW)
        return {};
    return {code, QString::fromUtf8(m_db ? sqlite()->errmsg(m_db) : sqlite()->errstr(code))};
}

SqlStatus SqliteDatabase::bind(sqlite3_stmt* statement, const QVariantList& values) const {
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite parameters are numbered from 1.
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (!v.isValid()) {
            rc = sqlite()->bind_null(statement, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::QString: {
                const QByteArray utf8 = v.toString().toUtf8();
                rc = sqlite()->bind_text64(statement, at, utf8.constData(), sqlite3_uint64(utf8.size()),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            // UInt always fits in 64 bits; Bool binds as 0 or 1.
            case QMetaType::Bool:
                rc = sqlite()->bind_int64(statement, at, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite()->bind_double(statement, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite()->bind_blob64(statement, at, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default:
                // An unsupported type stops binding at that value; run() still clears the earlier
                // bindings.
                return {SQLITE_MISMATCH, QStringLiteral("unsupported value type ") +
                                             QString::fromLatin1(v.metaType().name())};
            }
        }
        if (rc != SQLITE_OK)
            return status(rc);
    }
    return {};
}

SqlStatus SqliteDatabase::run(const QByteArray& sql, const QVariantList& values,
                              const std::function<void(const SqlRow&)>& onRow) {
    if (!m_db)
        return {SQLITE_MISUSE, QStringLiteral("the database is not open")};
    // The cache key is the exact SQL bytes, so texts differing only in spacing are prepared
    // separately.
    sqlite3_stmt* statement = m_statements.value(sql);
    if (!statement) {
        const int rc = sqlite()->prepare_v3(m_db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
        if (rc != SQLITE_OK) {
            sqlite()->finalize(statement);
            return status(rc);
        }
        m_statements.insert(sql, statement);
    }
    SqlStatus result = bind(statement, values);
    if (result.ok()) {
        // One SqlRow serves every row; its column values are valid only during the onRow call.
        const SqlRow row(statement);
        int rc;
        while ((rc = sqlite()->step(statement)) == SQLITE_ROW) {
            if (onRow)
                onRow(row);
        }
        // The final step code decides the result: SQLITE_DONE is ok, anything else carries the
        // connection's message.
        result = status(rc);
    }
    // Reset and cleared on every path, even after an error, so the cached statement is ready for
    // its next run and holds no copied values.
    sqlite()->reset(statement);
    sqlite()->clear_bindings(statement);
    return result;
}

bool SqlRow::isNull(int column) const { return sqlite()->column_type(m_statement, column) == SQLITE_NULL; }

bool SqlRow::isText(int column) const { return sqlite()->column_type(m_statement, column) == SQLITE_TEXT; }

qint64 SqlRow::integer(int column) const { return sqlite()->column_int64(m_statement, column); }

double SqlRow::real(int column) const { return sqlite()->column_double(m_statement, column); }

QString SqlRow::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite()->column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite()->column_bytes(m_statement, column));
}

QByteArray sqlIdentifier(const QString& name) {
    QByteArray quoted = name.toUtf8();
    // Inner quotes are doubled, so a"b becomes "a""b".
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}
