/*
 * Exports the loadable SQLite module's single entry point, which returns a table of pointers to
 * the SQLite calls the store uses. The table is a function-local static, built once on the first
 * call (thread-safe since C++11). Every call returns the same address, so the caller may keep the
 * pointer while the module stays loaded.
 */
#include "SqliteModule.h"

#include <QtGlobal>

// extern "C" keeps the exported name unmangled, so it matches sqliteApiSymbol when the program
// looks it up.
extern "C" Q_DECL_EXPORT const SqliteApi* penmoria_sqlite_api() {
    // Designated initializers bind each pointer to its field by name, so the order here need not
    // follow the struct's order.
    static const SqliteApi api{
        .open_v2 = &sqlite3_open_v2,
        .errmsg = &sqlite3_errmsg,
        .errstr = &sqlite3_errstr,
        .create_function_v2 = &sqlite3_create_function_v2,
        .finalize = &sqlite3_finalize,
        .close_v2 = &sqlite3_close_v2,
        .db_readonly = &sqlite3_db_readonly,
        .get_autocommit = &sqlite3_get_autocommit,
        .last_insert_rowid = &sqlite3_last_insert_rowid,
        .changes64 = &sqlite3_changes64,
        .total_changes64 = &sqlite3_total_changes64,
        .wal_hook = &sqlite3_wal_hook,
        .busy_handler = &sqlite3_busy_handler,
        .bind_null = &sqlite3_bind_null,
        .bind_text64 = &sqlite3_bind_text64,
        .bind_int64 = &sqlite3_bind_int64,
        .bind_double = &sqlite3_bind_double,
        .bind_blob64 = &sqlite3_bind_blob64,
        .prepare_v3 = &sqlite3_prepare_v3,
        .step = &sqlite3_step,
        .reset = &sqlite3_reset,
        .clear_bindings = &sqlite3_clear_bindings,
        .column_type = &sqlite3_column_type,
        .column_int64 = &sqlite3_column_int64,
        .column_double = &sqlite3_column_double,
        .column_text = &sqlite3_column_text,
        .column_bytes = &sqlite3_column_bytes,
        .value_type = &sqlite3_value_type,
        .value_text = &sqlite3_value_text,
        .value_bytes = &sqlite3_value_bytes,
        .result_null = &sqlite3_result_null,
        .result_text64 = &sqlite3_result_text64,
        .result_int = &sqlite3_result_int,
        .user_data = &sqlite3_user_data,
    };
    return &api;
}

// Checked at build time against the type the program calls through.
static_assert(std::is_same_v<decltype(&penmoria_sqlite_api), SqliteApiFunction>);
