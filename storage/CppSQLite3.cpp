/*
 * Wraps SQLite connections and statements so that failures arrive as exceptions and statements are
 * finalized by their owner. A connection prepares a statement, binds its texts, runs the first
 * step and hands the result over as a cursor, which then steps through the remaining rows and
 * converts column values. Every SQLite call goes through a table from the SQLite library loader,
 * so the library must be held while a connection or statement lives. Each open connection takes
 * one hold and each owning cursor takes another, which lets a cursor outlive the closing of its
 * connection. Each hold must be let go exactly once, on the error paths too.
 */
#include "storage/CppSQLite3.h"

#include "storage/SqliteLibrary.h"

#include <climits>
#include <cstring>
#include <utility>

using sqlitelibrary::Calls;

namespace {

const char* const kDatabaseNotOpen = "Database not open";
const char* const kNullStatement = "Null Virtual Machine pointer";
const char* const kInvalidFieldName = "Invalid field name requested";
const char* const kInvalidFieldIndex = "Invalid field index requested";

// Gives up a statement whose step failed and throws. The message is taken
// before finalizing: if the connection was closed while this cursor still
// held the statement, finalizing the last statement frees the connection.
// A cursor's statement holds the library, and lets go of it here.
[[noreturn]] void finalizeAndThrow(sqlite3* db, sqlite3_stmt* statement, int stepResult, bool held)
{
    const std::string detail = Calls().errmsg(db);
    // Finalizing normally repeats the error of the failed step; the step's own code is kept for
    // the case where it reports SQLITE_OK.
    const int result = Calls().finalize(statement);
    if (held)
        sqlitelibrary::LetGo();
    throw CppSQLite3Exception(result != SQLITE_OK ? result : stepResult, detail);
}

// Another hold for a statement of an open connection, which holds the
// library already: it cannot fail.
void HoldLoaded()
{
    std::string unused;
    sqlitelibrary::Hold(unused);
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
    // Only primary result codes are listed. An extended code such as 261, which is 5 with a 1 in
    // the next byte, ends in the default branch.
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
    , m_columnCount(Calls().column_count(statement))
    , m_owns(owns)
{
    // The library stays loaded for as long as the statement lives.
    if (m_statement && m_owns)
        HoldLoaded();
}

CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
{
    takeFrom(other);
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query& other) noexcept
{
    // Without this test, assigning a cursor to itself would finalize the statement it is about to
    // keep.
    if (this != &other) {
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
    // Goes through the lvalue overload so that release and takeover exist once; passing an rvalue
    // on would call this operator again without end.
    return *this = static_cast<CppSQLite3Query&>(other);
}

CppSQLite3Query::~CppSQLite3Query()
{
    // An exception leaving a destructor would end the program, so an error from finalizing is
    // dropped here. A caller that wants to see it must call Release itself.
    try {
        Release();
    } catch (const CppSQLite3Exception&) {
    }
}

// Leaves the source like a default-constructed cursor, so its destructor finalizes nothing. The
// library hold moves along with the statement and is not counted again. The target's old statement
// is overwritten without being finalized, so it must be released beforehand.
void CppSQLite3Query::takeFrom(CppSQLite3Query& other) noexcept
{
    m_db = std::exchange(other.m_db, nullptr);
    m_statement = std::exchange(other.m_statement, nullptr);
    m_atEnd = std::exchange(other.m_atEnd, true);
    m_columnCount = std::exchange(other.m_columnCount, 0);
    m_owns = std::exchange(other.m_owns, false);
}

void CppSQLite3Query::checkStatement() const
{
    if (!m_statement)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kNullStatement);
}

// An empty or released cursor throws here instead of reporting the end.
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
    const int result = Calls().step(m_statement);
    if (result == SQLITE_DONE) {
        m_atEnd = true;
    } else if (result != SQLITE_ROW) {
        // The cursor is emptied before the helper finalizes the statement and throws; otherwise
        // its destructor would finalize and let go a second time. Later calls that need a
        // statement then throw the null statement error.
        sqlite3_stmt* failed = std::exchange(m_statement, nullptr);
        m_atEnd = true;
        m_columnCount = 0;
        m_owns = false;
        finalizeAndThrow(m_db, failed, result, /*held=*/true);
    }
}

int CppSQLite3Query::ColumnCount() const
{
    checkStatement();
    return m_columnCount;
}

// Searches from column 0 on each call. A null name matches nothing and ends in the same exception
// as an unknown one.
int CppSQLite3Query::columnIndex(const char* name) const
{
    checkStatement();
    if (name) {
        for (int column = 0; column < m_columnCount; ++column) {
            const char* columnName = Calls().column_name(m_statement, column);
            if (columnName && std::strcmp(columnName, name) == 0)
                return column;
        }
    }
    throw CppSQLite3Exception(CPPSQLITE_ERROR, kInvalidFieldName);
}

void CppSQLite3Query::checkIndex(int column) const
{
    checkStatement();
    // With 3 columns, 0 to 2 pass while -1 and 3 throw. A statement without result columns, such
    // as a plain insert, refuses every index.
    if (column < 0 || column >= m_columnCount)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kInvalidFieldIndex);
}

std::optional<std::string> CppSQLite3Query::TextAt(int column) const
{
    checkIndex(column);
    // Past the last row SQLite leaves column values undefined; reading them
    // as NULL keeps a lookup that found nothing harmless.
    if (m_atEnd || Calls().column_type(m_statement, column) == SQLITE_NULL)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(Calls().column_text(m_statement, column));
    if (!text)
        throw CppSQLite3Exception(SQLITE_NOMEM, Calls().errstr(SQLITE_NOMEM));
    // The byte count is asked for after the text, because fetching the text may convert the value
    // and change its length. Passing the length also keeps zero bytes inside the text.
    return std::string(text, static_cast<size_t>(Calls().column_bytes(m_statement, column)));
}

// The default stands in for NULL and for the end only. Other values go through SQLite's
// conversion: the text "12abc" gives 12, and "abc" gives 0 rather than the default.
int CppSQLite3Query::IntAt(int column, int defaultValue) const
{
    checkIndex(column);
    if (m_atEnd || Calls().column_type(m_statement, column) == SQLITE_NULL)
        return defaultValue;
    return Calls().column_int(m_statement, column);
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
    // The cursor is already empty when finalizing reports an error, so the exception leaves
    // nothing to release twice.
    sqlite3_stmt* statement = std::exchange(m_statement, nullptr);
    m_atEnd = true;
    m_columnCount = 0;
    m_owns = false;
    const int result = Calls().finalize(statement);
    // The connection may have been closed and freed together with this
    // statement, so the text comes from the code rather than from it.
    const std::string detail = result != SQLITE_OK ? Calls().errstr(result) : "";
    // The detail was copied first, since SQLite's own text lives in the library this may let go
    // of.
    sqlitelibrary::LetGo();
    if (result != SQLITE_OK)
        throw CppSQLite3Exception(result, detail);
}

// ---------------------------------------------------------------------------

CppSQLite3DB::~CppSQLite3DB()
{
    Close();
}

void CppSQLite3DB::Open(const char* path, bool mustExist)
{
    // Closing comes first, so an Open that fails leaves the object closed, not on its former
    // database.
    Close();
    std::string unavailable;
    const SqliteCalls* calls = sqlitelibrary::Hold(unavailable);
    if (!calls)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, unavailable);
    if (!path) {
        const std::string detail = calls->errstr(SQLITE_CANTOPEN);
        sqlitelibrary::LetGo();
        throw CppSQLite3Exception(SQLITE_CANTOPEN, detail);
    }
    const int flags = mustExist ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int result = calls->open_v2(path, &db, flags, nullptr);
    if (result != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. Its message must be
        // copied before the close frees it, and the close is needed to avoid a leak.
        const std::string detail = calls->errmsg(db);
        calls->close(db);
        sqlitelibrary::LetGo();
        throw CppSQLite3Exception(result, detail);
    }
    // The connection holds the library until it is closed.
    m_db = db;
    // The timeout belongs to the connection, so the remembered value is set again on each new one.
    calls->busy_timeout(m_db, m_busyTimeoutMs);
}

void CppSQLite3DB::Close()
{
    if (m_db) {
        // close_v2 keeps the connection alive for cursors that still hold
        // statements, instead of refusing to close and leaking it.
        Calls().close_v2(m_db);
        m_db = nullptr;
        // Gives back the connection's own hold only. With two cursors still open, two of the three
        // holds remain.
        sqlitelibrary::LetGo();
    }
}

void CppSQLite3DB::SetBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    if (m_db)
        Calls().busy_timeout(m_db, m_busyTimeoutMs);
}

CppSQLite3Query CppSQLite3DB::Query(const char* sql, const std::vector<std::string>& values)
{
    if (!m_db)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kDatabaseNotOpen);

    sqlite3_stmt* statement = nullptr;
    // Only the first statement in the text is compiled; the null last argument discards the
    // position where the rest begins.
    const int prepared = Calls().prepare_v2(m_db, sql, -1, &statement, nullptr);
    if (prepared != SQLITE_OK) {
        Calls().finalize(statement);
        throw CppSQLite3Exception(prepared, "");
    }
    // Text holding only blanks or comments prepares to no statement at all.
    if (!statement)
        throw CppSQLite3Exception(CPPSQLITE_ERROR, kNullStatement);

    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& value = values[i];
        // A larger size would not fit the int parameter. Parameters count from 1, so values[0]
        // goes to parameter 1; unfilled parameters stay NULL and a surplus value fails with
        // SQLITE_RANGE. SQLITE_TRANSIENT makes SQLite copy the text, as the values may be gone
        // while the cursor still steps.
        const int bound = value.size() > static_cast<size_t>(INT_MAX)
                              ? SQLITE_TOOBIG
                              : Calls().bind_text(statement, static_cast<int>(i + 1), value.data(),
                                                  static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (bound != SQLITE_OK) {
            const std::string detail = bound == SQLITE_TOOBIG ? Calls().errstr(bound) : Calls().errmsg(m_db);
            Calls().finalize(statement);
            throw CppSQLite3Exception(bound, detail);
        }
    }

    // Stepping here means an insert has taken effect even if the caller ignores the cursor.
    const int stepped = Calls().step(statement);
    // No hold is let go on this path, because the cursor constructor below is what takes one.
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
        finalizeAndThrow(m_db, statement, stepped, /*held=*/false);
    return CppSQLite3Query(m_db, statement, stepped == SQLITE_DONE, true);
}
