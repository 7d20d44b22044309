/*
 * Loads SQLite with dlopen when the hold count leaves zero and unloads it when the count returns
 * there. Hold and Calls both give out one static table, so its address never changes, but its
 * entries are null again after the last LetGo. One mutex orders loading, unloading and counting.
 */
#ifndef _WIN32
#include "storage/SqliteLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace sqlitelibrary {

namespace {

// The library's name as its package installs it; the program is built
// against the same major version.
constexpr const char* kLibrary = "libsqlite3.so.0";

// Guards the three variables below, which change together: whenever it is free and holds is zero,
// handle is null and the table is empty.
std::mutex guard;
int holds = 0;
void* handle = nullptr;
SqliteCalls calls{};

template <typename Function>
bool Find(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

// Stops at the first missing name, so the dlerror() text that Hold reads next is about that one. A
// field added to SqliteCalls stays null unless it is looked up here too.
bool FindAll()
{
    return Find(calls.open_v2, "sqlite3_open_v2") && Find(calls.close, "sqlite3_close")
           && Find(calls.close_v2, "sqlite3_close_v2") && Find(calls.busy_timeout, "sqlite3_busy_timeout")
           && Find(calls.errmsg, "sqlite3_errmsg") && Find(calls.errstr, "sqlite3_errstr")
           && Find(calls.prepare_v2, "sqlite3_prepare_v2") && Find(calls.bind_text, "sqlite3_bind_text")
           && Find(calls.step, "sqlite3_step") && Find(calls.finalize, "sqlite3_finalize")
           && Find(calls.column_count, "sqlite3_column_count") && Find(calls.column_name, "sqlite3_column_name")
           && Find(calls.column_type, "sqlite3_column_type") && Find(calls.column_text, "sqlite3_column_text")
           && Find(calls.column_bytes, "sqlite3_column_bytes") && Find(calls.column_int, "sqlite3_column_int")
           && Find(calls.shutdown, "sqlite3_shutdown");
}

}  // namespace

const SqliteCalls* Hold(std::string& error)
{
    const std::lock_guard<std::mutex> lock(guard);
    if (holds == 0) {
        ::dlerror();
        handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = ::dlerror();
            error = std::string("cannot load ") + kLibrary + (reason ? std::string(": ") + reason : std::string());
            return nullptr;
        }
        if (!FindAll()) {
            const char* reason = ::dlerror();
            error = std::string(kLibrary) + " lacks a function this program needs"
                    + (reason ? std::string(": ") + reason : std::string());
            ::dlclose(handle);
            handle = nullptr;
            calls = {};
            return nullptr;
        }
    }
    // Reached only with the library loaded: a failed Hold counts nothing and must not be paired
    // with a LetGo.
    ++holds;
    return &calls;
}

void LetGo()
{
    const std::lock_guard<std::mutex> lock(guard);
    // From two holds this goes to one and returns; only the step from one to zero goes on to
    // unload. With no holds it changes nothing.
    if (holds == 0 || --holds > 0)
        return;
    // Every connection and statement is gone: what SQLite keeps for itself
    // goes first, then its code.
    calls.shutdown();
    ::dlclose(handle);
    handle = nullptr;
    calls = {};
}

// Takes no lock: the caller's own hold is what keeps the table filled.
const SqliteCalls& Calls()
{
    return calls;
}

int Holds()
{
    const std::lock_guard<std::mutex> lock(guard);
    return holds;
}

}  // namespace sqlitelibrary
#endif  // _WIN32
