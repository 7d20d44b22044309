#pragma once

#include <sqlite3.h>

#include <string>

// The entry points of SQLite that the database layer calls, reached through
// a table rather than by linking: on Linux the library is loaded with the
// first connection and let go with the last, so that a program that has
// read its lists and closed its files carries no database engine while it
// waits. On Windows the table simply names the linked functions.
struct SqliteCalls {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_close) close;
    decltype(&sqlite3_close_v2) close_v2;
    decltype(&sqlite3_busy_timeout) busy_timeout;
    decltype(&sqlite3_errmsg) errmsg;
    decltype(&sqlite3_errstr) errstr;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_bind_text) bind_text;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_finalize) finalize;
    decltype(&sqlite3_column_count) column_count;
    decltype(&sqlite3_column_name) column_name;
    decltype(&sqlite3_column_type) column_type;
    decltype(&sqlite3_column_text) column_text;
    decltype(&sqlite3_column_bytes) column_bytes;
    decltype(&sqlite3_column_int) column_int;
    decltype(&sqlite3_shutdown) shutdown;
};

namespace sqlitelibrary {

// One more hold on the library, loading it when it is the first: the calls,
// or nullptr with the reason in error when the library cannot be had.
const SqliteCalls* Hold(std::string& error);
// Gives one hold back; the last one unloads the library.
void LetGo();
// The calls, for a caller that holds the library already.
const SqliteCalls& Calls();
// How many holds there are now.
int Holds();

}  // namespace sqlitelibrary
