/*
 * Runs SQL through SQLite and turns its result codes into exceptions. A connection prepares a
 * statement, binds the values, takes the first step and hands the statement to a cursor that owns
 * it; the caller then reads columns and advances until the end. The cursor keeps a plain pointer
 * to the connection for error texts, and its statement is what keeps a closed connection alive.
 * Failure paths finalize the statement before throwing, and a cursor is emptied first so that its
 * destructor cannot finalize the same statement again.
 */
#include "storage/CppSQLite3.h"

#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <utility>

namespace {

// These go out with CPPSQLITE_ERROR, for faults found without asking SQLite.
const char* const kDatabaseNotOpen = "Database not open";
const char* const kNullStatement = "Null Virtual Machine pointer";
const char* const kInvalidFieldName = "Invalid field name requested";
const char* const kInvalidFieldIndex = "Invalid field index requested";

// Gives up a statement whose step failed and throws. The message is taken
// before finalizing: if the connection was closed while this cursor still
// held the statement, finalizing the last statement frees the connection.
[[noreturn]] void finalizeAndThrow(sqlite3* db, sqlite3_stmt* statement, int stepResult)
{
    const std::string detail = sqlite3_errmsg(db);
    const int result = sqlite3_finalize(statement);
    // Finalizing normally repeats the step's error; if it reports success, the step's own code is
    // used so the failure is not thrown as SQLITE_OK.
    throw CppSQLite3Exception(result != SQLITE_OK ? result : stepResult, detail);
}

} // namespace

// ---------------------------------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int code, const char* detail)
    : CppSQLite3Exception(code, std::string(detail ? detail : ""))
{
}

CppSQLite3Exception::CppSQLite3Exception(int code, const std::string& detail)
    : m_code(code)
{
    // Code 5 with the detail "database is locked" becomes "SQLITE_BUSY[5]: database is locked".
    m_message = errorCodeAsString(code);
    m_message += '[';
    m_message += std::to_string(code);
    m_message += "]: ";
    m_message += detail;
}

const char* CppSQLite3Exception::errorCodeAsString(int code) noexcept
{
    // Only primary codes are named here; an extended code such as 2067 falls to the default.
    switch (code) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}

// ---------------------------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool owns) noexcept
    : m_db(db)
    , m_statement(statement)
    , m_atEnd(atEnd)
    , m_columnCount(sqlite3_column_count(statement))
    , m_owns(owns)
{
}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
{
    takeFrom(other);
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query& other) noexcept
{
    // Without this test, self-assignment would finalize the very statement it is meant to keep.
    if (this != &other) {
        // The operator is noexcept, so an exception leaving it would end the program.
        try {
            Release();
        } catch (const CppSQLite3Exception&) {
            // The old statement is gone either way; the new one matters.
        }
        takeFrom(other);
    }
    return *this;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept
{
    // Inside the body other is an lvalue, so this calls the overload above and not itself.
    return *this = static_cast<CppSQLite3Query&>(other);
}

CppSQLite3Query::~CppSQLite3Query()
{
    // Destructors are noexcept by default; call Release directly to learn of a finalize error.
    try {
        Release();
    } catch (const CppSQLite3Exception&) {
    }
}

// Leaves the source like a default-constructed cursor, so destroying it does nothing. The target's
// own statement is overwritten, not finalized, so the caller must release it beforehand.
void CppSQLite3Query::takeFrom(CppSQLite3Query& other) noexcept
{
    m_db = std::exchange(other.m_db, nullptr);
    m_statement = std::exchange(other.m_statement, nullptr);
    m_atEnd = std::exchange(other.m_atEnd, true);
    m_columnCount = std::exchange(other.m_columnCount, 0);
    m_owns = std::exchange(other.m_owns, false);
}

// An empty cursor is an error, not an end: after Release of an owned statement or a move, even
// IsAtEnd throws.
void CppSQLite3Query::checkStatement() const
{
    if (!m_statement)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kNullStatement);
}

bool CppSQLite3Query::IsAtEnd() const
{
    checkStatement();
    return m_atEnd;
}

void CppSQLite3Query::Advance()
{
    checkStatement();
    if (m_atEnd)
        return;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE) {
        m_atEnd = true;
    } else if (result != SQLITE_ROW) {
        // The cursor lets go before finalizeAndThrow, so later calls on it throw kNullStatement
        // and its destructor has nothing left to finalize.
        sqlite3_stmt* failed = std::exchange(m_statement, nullptr);
        m_atEnd = true;
        m_columnCount = 0;
        m_owns = false;
        finalizeAndThrow(m_db, failed, result);
    }
}

int CppSQLite3Query::ColumnCount() const
{
    checkStatement();
    return m_columnCount;
}

int CppSQLite3Query::columnIndex(const char* name) const
{
    checkStatement();
    // A null name ends in the same exception as an unknown one.
    if (name) {
        for (int column = 0; column < m_columnCount; ++column) {
            const char* columnName = sqlite3_column_name(m_statement, column);
            if (columnName && std::strcmp(columnName, name) == 0)
                return column;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, kInvalidFieldName);
}

void CppSQLite3Query::checkIndex(int column) const
{
    checkStatement();
    // With three columns, 0 to 2 are valid; a statement that returns no columns refuses every
    // index.
    if (column < 0 || column >= m_columnCount)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kInvalidFieldIndex);
}

std::optional<std::string> CppSQLite3Query::TextAt(int column) const
{
    checkIndex(column);
    // Past the last row SQLite leaves column values undefined; reading them
    // as NULL keeps a lookup that found nothing harmless.
    if (m_atEnd || sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    // The type is checked before this call because the conversion to text may change it. The byte
    // count is asked for afterwards so that it measures the converted text, and using it preserves
    // embedded zero bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // SQL NULL has been ruled out, so a null pointer is taken as a failed allocation.
    if (!text)
        throw CppSQLite3Exception(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_statement, column)));
}

int CppSQLite3Query::IntAt(int column, int defaultValue) const
{
    checkIndex(column);
    if (m_atEnd || sqlite3_column_type(m_statement, column) == SQLITE_NULL)
        return defaultValue;
    // SQLite converts without complaint: text that is no number gives 0, not defaultValue, and
    // 5000000000 keeps its low 32 bits, 705032704.
    return sqlite3_column_int(m_statement, column);
}

std::optional<std::string> CppSQLite3Query::TextOf(const char* name) const
{
    return TextAt(columnIndex(name));
}

int CppSQLite3Query::IntOf(const char* name, int defaultValue) const
{
    return IntAt(columnIndex(name), defaultValue);
}

void CppSQLite3Query::Release()
{
    if (!m_statement || !m_owns)
        return;
    // Cleared before finalizing, so the cursor is already empty if the exception below is thrown.
    sqlite3_stmt* statement = std::exchange(m_statement, nullptr);
    m_atEnd = true;
    m_columnCount = 0;
    m_owns = false;
    // Finalize returns the error of the statement's last failed run, not just faults of its own.
    const int result = sqlite3_finalize(statement);
    // The connection may have been closed and freed together with this
    // statement, so the text comes from the code rather than from it.
    if (result != SQLITE_OK)
        throw CppSQLite3Exception(result, sqlite3_errstr(result));
}

// ---------------------------------------------------------------------------

CppSQLite3DB::~CppSQLite3DB()
{
    Close();
}

void CppSQLite3DB::Open(const char* path, bool mustExist)
{
    // Comes before any check, so a failed Open leaves no connection, not the previous one.
    Close();
    if (!path)
        throw CppSQLite3Exception(SQLITE_CANTOPEN, sqlite3_errstr(SQLITE_CANTOPEN));
    const int flags = mustExist ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int result = sqlite3_open_v2(path, &db, flags, nullptr);
    if (result != SQLITE_OK) {
        // A failed open usually still yields a handle, which must be closed, and its message has
        // to be copied before that. SQLite accepts null in both calls.
        const std::string detail = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw CppSQLite3Exception(result, detail);
    }
    m_db = db;
    // The timeout belongs to the connection, so each new one has to be given it again.
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::Close()
{
    if (m_db) {
        // close_v2 keeps the connection alive for cursors that still hold
        // statements, instead of refusing to close and leaking it.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CppSQLite3DB::SetBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_db)
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
}

CppSQLite3Query CppSQLite3DB::Query(const char* sql, const std::vector<std::string>& values)
{
    if (!m_db)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kDatabaseNotOpen);

    sqlite3_stmt* statement = nullptr;
    // The -1 reads up to the terminating zero. No tail pointer is passed, so in "A; B" just A is
    // prepared and the rest is ignored.
    const int prepared = sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(statement);
        throw CppSQLite3Exception(prepared, "");
    }
    // Text holding only blanks or comments prepares to no statement at all.
    if (!statement)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kNullStatement);

    // SQLite numbers parameters from 1, so values[0] goes to parameter 1. Surplus values fail with
    // SQLITE_RANGE, while parameters without a value stay NULL.
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& value = values[i];
        // The size is tested before the cast to int, which could otherwise turn it negative.
        // SQLITE_TRANSIENT makes SQLite copy the text, as the cursor may outlive values.
        const int bound = value.size() > static_cast<size_t>(INT_MAX)
                              ? SQLITE_TOOBIG
                              : sqlite3_bind_text(statement, static_cast<int>(i + 1), value.data(),
                                                  static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (bound != SQLITE_OK) {
            // SQLITE_TOOBIG may come from the test above without SQLite being called, so its text
            // is made from the code.
            const std::string detail = bound == SQLITE_TOOBIG ? sqlite3_errstr(bound) : sqlite3_errmsg(m_db);
            sqlite3_finalize(statement);
            throw CppSQLite3Exception(bound, detail);
        }
    }

    // The first step runs here, so a plain insert is already carried out when the cursor is
    // returned at end.
    const int stepped = sqlite3_step(statement);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        finalizeAndThrow(m_db, statement, stepped);
    return CppSQLite3Query(m_db, statement, stepped == SQLITE_DONE, true);
}
