#pragma once

// A thin layer over the SQLite C library: a connection, a cursor over the
// result of one statement, and the one exception every failure arrives as.
// It adds error reporting by exception, column access by name and
// ownership of statements; nothing else.

#include <exception>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Code of the errors the layer finds itself, as opposed to SQLite's codes.
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception : public std::exception {
public:
    // The message is made once, here, as "NAME[code]: detail"; a missing
    // detail leaves the part after the colon and blank empty.
    CppSQLite3Exception(int code, const char* detail);
    CppSQLite3Exception(int code, const std::string& detail);
    virtual ~CppSQLite3Exception() = default;

    int errorCode() const noexcept { return m_code; }
    const std::string& errorMessage() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

    // "SQLITE_BUSY" for 5 and so on; "UNKNOWN_ERROR" for anything the
    // layer has no name for.
    static const char* errorCodeAsString(int code) noexcept;

private:
    int m_code;
    std::string m_message;
};

// A cursor standing on the current row of one statement, or at end.
//
// A statement has exactly one owner. Assigning a cursor, from an lvalue as
// much as from a temporary, moves the statement into the target and leaves
// the source empty; the target's own statement is released first. Copy
// construction is refused because a constructed copy would have to share.
class CppSQLite3Query {
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
    virtual ~CppSQLite3Query();

    bool IsAtEnd() const;
    // Steps to the next row. A cursor already at end stays there: stepping
    // a finished statement again would run it from the start, and for an
    // insert that means a second row.
    void Advance();

    // The text of the named column in the current row, or std::nullopt
    // when the value is SQL NULL. Names match byte for byte, case included;
    // the first column of that name wins. At end every column reads as NULL.
    std::optional<std::string> TextOf(const char* name) const;
    std::optional<std::string> TextOf(const std::string& name) const { return TextOf(name.c_str()); }
    // The integer value of the named column, or defaultValue for NULL.
    int IntOf(const char* name, int defaultValue) const;
    int IntOf(const std::string& name, int defaultValue) const { return IntOf(name.c_str(), defaultValue); }

    // The same by column position, 0 first.
    std::optional<std::string> TextAt(int column) const;
    int IntAt(int column, int defaultValue) const;
    int ColumnCount() const;

    // Finalizes the statement if this cursor holds and owns one. Safe to
    // call on an empty cursor.
    void Release();

private:
    friend class CppSQLite3DB;
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool atEnd, bool owns) noexcept;

    void takeFrom(CppSQLite3Query& other) noexcept;
    void checkStatement() const;
    int columnIndex(const char* name) const;
    void checkIndex(int column) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    bool m_atEnd = true;
    int m_columnCount = 0;
    bool m_owns = false;
};

// A connection to one database file.
class CppSQLite3DB {
public:
    static constexpr int DefaultBusyTimeoutMs = 60000;

    CppSQLite3DB() = default;
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens the file. By default a missing file is created empty, so a
    // missing installation shows up as the first statement failing on its
    // table. With mustExist a missing file is refused at once instead
    // (SQLITE_CANTOPEN) and nothing is left behind on disk. A connection
    // already open is closed first.
    void Open(const char* path, bool mustExist = false);
    void Open(const std::string& path, bool mustExist = false) { Open(path.c_str(), mustExist); }
    // Cursors still holding statements of this connection stay usable
    // until they are released; the connection goes away with the last one.
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    // How long a statement waits for a lock held by another connection.
    // Applies at once to an open connection and to every later Open.
    void SetBusyTimeout(int ms);
    int BusyTimeout() const { return m_busyTimeoutMs; }

    // Runs one statement with the given texts bound to its parameters in
    // order, and returns a cursor on its first row, or at end. Values are
    // never pasted into the statement text.
    CppSQLite3Query Query(const char* sql, const std::vector<std::string>& values = {});
    CppSQLite3Query Query(const std::string& sql, const std::vector<std::string>& values = {})
    {
        return Query(sql.c_str(), values);
    }

private:
    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = DefaultBusyTimeoutMs;
};
