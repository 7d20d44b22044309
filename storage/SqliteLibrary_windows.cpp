/*
 * Hands out one constant table of the linked SQLite functions, filled by position in the order of
 * the SqliteCalls fields, and counts holds only so that Holds can report them.
 */
#ifdef _WIN32
#include "storage/SqliteLibrary.h"

#include <atomic>

namespace sqlitelibrary {

namespace {

// Linked with the program: there is nothing to load or let go.
const SqliteCalls calls{
    &sqlite3_open_v2,      &sqlite3_close,       &sqlite3_close_v2,    &sqlite3_busy_timeout, &sqlite3_errmsg,
    &sqlite3_errstr,       &sqlite3_prepare_v2,  &sqlite3_bind_text,   &sqlite3_step,         &sqlite3_finalize,
    &sqlite3_column_count, &sqlite3_column_name, &sqlite3_column_type, &sqlite3_column_text,  &sqlite3_column_bytes,
    &sqlite3_column_int,   &sqlite3_shutdown,
};
std::atomic<int> holds{0};

}  // namespace

const SqliteCalls* Hold(std::string&)
{
    ++holds;
    return &calls;
}

void LetGo()
{
    // A failed exchange puts the current count into now, so the loop tries again from there and
    // stops at zero instead of going below it.
    int now = holds.load();
    while (now > 0 && !holds.compare_exchange_weak(now, now - 1)) {
    }
}

const SqliteCalls& Calls()
{
    return calls;
}

int Holds()
{
    return holds;
}

}  // namespace sqlitelibrary
#endif  // _WIN32
