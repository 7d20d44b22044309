/*
 * Checks how the data folder is chosen, filled and described, against an in-memory system instead
 * of the disk. Choose reads folder states and file names and returns a Choice; Prepare takes that
 * Choice with the same system and makes what is missing; Describe and Notice turn a Choice into
 * text. The fake system has no notion of a current user: ownership exists in the folder states
 * alone, so a test sets them before it calls Choose. No system is shared between tests, so a
 * second start is played by calling Prepare again within one test.
 */
#include "storage/DataFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using DataFolder::Build;
using DataFolder::Reason;
using State = platform::UserFolders::FolderState;

// The flags stand in the order exists, writable, ownedByUser, ownedByAnotherUser. They are set by
// position, so reordering the fields of FolderState would change what these constants mean and
// still compile.
const State kOwnWritable{true, true, true};
const State kReadOnly{true, false, false};
// Writable without being the user's own; the fourth flag stays at its default. The missing third
// flag alone must be enough to turn such a folder down, both as a program folder and as a settings
// folder.
const State kOthersWritable{true, true, false};
const State kOwnReadOnly{true, false, true};
// Root can write anywhere; whose a folder is decides.
const State kAnothersToRoot{true, true, false, true};
// Stands for another user's home seen by an ordinary user: it exists, but nothing can be created
// below it.
const State kAnothers{true, false, false, true};

// The machine as the choice sees it: folders with their state, files by
// path, and what was made or copied.
class FakeFolders : public platform::UserFolders {
public:
    std::string configHome = "/home/ann/.config";
    // Ann's .config exists from the start but .config/vesper does not, so by default a settings
    // folder is still to be made.
    std::map<std::string, State> folders{{"/home/ann/.config", kOwnWritable}};
    std::map<std::string, std::string> files;  // path -> content
    std::set<std::string> unmakable;
    // Holds target paths, not sources: one file of a set can fail while the others are copied from
    // the same folder.
    std::set<std::string> uncopyable;
    std::vector<std::string> made;

    std::string ConfigHome() override { return configHome; }
    State Examine(const std::string& folder) override
    {
        const auto found = folders.find(folder);
        // An unlisted folder gives the default State{}, the same value the "folder gone" row
        // passes for its program folder.
        return found == folders.end() ? State{} : found->second;
    }
    // Uses count because operator[] would add the path it was asked about, and later checks would
    // then find a file nobody made.
    bool FileExists(const std::string& path) override { return files.count(path) > 0; }
    bool MakeFolder(const std::string& folder, std::string& error) override
    {
        // A refusal comes before anything is recorded, so made lists successful calls only.
        if (unmakable.count(folder)) {
            error = "Permission denied";
            return false;
        }
        // Records just the folder asked for and no parents, so a test can compare made with the
        // exact calls it expects.
        made.push_back(folder);
        // From here on Examine reports the folder as the user's own and writable, as after a real
        // creation.
        folders[folder] = kOwnWritable;
        return true;
    }
    bool CopyIfMissing(const std::string& from, const std::string& to, std::string& error) override
    {
        if (uncopyable.count(to)) {
            error = "No space left on device";
            return false;
        }
        // An existing target is left alone and still counts as success. A missing source makes
        // files.at throw std::out_of_range, which fails the test, so Prepare has to ask whether a
        // shipped file exists before copying it.
        if (!files.count(to))
            files[to] = files.at(from);
        return true;
    }

    // Adds files but no entry in folders. A test that needs the folder itself to have a state must
    // set that separately.
    void PutFiles(const std::string& folder, const std::string& content)
    {
        // Walks the same list the tested code uses, so a name added there is covered here too. The
        // tests also spell out config.ini, d.db3 and monthly.db3, which must stay in that list.
        for (const char* name : DataFolder::Files)
            files[folder + "/" + name] = content;
    }
};

// One row of the table: what the machine looks like, then the four fields of the expected Choice.
// The last member is input again; it stands at the end so that rows can leave it out.
struct ChoiceCase {
    const char* what;
    Build build;
    std::string programFolder;
    State programState;
    // Empty means that no home folder is known.
    std::string configHome;
    bool filesBeside;
    bool filesInUserFolder;
    // Empty in the rows that expect Reason::NoOwnFolder: there is nowhere to keep the files, so
    // the program must not start.
    std::string folder;
    Reason reason;
    // Where new files are copied from. A packaged build names it even when no folder could be
    // chosen; a portable one leaves it empty both then and when it keeps to its own folder.
    std::string defaults;
    // A settings folder that holds files but loses to the copy's own folder. One row expects it,
    // "both places, writable copy".
    std::string setAside;
    // Takes effect only when filesInUserFolder is true; otherwise the state is not entered into
    // the system at all.
    State userFolderState = kOwnWritable;  // where filesInUserFolder puts them
};

TEST(DataFolderChoice, FollowsTheBuildAndWhoMayWriteBesideTheProgram)
{
    const std::string ann = "/home/ann/.config";
    const std::string annFolder = ann + "/vesper";
    const std::string copy = "/home/ann/.local/opt/vesper";
    // Two values are derived from paths. For "packaged elsewhere", /opt/x/bin gives the defaults
    // /opt/x/share/vesper, with the last component replaced, and /home/ann/.config gives the
    // folder /home/ann/.config/vesper. Rows that share a program folder differ in its state, the
    // home or the files present, and that difference decides the reason.
    const ChoiceCase cases[] = {
        {"packaged", Build::Packaged, "/usr/bin", kReadOnly, ann, false, false, annFolder, Reason::Packaged,
         "/usr/share/vesper", ""},
        // Root may write /usr/bin and owns it; the package's files still never go there.
        {"packaged, as root", Build::Packaged, "/usr/bin", kOwnWritable, "/root/.config", false, false,
         "/root/.config/vesper", Reason::Packaged, "/usr/share/vesper", ""},
        {"packaged, files of an earlier portable copy in the user's folder", Build::Packaged, "/usr/bin", kReadOnly, ann,
         false, true, annFolder, Reason::Packaged, "/usr/share/vesper", ""},
        {"packaged elsewhere", Build::Packaged, "/opt/x/bin", kReadOnly, ann, false, false, annFolder,
         Reason::Packaged, "/opt/x/share/vesper", ""},
        {"portable, own writable folder", Build::Portable, copy, kOwnWritable, ann, true, false, copy,
         Reason::BesideProgram, "", ""},
        {"portable, read-only folder", Build::Portable, "/media/cd/vesper", kReadOnly, ann, true, false, annFolder,
         Reason::ProgramFolderReadOnly, "/media/cd/vesper", ""},
        {"portable, own folder made read-only", Build::Portable, copy, kOwnReadOnly, ann, true, false, annFolder,
         Reason::ProgramFolderReadOnly, copy, ""},
        // Root running Ann's copy, or a folder shared by a group: the files
        // would land in another user's folder.
        {"portable, another user's writable folder", Build::Portable, "/home/bob/vesper", kOthersWritable, ann, true,
         false, annFolder, Reason::ProgramFolderOfAnotherUser, "/home/bob/vesper", ""},
        {"portable, folder gone", Build::Portable, "/gone", State{}, ann, false, false, annFolder,
         Reason::ProgramFolderReadOnly, "/gone", ""},
        // Files in both places: beside a writable copy they win, so a
        // portable copy keeps working as it always has.
        {"both places, writable copy", Build::Portable, copy, kOwnWritable, ann, true, true, copy,
         Reason::BesideProgram, "", annFolder},
        // Beside a read-only copy the user's own files win: they hold what
        // the user chose; the ones beside are only where new ones start from.
        {"both places, read-only copy", Build::Portable, "/media/cd/vesper", kReadOnly, ann, true, true, annFolder,
         Reason::ProgramFolderReadOnly, "/media/cd/vesper", ""},
        {"portable, own read-only, no home", Build::Portable, copy, kOwnReadOnly, "", true, false, copy,
         Reason::NoHomeFolder, "", ""},
        // Nothing of the user's own to use: no start rather than one that
        // writes nowhere and guards nothing.
        {"portable, read-only, no home", Build::Portable, "/media/cd/vesper", kReadOnly, "", true, false, "",
         Reason::NoOwnFolder, "", ""},
        // su without a login: HOME still names the first user's home.
        {"portable, read-only, home of another user", Build::Portable, "/media/cd/vesper", kReadOnly,
         "/home/bob/.config", true, false, "", Reason::NoOwnFolder, "", ""},
        {"portable, own read-only, home of another user", Build::Portable, copy, kOwnReadOnly, "/home/bob/.config",
         true, false, copy, Reason::NoHomeFolder, "", ""},
        // Root, with HOME left at Bob's: writable, but not root's to fill.
        {"root, packaged, home of another user", Build::Packaged, "/usr/bin", kOwnWritable, "/home/dan/.config", false,
         false, "", Reason::NoOwnFolder, "/usr/share/vesper", ""},
        {"root, packaged, another user's home with a folder an earlier root run made", Build::Packaged, "/usr/bin",
         kOwnWritable, "/home/eve/.config", false, false, "", Reason::NoOwnFolder, "/usr/share/vesper", ""},
        {"root, a copy in another user's home, HOME left there", Build::Portable, "/home/dan/vesper", kAnothersToRoot,
         "/home/dan/.config", true, false, "", Reason::NoOwnFolder, "", ""},
        {"portable, read-only, settings folder still to be made", Build::Portable, "/media/cd/vesper", kReadOnly,
         "/home/cy/.config", true, false, "/home/cy/.config/vesper", Reason::ProgramFolderReadOnly,
         "/media/cd/vesper", ""},
        // The user's own folder, made read-only: still theirs, and what
        // cannot be stored there is told; the files beside a copy are
        // never quietly used in its place.
        {"read-only copy, the user's own folder made read-only", Build::Portable, "/media/cd/vesper", kReadOnly, ann,
         true, true, annFolder, Reason::ProgramFolderReadOnly, "/media/cd/vesper", "", kOwnReadOnly},
        {"own read-only copy, the user's own folder made read-only", Build::Portable, copy, kOwnReadOnly, ann, true,
         true, annFolder, Reason::ProgramFolderReadOnly, copy, "", kOwnReadOnly},
        // Writable, but someone else's (a group's): not the user's own.
        {"read-only copy, the user's folder writable but not theirs", Build::Portable, "/media/cd/vesper", kReadOnly,
         ann, true, true, "", Reason::NoOwnFolder, "", "", kOthersWritable},
        {"packaged, no home", Build::Packaged, "/usr/bin", kReadOnly, "", false, false, "", Reason::NoOwnFolder,
         "/usr/share/vesper", ""},
    };
    for (const ChoiceCase& c : cases) {
        // A fresh system for each row, so files or states of one case cannot decide the next.
        FakeFolders system;
        system.configHome = c.configHome;
        system.folders["/root/.config"] = kOwnWritable;
        // Bob's .config is not listed, so the answer has to come from the nearest folder above it
        // that exists, here /home/bob, which is another user's.
        system.folders["/home/bob"] = kAnothers;
        // The accepted counterpart of Bob: .config and .config/vesper are both missing, and
        // /home/cy being the user's own is enough to choose a folder two levels below it.
        system.folders["/home/cy"] = kOwnWritable;
        system.folders["/home/dan"] = kAnothersToRoot;
        // Eve's home is another user's although both folders below it are the user's own. Looking
        // only at /home/eve/.config/vesper, or at its parent, would accept it; the row expects a
        // refusal, so the home above has to count.
        system.folders["/home/eve"] = kAnothersToRoot;
        system.folders["/home/eve/.config"] = kOwnWritable;
        system.folders["/home/eve/.config/vesper"] = kOwnWritable;
        system.folders[c.programFolder] = c.programState;
        if (c.filesBeside)
            system.PutFiles(c.programFolder, "beside");
        if (c.filesInUserFolder) {
            // Needed besides PutFiles, which gives the folder no state: without it the three rows
            // with their own userFolderState would test a folder that does not exist.
            system.folders[annFolder] = c.userFolderState;
            system.PutFiles(annFolder, "mine");
        }
        const DataFolder::Choice choice = DataFolder::Choose(c.build, c.programFolder, system);
        // Expectations rather than assertions, so a wrong field does not hide the other fields or
        // the remaining rows; c.what names the row.
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        EXPECT_EQ(choice.reason, c.reason) << c.what;
        EXPECT_EQ(choice.defaults, c.defaults) << c.what;
        EXPECT_EQ(choice.setAside, c.setAside) << c.what;
        EXPECT_TRUE(system.made.empty()) << c.what << ": choosing only looks";
    }
}

TEST(DataFolderPreparation, TheFirstStartMakesTheFolderFromTheShippedFiles)
{
    FakeFolders system;
    system.folders["/usr/bin"] = kReadOnly;
    system.PutFiles("/usr/share/vesper", "shipped");
    // The Choice is made once and used for both starts below, so the second Prepare works from the
    // same decision with the folder already filled.
    const DataFolder::Choice choice = DataFolder::Choose(Build::Packaged, "/usr/bin", system);

    EXPECT_TRUE(DataFolder::Prepare(choice, system).empty());
    EXPECT_EQ(system.made, std::vector<std::string>{"/home/ann/.config/vesper"});
    for (const char* name : DataFolder::Files)
        EXPECT_EQ(system.files["/home/ann/.config/vesper/" + std::string(name)], "shipped") << name;

    // Later starts find the user's files and leave them as they are,
    // a damaged one included: telling of it is the reader's business.
    system.files["/home/ann/.config/vesper/config.ini"] = "damaged";
    // Now one file is damaged and one is gone. Only the gone one may be filled in, which shows
    // that existence decides and content does not.
    system.files.erase("/home/ann/.config/vesper/monthly.db3");
    EXPECT_TRUE(DataFolder::Prepare(choice, system).empty());
    EXPECT_EQ(system.files["/home/ann/.config/vesper/config.ini"], "damaged");
    EXPECT_EQ(system.files["/home/ann/.config/vesper/monthly.db3"], "shipped") << "a missing one is made again";
}

TEST(DataFolderPreparation, APortableCopyBesideItselfMakesNothing)
{
    FakeFolders system;
    system.folders["/opt/v"] = kOwnWritable;
    const DataFolder::Choice choice = DataFolder::Choose(Build::Portable, "/opt/v", system);
    // The folder has no files at all, yet Prepare reports no problem and makes nothing: for a copy
    // that keeps to its own folder the Choice has no defaults to copy from.
    EXPECT_TRUE(DataFolder::Prepare(choice, system).empty());
    EXPECT_TRUE(system.made.empty());
    EXPECT_TRUE(system.files.empty()) << "a missing file there is told, not replaced";
}

TEST(DataFolderPreparation, WhatCannotBeMadeIsToldAndTheRestGoesOn)
{
    FakeFolders system;
    system.folders["/media/cd/vesper"] = kReadOnly;
    system.PutFiles("/media/cd/vesper", "beside");
    // Two different failures are set up: monthly.db3 has no source, and config.ini has one but
    // cannot be written. Only the second is to be reported.
    system.files.erase("/media/cd/vesper/monthly.db3");  // the copy lacks one: nothing to start it from
    system.uncopyable.insert("/home/ann/.config/vesper/config.ini");
    const DataFolder::Choice choice = DataFolder::Choose(Build::Portable, "/media/cd/vesper", system);

    const std::vector<std::string> problems = DataFolder::Prepare(choice, system);
    // An assertion, because problems[0] below must not be read from an empty list.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("/home/ann/.config/vesper/config.ini"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("No space left on device"), std::string::npos) << problems[0];
    // d.db3 arrives although config.ini failed: one refused copy does not end the work.
    EXPECT_EQ(system.files["/home/ann/.config/vesper/d.db3"], "beside");
    EXPECT_FALSE(system.FileExists("/home/ann/.config/vesper/monthly.db3"));

    // A second system, so the files copied above cannot stand in for a folder that was never made.
    FakeFolders noFolder;
    noFolder.folders["/usr/bin"] = kReadOnly;
    noFolder.PutFiles("/usr/share/vesper", "shipped");
    noFolder.unmakable.insert("/home/ann/.config/vesper");
    const std::vector<std::string> refused =
        DataFolder::Prepare(DataFolder::Choose(Build::Packaged, "/usr/bin", noFolder), noFolder);
    ASSERT_EQ(refused.size(), 1u) << "one line for the folder, none for each file";
    EXPECT_NE(refused[0].find("Permission denied"), std::string::npos) << refused[0];
}

TEST(DataFolderDescription, NamesTheFolderWhyAndWhatIsLeftUnused)
{
    FakeFolders system;
    system.folders["/opt/v"] = kOwnWritable;
    // The folder gets files but no state, so the unused settings must be noticed by their files
    // alone.
    system.PutFiles("/home/ann/.config/vesper", "mine");
    const std::string both = DataFolder::Describe(DataFolder::Choose(Build::Portable, "/opt/v", system));
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text.
    EXPECT_EQ(both.rfind("数据文件夹 / data folder: /opt/v (", 0), 0u) << both;
    EXPECT_NE(both.find("not used: /home/ann/.config/vesper"), std::string::npos) << both;

    // With the same files but a read-only program folder the choice turns round: Ann's folder is
    // used, and nothing is left to name as unused.
    system.folders["/opt/v"] = kReadOnly;
    const std::string readOnly = DataFolder::Describe(DataFolder::Choose(Build::Portable, "/opt/v", system));
    EXPECT_NE(readOnly.find("data folder: /home/ann/.config/vesper (程序所在的文件夹不可写入 / the program's folder cannot be written)"),
              std::string::npos)
        << readOnly;
    EXPECT_EQ(readOnly.find("not used"), std::string::npos) << readOnly;
    EXPECT_EQ(std::count(readOnly.begin(), readOnly.end(), '\n'), 1);
}

// What a start says when it keeps to the program's folder or cannot start:
// one line naming the folder that is not the user's.
TEST(DataFolderDescription, WithoutAFolderOfTheUsersOwnOneLineSaysWhy)
{
    FakeFolders system;
    system.configHome = "/home/bob/.config";
    system.folders["/home/bob"] = kAnothers;
    // The program folder is the user's own and writable, yet a packaged build may not fall back on
    // it, so the result is a refusal.
    system.folders["/usr/bin"] = kOwnWritable;
    const DataFolder::Choice none = DataFolder::Choose(Build::Packaged, "/usr/bin", system);
    const std::string refusal = DataFolder::Notice(none);
    EXPECT_EQ(refusal.rfind("无法启动", 0), 0u) << refusal;
    // Names /home/bob and not /home/bob/.config, since the home is the folder that exists and
    // belongs to someone else.
    EXPECT_NE(refusal.find("/home/bob is not yours"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find('\n'), std::string::npos) << refusal;
    EXPECT_NE(DataFolder::Describe(none).find("none, /home/bob is not yours"), std::string::npos) << DataFolder::Describe(none);

    // An own read-only copy can still start with Bob's home configured: it keeps to its own
    // folder, and the notice says why.
    system.folders["/opt/v"] = kOwnReadOnly;
    const std::string stays = DataFolder::Notice(DataFolder::Choose(Build::Portable, "/opt/v", system));
    EXPECT_NE(stays.find("using the program's folder: /home/bob is not yours"), std::string::npos) << stays;
    // With a usable home the same copy moves to Ann's settings folder, and there is nothing to
    // tell: the notice is empty.
    system.configHome = "/home/ann/.config";
    EXPECT_EQ(DataFolder::Notice(DataFolder::Choose(Build::Portable, "/opt/v", system)), "") << "its own folder";
}

TEST(DataFolderGuide, ShipsBesideAPortableCopyAndUnderShareDocInThePackage)
{
    EXPECT_EQ(DataFolder::GuideFolder(Build::Portable, "/opt/v"), "/opt/v");
    EXPECT_EQ(DataFolder::GuideFolder(Build::Packaged, "/usr/bin"), "/usr/share/doc/vesper");
    // The separator is passed in, so Windows paths can be checked on any platform. Again the last
    // component, bin, is what gets replaced.
    EXPECT_EQ(DataFolder::GuideFolder(Build::Packaged, "C:\\V\\bin", '\\'), "C:\\V\\share\\doc\\vesper");
}

}  // namespace
