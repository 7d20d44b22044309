#include "storage/DataFolder.h"

#include <utility>

namespace DataFolder {

const char* const Files[3] = {"config.ini", "d.db3", "monthly.db3"};
const char* const FolderName = "vesper";

namespace {

std::string Join(const std::string& folder, const std::string& name, char separator)
{
    if (!folder.empty() && folder.back() == separator)
        return folder + name;
    return folder + separator + name;
}

std::string ParentOf(const std::string& folder, char separator)
{
    const std::string::size_type cut = folder.rfind(separator);
    if (cut == std::string::npos)
        return {};
    return folder.substr(0, cut);
}

bool HasAnyFile(const std::string& folder, platform::UserFolders& system, char separator)
{
    for (const char* name : Files) {
        if (system.FileExists(Join(folder, name, separator)))
            return true;
    }
    return false;
}

// Whether the folder is a place of the user's own: there already or to be
// made inside a folder of theirs, and with no level on its way that is
// another user's. Writability alone says nothing for root, who can write
// anywhere: root's files in someone's home would be theirs to lose, and
// a ~/.config of root's would keep them out of their own.
bool IsOwnPlace(const std::string& folder, platform::UserFolders& system, char separator, std::string& foreign)
{
    bool nearest = true;
    for (std::string at = folder; !at.empty(); at = ParentOf(at, separator)) {
        const platform::UserFolders::FolderState state = system.Examine(at);
        if (!state.exists)
            continue;
        if (nearest && (!state.ownedByUser || (at != folder && !state.writable))) {
            foreign = at;
            return false;
        }
        nearest = false;
        if (state.ownedByAnotherUser) {
            foreign = at;
            return false;
        }
    }
    return !nearest;
}

}  // namespace

Choice Choose(Build build, const std::string& programFolder, platform::UserFolders& system, char separator)
{
    Choice choice;
    const std::string configHome = system.ConfigHome();
    const std::string userFolder = configHome.empty() ? std::string() : Join(configHome, FolderName, separator);
    const bool ownPlace = !userFolder.empty() && IsOwnPlace(userFolder, system, separator, choice.foreign);

    if (build == Build::Packaged) {
        // Root too: a file written beside /usr/bin/vesper would outlive
        // the package and belong to nobody.
        choice.reason = ownPlace ? Reason::Packaged : Reason::NoOwnFolder;
        choice.folder = ownPlace ? userFolder : std::string();
        // <prefix>/bin/vesper ships its files in <prefix>/share/vesper.
        choice.defaults = Join(Join(ParentOf(programFolder, separator), "share", separator), FolderName, separator);
        return choice;
    }

    const platform::UserFolders::FolderState beside = system.Examine(programFolder);
    if (beside.exists && beside.writable && beside.ownedByUser) {
        // A portable copy works as it always has. Files left in the user's
        // folder by an earlier run elsewhere stay there, unused: the copy
        // the user chose to run keeps its own.
        choice.folder = programFolder;
        choice.reason = Reason::BesideProgram;
        choice.foreign.clear();
        if (!userFolder.empty() && HasAnyFile(userFolder, system, separator))
            choice.setAside = userFolder;
        return choice;
    }
    if (!ownPlace) {
        // Nowhere of the user's own (no home, or HOME left at another
        // user's by su or sudo): the files beside a copy of the user's are
        // read, and what cannot be written is told as always. Beside
        // someone else's copy there is nothing this user may use.
        if (beside.exists && beside.ownedByUser) {
            choice.folder = programFolder;
            choice.reason = Reason::NoHomeFolder;
        } else {
            choice.reason = Reason::NoOwnFolder;
        }
        return choice;
    }
    choice.folder = userFolder;
    choice.reason = beside.exists && beside.writable ? Reason::ProgramFolderOfAnotherUser : Reason::ProgramFolderReadOnly;
    // The files beside the program are where this user's start from, and
    // are never written.
    choice.defaults = programFolder;
    return choice;
}

std::vector<std::string> Prepare(const Choice& choice, platform::UserFolders& system, char separator)
{
    std::vector<std::string> problems;
    if (choice.folder.empty() || choice.defaults.empty())
        return problems;
    std::string error;
    if (!system.MakeFolder(choice.folder, error)) {
        problems.push_back("无法创建数据文件夹 / cannot make the data folder " + choice.folder + ": " + error);
        return problems;
    }
    for (const char* name : Files) {
        const std::string target = Join(choice.folder, name, separator);
        const std::string shipped = Join(choice.defaults, name, separator);
        // A file the user already has is theirs, damaged or not.
        if (system.FileExists(target) || !system.FileExists(shipped))
            continue;
        if (!system.CopyIfMissing(shipped, target, error))
            problems.push_back("无法创建 / cannot make " + target + ": " + error);
    }
    return problems;
}

std::string GuideFolder(Build build, const std::string& programFolder, char separator)
{
    if (build == Build::Portable)
        return programFolder;
    return Join(Join(Join(ParentOf(programFolder, separator), "share", separator), "doc", separator), FolderName, separator);
}

namespace {

// Why the user's own folder could not be had, in Chinese and in English.
std::pair<std::string, std::string> Unavailable(const Choice& choice)
{
    if (choice.foreign.empty())
        return {"找不到主文件夹", "no home folder is known"};
    return {choice.foreign + " 不属于你（su 或 sudo 保留了 HOME？）", choice.foreign + " is not yours (HOME kept by su or sudo?)"};
}

}  // namespace

std::string Describe(const Choice& choice)
{
    if (choice.folder.empty()) {
        const auto [chinese, english] = Unavailable(choice);
        return "数据文件夹 / data folder: 无，" + chinese + " / none, " + english + "\n";
    }
    std::string why;
    switch (choice.reason) {
    case Reason::BesideProgram:
        why = "程序所在的文件夹 / the program's own folder";
        break;
    case Reason::Packaged:
        why = "软件包安装的程序，每个用户各有一份 / installed by the package, one for each user";
        break;
    case Reason::ProgramFolderReadOnly:
        why = "程序所在的文件夹不可写入 / the program's folder cannot be written";
        break;
    case Reason::ProgramFolderOfAnotherUser:
        why = "程序所在的文件夹属于其他用户 / the program's folder belongs to another user";
        break;
    case Reason::NoHomeFolder:
    case Reason::NoOwnFolder:
        why = "程序所在的文件夹不可写入，也没有可用的主文件夹 / the program's folder cannot be written and there is no home folder to use";
        break;
    }
    std::string text = "数据文件夹 / data folder: " + choice.folder + " (" + why + ")\n";
    if (!choice.setAside.empty())
        text += "未使用 / not used: " + choice.setAside + " (程序所在的文件夹优先 / the program's folder comes first)\n";
    return text;
}

std::string Notice(const Choice& choice)
{
    const auto [chinese, english] = Unavailable(choice);
    if (choice.folder.empty())
        return "无法启动，没有属于你的数据文件夹：" + chinese + " / cannot start, no data folder of your own: " + english;
    if (choice.reason == Reason::NoHomeFolder)
        return "使用程序所在的文件夹：" + chinese + " / using the program's folder: " + english;
    return {};
}

}  // namespace DataFolder
