#pragma once

#include <sqlite3.h>

// The SQLite functions SqliteDatabase calls come from a module loaded when the first connection
// opens: the library is then not loaded with the program (no connection opens before the first
// frame). The module exports one function that returns this table.
struct SqliteApi {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_errstr) errstr;
    decltype(&sqlite3_create_function_v2) create_function_v2;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_db_readonly) db_readonly;
    decltype(&sqlite3_get_autocommit) get_autocommit;
    decltype(&sqlite3_last_insert_rowid) last_insert_rowid;
    decltype(&sqlite3_changes64) changes64;
    decltype(&sqlite3_total_changes64) total_changes64;
    decltype(&sqlite3_wal_hook) wal_hook;
    decltype(&sqlite3_busy_handler) busy_handler;
    decltype(&sqlite3_bind_null) bind_null;
    decltype(&sqlite3_bind_text64) bind_text64;
    decltype(&sqlite3_bind_int64) bind_int64;
    decltype(&sqlite3_bind_double) bind_double;
    decltype(&sqlite3_bind_blob64) bind_blob64;
    decltype(&sqlite3_prepare_v3) prepare_v3;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_reset) reset;
    decltype(&sqlite3_clear_bindings) clear_bindings;
    decltype(&sqlite3_column_type) column_type;
    decltype(&sqlite3_column_int64) column_int64;
    decltype(&sqlite3_column_double) column_double;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_bytes) column_bytes;
    decltype(&sqlite3_value_type) value_type;
    decltype(&sqlite3_value_text) value_text;
    decltype(&sqlite3_value_bytes) value_bytes;
    decltype(&sqlite3_result_null) result_null;
    decltype(&sqlite3_result_text64) result_text64;
    decltype(&sqlite3_result_int) result_int;
    decltype(&sqlite3_user_data) user_data;
};

using SqliteApiFunction = const SqliteApi* (*)();
inline constexpr char sqliteApiSymbol[] = "penmoria_sqlite_api";
