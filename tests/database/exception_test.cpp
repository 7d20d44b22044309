/*
 * Checks the number and text a CppSQLite3Exception carries. One table pairs codes with names, and
 * the first test runs it through both the constructor and the static errorCodeAsString, so the two
 * must agree on the name. The other tests cover a missing detail and a throw that is caught
 * through std::exception.
 */
#include "storage/CppSQLite3.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NamedCode {
    int code;
    const char* name;
};

// The named codes leave gaps, so the unnamed entries sit close to their edges: 26 and 99 lie
// between 25 and 100, 102 follows 101 and 999 comes before 1000. The negative codes must not be
// taken for their positive twins.
const NamedCode kCodes[] = {
    {0, "SQLITE_OK"},          {1, "SQLITE_ERROR"},       {2, "SQLITE_INTERNAL"},
    {3, "SQLITE_PERM"},        {4, "SQLITE_ABORT"},       {5, "SQLITE_BUSY"},
    {6, "SQLITE_LOCKED"},      {7, "SQLITE_NOMEM"},       {8, "SQLITE_READONLY"},
    {9, "SQLITE_INTERRUPT"},   {10, "SQLITE_IOERR"},      {11, "SQLITE_CORRUPT"},
    {12, "SQLITE_NOTFOUND"},   {13, "SQLITE_FULL"},       {14, "SQLITE_CANTOPEN"},
    {15, "SQLITE_PROTOCOL"},   {16, "SQLITE_EMPTY"},      {17, "SQLITE_SCHEMA"},
    {18, "SQLITE_TOOBIG"},     {19, "SQLITE_CONSTRAINT"}, {20, "SQLITE_MISMATCH"},
    {21, "SQLITE_MISUSE"},     {22, "SQLITE_NOLFS"},      {23, "SQLITE_AUTH"},
    {24, "SQLITE_FORMAT"},     {25, "SQLITE_RANGE"},      {100, "SQLITE_ROW"},
    {101, "SQLITE_DONE"},      {1000, "CPPSQLITE_ERROR"},
    // Codes without a name of their own.
    {26, "UNKNOWN_ERROR"},     {42, "UNKNOWN_ERROR"},     {99, "UNKNOWN_ERROR"},
    {102, "UNKNOWN_ERROR"},    {999, "UNKNOWN_ERROR"},    {-1, "UNKNOWN_ERROR"},
    {-1000, "UNKNOWN_ERROR"},
};

} // namespace

TEST(CppSQLite3Exception, MessageIsNameCodeAndDetailForEveryCode)
{
    for (const NamedCode& entry : kCodes) {
        SCOPED_TRACE(entry.code);
        const CppSQLite3Exception error(entry.code, "some detail");
        const std::string expected = std::string(entry.name) + "[" + std::to_string(entry.code) + "]: some detail";
        EXPECT_EQ(error.errorCode(), entry.code);
        EXPECT_EQ(error.errorMessage(), expected);
        EXPECT_STREQ(error.what(), expected.c_str());
        EXPECT_STREQ(CppSQLite3Exception::errorCodeAsString(entry.code), entry.name);
    }
}

TEST(CppSQLite3Exception, MissingDetailLeavesTheTextAfterTheColonEmpty)
{
    // Null and an empty string give the same form: the name, the bracketed code, the colon and the
    // space stay.
    EXPECT_EQ(CppSQLite3Exception(1, static_cast<const char*>(nullptr)).errorMessage(), "SQLITE_ERROR[1]: ");
    EXPECT_EQ(CppSQLite3Exception(1000, "").errorMessage(), "CPPSQLITE_ERROR[1000]: ");
}

TEST(CppSQLite3Exception, CanBeCaughtAsAStandardExceptionAndCopiedOnward)
{
    try {
        throw CppSQLite3Exception(1000, "Database not open");
    } catch (const std::exception& caught) {
        // Copies by value, so the checks read the copy's own text. The reference cast throws
        // std::bad_cast if the caught object is of another type.
        const auto copy = dynamic_cast<const CppSQLite3Exception&>(caught);
        EXPECT_STREQ(copy.what(), "CPPSQLITE_ERROR[1000]: Database not open");
        EXPECT_EQ(copy.errorCode(), 1000);
    }
}
