#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

// One row of table action in d.db3. The id is the row's own key: two rows
// may share a name, never an id, so the list, the settings and the firing
// all name an action by it.
struct ActionRow {
    long long id = -1;
    QString name;
    std::string run;
    QString description;
};

// The action list as stored in d.db3. Every read opens the file afresh and
// waits for a file another program holds only a fraction of a second.
class ActionList {
public:
    explicit ActionList(std::string databasePath);

    const std::string& Path() const { return path_; }

    // Every row, in the order the window lists them; false with `error`
    // saying why (what was read before the failure stays in `rows`).
    bool ReadAll(std::vector<ActionRow>& rows, QString& error) const;

    // Gives a file made by an earlier version the rows of the built-in
    // actions that came since (lock, remind), at ids nothing else may use.
    // A file that cannot be written keeps working without them.
    bool AddMissingBuiltIns(QString& error) const;

    enum class Lookup { Found, Missing, Failed };
    // The row with this id; Failed with `error` saying why.
    Lookup Find(long long id, ActionRow& row, QString& error) const;

    // The name of the row with this id, for telling what is chosen: as the
    // last read of the file found it, the file being read only when no
    // read has met the row yet. Empty when there is no such row.
    QString NameOf(long long id) const;

private:
    std::string path_;
    // Names by id, from every read that met the row.
    mutable std::map<long long, QString> names_;
};
