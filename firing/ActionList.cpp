#include "firing/ActionList.h"

#include "storage/CppSQLite3.h"
#include "storage/DatabaseProblem.h"

namespace {

// A column without a value becomes empty text; an id without one becomes 0, not the -1 of a fresh
// ActionRow.
ActionRow RowOf(CppSQLite3Query& query)
{
    ActionRow row;
    row.id = QString::fromStdString(query.TextOf("id").value_or(std::string())).toLongLong();
    row.name = QString::fromStdString(query.TextOf("aname").value_or(std::string()));
    row.run = query.TextOf("run").value_or(std::string());
    row.description = QString::fromStdString(query.TextOf("description").value_or(std::string()));
    return row;
}

}  // namespace

ActionList::ActionList(std::string databasePath) : path_(std::move(databasePath)) {}

bool ActionList::ReadAll(std::vector<ActionRow>& rows, QString& error) const
{
    rows.clear();
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(path_, /*mustExist=*/true);
        CppSQLite3Query query = database.Query("select * from  action");
        for (; !query.IsAtEnd(); query.Advance())
            rows.push_back(RowOf(query));
        names_.clear();
        for (const ActionRow& row : rows)
            names_.emplace(row.id, row.name);
        return true;
    } catch (const CppSQLite3Exception& e) {
        error = QString::fromStdString(DescribeDatabaseProblem(path_, e));
        return false;
    }
}

bool ActionList::AddMissingBuiltIns(QString& error) const
{
    // The texts are those of resources/d.sql, which new files are made from.
    const struct {
        const char* id;
        const char* name;
        const char* description;
    } rows[] = {
        {"7", "锁定屏幕", "锁定屏幕，程序继续运行"},
        {"8", "提醒", "显示一段提醒文字，不做其他操作"},
    };
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(path_, /*mustExist=*/true);
        // Once only: rows the user took out of the file by hand stay out.
        CppSQLite3Query version = database.Query("pragma user_version");
        if (!version.IsAtEnd() && version.IntOf("user_version", 0) >= 1)
            return true;
        version.Release();
        database.Query("begin immediate");
        try {
            for (const auto& row : rows) {
                if (!database.Query("select id from action where id = ?", {row.id}).IsAtEnd())
                    continue;
                database.Query("insert into action (id, aname, run, description) values (?, ?, '', ?)",
                               {row.id, row.name, row.description});
            }
            database.Query("pragma user_version = 1");
            database.Query("commit");
        } catch (const CppSQLite3Exception&) {
            database.Query("rollback");
            throw;
        }
        return true;
    } catch (const CppSQLite3Exception& e) {
        error = QString::fromStdString(DescribeDatabaseProblem(path_, e));
        return false;
    }
}

ActionList::Lookup ActionList::Find(long long id, ActionRow& row, QString& error) const
{
    try {
        CppSQLite3DB database;
        database.SetBusyTimeout(InteractiveBusyTimeoutMs);
        database.Open(path_, /*mustExist=*/true);
        CppSQLite3Query query = database.Query("select * from action where id = ?", {std::to_string(id)});
        if (query.IsAtEnd()) {
            names_.erase(id);
            return Lookup::Missing;
        }
        row = RowOf(query);
        names_[id] = row.name;
        return Lookup::Found;
    } catch (const CppSQLite3Exception& e) {
        error = QString::fromStdString(DescribeDatabaseProblem(path_, e));
        return Lookup::Failed;
    }
}

QString ActionList::NameOf(long long id) const
{
    if (id < 0)
        return {};
    if (const auto known = names_.find(id); known != names_.end())
        return known->second;
    ActionRow row;
    QString error;
    if (Find(id, row, error) == Lookup::Found)
        return row.name;
    return {};
}
