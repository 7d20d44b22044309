/*
 * Exercises a small SQLite wrapper against copies of installed database files, from opening a
 * connection through stepping a cursor to giving both back. Every test but the first runs on a
 * fixture that copies one file into a temporary folder, so inserts and deletes leave the installed
 * one alone. A single query call prepares, binds and takes the first step, so failures of all
 * three stages surface there as exceptions, which one helper compares by code and text. The tests
 * on locks and on the loaded engine depend on when each cursor dies, so the scope of a cursor
 * matters there as much as the calls on it.
 */
#include "storage/CppSQLite3.h"
#include "storage/SqliteLibrary.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

const char* const kSelectActions = "select * from  action";
const char* const kCountActions = "select count(id) as tt from action";
const char* const kInsertAction = "insert into action (aname, run) values (?, ?)";
const char* const kFindAction = "select * from action where aname = ?";

// Without the environment variable the current directory is searched, so a run started from
// another folder stops at the existence check in SetUp.
std::string installedFile(const char* name)
{
    const char* folder = std::getenv("VESPER_TEST_DATA");
    return std::string(folder ? folder : ".") + "/" + name;
}

// Expects fn to throw the layer's exception with exactly this code and text.
void expectFailure(const std::function<void()>& fn, int code, const std::string& message)
{
    // The failure recorded inside the try is not an exception, so the catch below does not swallow
    // it. An exception of another type passes through to the test framework.
    try {
        fn();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const CppSQLite3Exception& error) {
        EXPECT_EQ(error.errorCode(), code);
        EXPECT_EQ(error.errorMessage(), message);
    }
}

// The cursor dies on return and takes its read lock with it, so a count does not block the writes
// that follow it in the lock tests. The alias tt in the statement must match the name read here.
int countActions(CppSQLite3DB& db)
{
    CppSQLite3Query count = db.Query(kCountActions);
    return count.IntOf("tt", -1);
}

// A private copy of an installed database file, opened.
class DatabaseCopy : public testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test works on a missing copy.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::exists(QString::fromStdString(installedFile("d.db3"))));
        actionsPath = copyOf("d.db3");
        // With true the file must exist, so a failed copy is reported here and not hidden by a
        // new, empty database.
        db.Open(actionsPath, true);
    }

    std::string copyOf(const char* name)
    {
        const QString target = dir.filePath(QString::fromLatin1(name));
        // QFile::copy refuses to overwrite, so an earlier copy has to go first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(installedFile(name)), target));
        // The copy inherits the permissions of its source, and an installed file may be read-only,
        // which would make each insert fail.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target.toStdString();
    }

    std::string pathIn(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // Members are destroyed in reverse order, so db closes its file before dir deletes the folder
    // around it. Moving db above dir would break that, and Windows does not delete open files.
    QTemporaryDir dir;
    std::string actionsPath;
    CppSQLite3DB db;
};

} // namespace

TEST(InstalledDatabase, ActionsHoldTheEightBuiltInEntriesInOrder)
{
    CppSQLite3DB db;
    db.Open(installedFile("d.db3"), true);
    std::vector<int> ids;
    // A new cursor already stands on its first row, so the end is tested before the first read and
    // Advance comes last.
    for (CppSQLite3Query q = db.Query(kSelectActions); !q.IsAtEnd(); q.Advance()) {
        ids.push_back(q.IntOf("id", -1));
        EXPECT_TRUE(q.TextOf("aname").has_value());
        // A null description counts as empty here and fails the check too.
        EXPECT_FALSE(q.TextOf("description").value_or("").empty());
    }
    // The statement has no order by, so this also pins the order in which the table yields its
    // rows.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    CppSQLite3DB monthly;
    monthly.Open(installedFile("monthly.db3"), true);
    EXPECT_TRUE(monthly.Query("select * from  monthly").IsAtEnd());
}

TEST_F(DatabaseCopy, LayerErrorsCarryCode1000AndTheirOwnText)
{
    CppSQLite3DB neverOpened;
    CppSQLite3DB closed;
    closed.Open(actionsPath);
    closed.Close();
    CppSQLite3Query empty;
    // Released by hand, this cursor must fail like the default-constructed one above, which held
    // no statement at all.
    CppSQLite3Query released = db.Query(kSelectActions);
    released.Release();
    CppSQLite3Query rows = db.Query(kSelectActions);

    const std::string notOpen = "CPPSQLITE_ERROR[1000]: Database not open";
    const std::string noStatement = "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer";
    const std::string badName = "CPPSQLITE_ERROR[1000]: Invalid field name requested";
    const std::string badIndex = "CPPSQLITE_ERROR[1000]: Invalid field index requested";
    // The member message refers to one of the four strings above, and the lambdas capture the
    // cursors by reference, so all of them must outlive the loop that runs the cases.
    const struct {
        const char* what;
        std::function<void()> fn;
        const std::string& message;
    } cases[] = {
        {"query, never opened", [&] { neverOpened.Query(kSelectActions); }, notOpen},
        {"query, closed", [&] { closed.Query(kSelectActions); }, notOpen},
        {"IsAtEnd, empty cursor", [&] { empty.IsAtEnd(); }, noStatement},
        {"IsAtEnd, released", [&] { released.IsAtEnd(); }, noStatement},
        {"Advance, released", [&] { released.Advance(); }, noStatement},
        {"TextOf, released", [&] { released.TextOf("aname"); }, noStatement},
        {"IntOf, released", [&] { released.IntOf("id", 0); }, noStatement},
        {"only a comment", [&] { db.Query("  -- nothing to run\n"); }, noStatement},
        {"upper-case name", [&] { rows.TextOf("ANAME"); }, badName},
        {"absent name", [&] { rows.IntOf(static_cast<const char*>(nullptr), 0); }, badName},
        {"empty name", [&] { rows.TextOf(""); }, badName},
        {"unknown name", [&] { rows.IntOf("tt", 0); }, badName},
        {"index below 0", [&] { rows.TextAt(-1); }, badIndex},
        {"index at count", [&] { rows.IntAt(rows.ColumnCount(), 0); }, badIndex},
    };
    // id, aname, run and description: the last of them is still an index.
    ASSERT_EQ(rows.ColumnCount(), 4);
    EXPECT_TRUE(rows.TextAt(3).has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectFailure(c.fn, CPPSQLITE_ERROR, c.message);
    }
    // Releasing again, or releasing a cursor that never held anything, is fine.
    EXPECT_NO_THROW(released.Release());
    EXPECT_NO_THROW(empty.Release());
}

TEST_F(DatabaseCopy, SqliteErrorsCarrySqliteCodeAndText)
{
    // The first two fail in preparation, the insert and the json call in the first step, and the
    // last in binding: it has one placeholder for two values, so the second has no index to go to.
    const struct {
        const char* sql;
        std::vector<std::string> values;
        int code;
        const char* message;
    } cases[] = {
        // A failed preparation names only the code.
        {"select * from  nosuchtable", {}, 1, "SQLITE_ERROR[1]: "},
        {"selec * from action", {}, 1, "SQLITE_ERROR[1]: "},
        {"insert into action (id, aname) values (?, ?)", {"1", "twice"}, 19,
         "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: action.id"},
        {"select json(?)", {"{"}, 1, "SQLITE_ERROR[1]: malformed JSON"},
        {kFindAction, {"one", "too many"}, 25, "SQLITE_RANGE[25]: column index out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        expectFailure([&] { db.Query(c.sql, c.values); }, c.code, c.message);
    }
    // The rejected insert must leave no row behind, so the eight installed ones remain.
    EXPECT_EQ(countActions(db), 8);
}

TEST_F(DatabaseCopy, FailingStepOnALaterRowEmptiesTheCursor)
{
    // SQLite computes json(x) as each row is produced, so the malformed '{' of the second row does
    // no harm until Advance reaches it.
    CppSQLite3Query q = db.Query("select json(x) as j from (select '1' as x union all select '{')");
    ASSERT_FALSE(q.IsAtEnd());
    EXPECT_EQ(q.TextOf("j"), "1");
    expectFailure([&] { q.Advance(); }, 1, "SQLITE_ERROR[1]: malformed JSON");
    // After the failed step the cursor answers as a released one does, so a loop cannot go on
    // reading from it.
    expectFailure([&] { q.IsAtEnd(); }, CPPSQLITE_ERROR, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(DatabaseCopy, ChangesReturnCursorsAlreadyAtEndThatRunOnlyOnce)
{
    CppSQLite3Query insert = db.Query(kInsertAction, {"editor", "/usr/bin/editor"});
    EXPECT_TRUE(insert.IsAtEnd());
    insert.Advance();  // must not run the insert a second time
    EXPECT_TRUE(insert.IsAtEnd());
    EXPECT_NO_THROW(insert.Release());
    // Eight installed rows and one new. sqlite3_step starts a finished statement over, so an
    // Advance that stepped again at the end would make this ten.
    EXPECT_EQ(countActions(db), 9);

    CppSQLite3Query added = db.Query(kFindAction, {"editor"});
    ASSERT_FALSE(added.IsAtEnd());
    // Ids up to 8 are the installed program's own; added rows come after.
    EXPECT_EQ(added.IntOf("id", -1), 9);
    EXPECT_EQ(added.TextOf("run"), "/usr/bin/editor");
    // The insert gave no description, so the column is null: text comes back as no value, and a
    // number as the fallback the caller passed, here 42.
    EXPECT_EQ(added.TextOf("description"), std::nullopt);
    EXPECT_EQ(added.IntOf("description", 42), 42);
    added.Advance();
    EXPECT_TRUE(added.IsAtEnd());
    // Past the last row nothing is read from the statement.
    EXPECT_EQ(added.TextOf("aname"), std::nullopt);

    EXPECT_TRUE(db.Query("delete from action").IsAtEnd());
    // A count over an empty table still yields one row holding 0, so the fallback of -1 would
    // point to a different problem.
    EXPECT_EQ(countActions(db), 0);

    CppSQLite3DB monthly;
    monthly.Open(copyOf("monthly.db3"), true);
    EXPECT_TRUE(monthly.Query("insert into monthly (date) values (?)", {"03-15-2024"}).IsAtEnd());
    EXPECT_EQ(monthly.Query("select * from  monthly").TextOf("date"), "03-15-2024");
    EXPECT_TRUE(monthly.Query("delete from monthly where date = ?", {"03-15-2024"}).IsAtEnd());
    EXPECT_TRUE(monthly.Query("select * from  monthly").IsAtEnd());
}

TEST_F(DatabaseCopy, QuotesInBoundNamesRoundTripAndNeverReachTheStatement)
{
    // Pasted into the SQL text, the second name would close the string and drop the table. The
    // last one mixes multi-byte characters with a quote.
    const std::string names[] = {
        "O'Brien's tool",
        "x'); drop table action; --",
        "say \"hi\"",
        "程序'甲",
    };
    int expectedCount = countActions(db);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string run = "/opt/" + name + "/bin";
        db.Query(kInsertAction, {name, run});
        ++expectedCount;
        CppSQLite3Query found = db.Query(kFindAction, {name});
        ASSERT_FALSE(found.IsAtEnd());
        EXPECT_EQ(found.TextOf("aname"), name);
        EXPECT_EQ(found.TextOf("run"), run);
    }
    // This would throw if the table had been dropped, and would be off if a name had matched
    // without its row being added.
    EXPECT_EQ(countActions(db), expectedCount);
}

TEST_F(DatabaseCopy, AssigningACursorMovesItsStatement)
{
    CppSQLite3Query first = db.Query(kSelectActions);
    CppSQLite3Query second;
    // Plain assignment empties its right-hand side, as a move would, so a statement has one owner
    // at a time and is not finalized twice.
    second = first;
    ASSERT_FALSE(second.IsAtEnd());
    EXPECT_EQ(second.IntOf("id", -1), 1);
    expectFailure([&] { first.IsAtEnd(); }, CPPSQLITE_ERROR, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

    // Self-assignment must not release the statement it is about to keep. The step from id 1 to id
    // 2 shows that the position survived as well.
    second = second;
    second.Advance();
    EXPECT_EQ(second.IntOf("id", -1), 2);

    CppSQLite3Query third(std::move(second));
    third.Advance();
    EXPECT_EQ(third.IntOf("id", -1), 3);
    expectFailure([&] { second.Advance(); }, CPPSQLITE_ERROR, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

// A cursor standing on a row keeps the file's read lock; every way of letting
// go of its statement must drop it, or no one else could write.
TEST_F(DatabaseCopy, ReleaseReassignmentAndDestructionLetGoOfTheFile)
{
    CppSQLite3DB writer;
    // With no waiting time a blocked write fails at once. The default of 60000 would stall the
    // test at each expected refusal.
    writer.SetBusyTimeout(0);
    writer.Open(actionsPath, true);
    // Returns whether the insert went through. A refusal has to be code 5, SQLITE_BUSY, so that
    // another error does not pass for a lock.
    auto tryWrite = [&] {
        try {
            writer.Query(kInsertAction, {"w", ""});
            return true;
        } catch (const CppSQLite3Exception& error) {
            EXPECT_EQ(error.errorCode(), 5) << error.what();
            return false;
        }
    };

    // Each entry receives a cursor standing on a row. In the second, the new query runs while the
    // old statement still holds its lock, and the assignment must then let go of the old one. The
    // writes add rows named w, so the search for none keeps finding nothing.
    const std::vector<std::pair<const char*, std::function<void(CppSQLite3Query&)>>> ways = {
        {"release", [](CppSQLite3Query& q) { q.Release(); }},
        {"assign a finished result", [&](CppSQLite3Query& q) { q = db.Query(kFindAction, {"none"}); }},
        {"assign an empty cursor", [](CppSQLite3Query& q) { q = CppSQLite3Query(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        CppSQLite3Query reading = db.Query(kSelectActions);
        ASSERT_FALSE(reading.IsAtEnd());
        EXPECT_FALSE(tryWrite());
        way.second(reading);
        EXPECT_TRUE(tryWrite());
    }
    {
        // No call releases this cursor; the end of the block destroys it, which is the remaining
        // way to drop the lock.
        CppSQLite3Query reading = db.Query(kSelectActions);
        EXPECT_FALSE(tryWrite());
    }
    EXPECT_TRUE(tryWrite());
}

TEST_F(DatabaseCopy, LockedFileGivesBusyAfterTheTimeout)
{
    EXPECT_EQ(CppSQLite3DB().BusyTimeout(), 60000);

    CppSQLite3DB other;
    other.SetBusyTimeout(0);  // set before opening: Open must apply it
    other.Open(actionsPath, true);
    EXPECT_EQ(countActions(other), 8);  // schema now known, so the lock bites at the step

    // An immediate transaction takes the write lock at its start. Others may still read, but a
    // second writer is refused.
    db.Query("begin immediate");
    db.Query(kInsertAction, {"pending", ""});
    expectFailure([&] { other.Query(kInsertAction, {"blocked", ""}); }, 5, "SQLITE_BUSY[5]: database is locked");

    db.Query("commit");
    // An exclusive transaction shuts out readers too, so here even a select is refused.
    db.Query("begin exclusive");
    expectFailure([&] { other.Query(kSelectActions); }, 5, "SQLITE_BUSY[5]: database is locked");
    db.Query("commit");

    // Eight rows plus the committed pending one; the blocked insert left nothing.
    EXPECT_EQ(countActions(other), 9);
}

TEST_F(DatabaseCopy, CursorOutlivingItsConnectionStaysUsable)
{
    CppSQLite3Query q = db.Query(kSelectActions);
    db.Close();
    // Row 1 was fetched before the close, while row 2 has to be stepped to after it, so both
    // reading and moving on are covered.
    EXPECT_EQ(q.IntOf("id", -1), 1);
    q.Advance();
    EXPECT_EQ(q.IntOf("id", -1), 2);
    EXPECT_NO_THROW(q.Release());
}

#ifndef _WIN32
// Linux lists the files mapped into the process here, one mapping to a line, which checks the
// unloading independently of the count from Holds. If the list cannot be opened, the loop does not
// run and the answer is false.
bool sqliteMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("libsqlite3") != std::string::npos)
            return true;
    }
    return false;
}
#endif

// The engine stays loaded while a connection or a cursor of it lives, a
// cursor that outlived its connection included, and goes with the last of
// them; failures give back what they took.
TEST_F(DatabaseCopy, TheEngineIsHeldWhileAConnectionOrACursorLivesAndOnlyThen)
{
    // The fixture's connection is the first hold and the cursor adds the second, so closing the
    // connection brings the count from 2 to 1, not to 0.
    EXPECT_EQ(sqlitelibrary::Holds(), 1);
    CppSQLite3Query q = db.Query(kSelectActions);
    EXPECT_EQ(sqlitelibrary::Holds(), 2);
    db.Close();
    EXPECT_EQ(sqlitelibrary::Holds(), 1);
    q.Advance();
    EXPECT_EQ(q.IntOf("id", -1), 2);
    q.Release();
    EXPECT_EQ(sqlitelibrary::Holds(), 0);
#ifndef _WIN32
    EXPECT_FALSE(sqliteMapped());
#endif

    CppSQLite3DB missing;
    EXPECT_THROW(missing.Open(pathIn("missing.db3"), true), CppSQLite3Exception);
    EXPECT_EQ(sqlitelibrary::Holds(), 0);

    db.Open(actionsPath, true);
    EXPECT_THROW(db.Query("select * from no_such_table"), CppSQLite3Exception);
    EXPECT_THROW(db.Query("insert into action (id, aname) values (1, 'taken')"), CppSQLite3Exception);
    // One query failed in preparation and one in its step. Had either kept its hold, this would be
    // 2 or 3.
    EXPECT_EQ(sqlitelibrary::Holds(), 1);
    // Loaded afresh, it works as before.
    db.Close();
    db.Open(actionsPath, true);
    EXPECT_EQ(countActions(db), 8);
#ifndef _WIN32
    EXPECT_TRUE(sqliteMapped());
#endif
}

TEST_F(DatabaseCopy, MissingFileIsCreatedUnlessItMustExist)
{
    const std::string created = pathIn("created.db3");
    CppSQLite3DB fresh;
    fresh.Open(created);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(created)));
    // The file was created without tables, so the select fails on the missing table and not on the
    // connection.
    expectFailure([&] { fresh.Query(kSelectActions); }, 1, "SQLITE_ERROR[1]: ");

    const std::string absent = pathIn("absent.db3");
    CppSQLite3DB strict;
    expectFailure([&] { strict.Open(absent, true); }, 14, "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(strict.IsOpen());
    // A strict open that fails must not leave an empty file behind, or the next strict open would
    // succeed on it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(absent)));
    expectFailure([&] { strict.Query(kSelectActions); }, CPPSQLITE_ERROR, "CPPSQLITE_ERROR[1000]: Database not open");

    CppSQLite3DB nowhere;
    // Creating a missing file does not extend to creating the folders above it.
    expectFailure([&] { nowhere.Open(pathIn("no/such/folder/d.db3")); }, 14,
                  "SQLITE_CANTOPEN[14]: unable to open database file");
    expectFailure([&] { nowhere.Open(static_cast<const char*>(nullptr)); }, 14,
                  "SQLITE_CANTOPEN[14]: unable to open database file");
}

TEST_F(DatabaseCopy, DamagedOrForeignFilesFailCleanlyAtTheFirstStatement)
{
    QFile installed(QString::fromStdString(actionsPath));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    const QByteArray good = installed.readAll();
    // The damage below starts at byte 4096 and the cut falls at 5000, so a shorter file would not
    // give the cases meant.
    ASSERT_GE(good.size(), 8192);

    QByteArray pagesWiped = good;
    // The first 4096 bytes stay, header included, so SQLite accepts the file as a database and
    // reports 11, SQLITE_CORRUPT, on reaching the wiped part.
    pagesWiped.replace(4096, good.size() - 4096, QByteArray(good.size() - 4096, '\xff'));
    QByteArray headerWiped = good;
    // An SQLite file identifies itself in its first 100 bytes; without them the answer is 26,
    // SQLITE_NOTADB, though the rest is intact.
    headerWiped.replace(0, 100, QByteArray(100, 'x'));
    const struct {
        const char* what;
        QByteArray content;
        int code;
    } files[] = {
        {"text file", QByteArray("this is a note, not a database\n").repeated(40), 26},
        {"short text file", QByteArray("hi"), 26},
        {"header overwritten", headerWiped, 26},
        {"table pages overwritten", pagesWiped, 11},
        {"cut short", good.left(5000), 11},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        const QString path = dir.filePath(QStringLiteral("damaged.db3"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(file.content);
        // Closing writes out what is still buffered, so SQLite sees the whole content when it
        // opens the path.
        out.close();

        // Opening reads nothing yet; the first statement meets the damage.
        CppSQLite3DB damaged;
        ASSERT_NO_THROW(damaged.Open(path.toStdString(), true));
        try {
            // The whole walk is inside the try, because damage may show in the query itself or on
            // advancing to a later row.
            for (CppSQLite3Query q = damaged.Query(kSelectActions); !q.IsAtEnd(); q.Advance())
                q.TextOf("aname");
            ADD_FAILURE() << "read a damaged file without an error";
        } catch (const CppSQLite3Exception& error) {
            EXPECT_EQ(error.errorCode(), file.code) << error.what();
        }
    }
}
