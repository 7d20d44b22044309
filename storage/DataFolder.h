#pragma once

#include "platform/UserFolders.h"

#include <string>
#include <vector>

// Where config.ini, d.db3 and monthly.db3 are kept. A copy run from its own
// folder keeps them beside the executable, as it always has; the package's
// program under /usr is everybody's, so each user gets a folder of their
// own, made from the shipped files at the first start. Everything that
// reads or writes those files asks the choice made here.
namespace DataFolder {

enum class Build {
    Portable,  // run from a build folder or a copy of one
    Packaged,  // installed by the system's package under a shared prefix
};

enum class Reason {
    BesideProgram,               // the program's folder, writable and the user's own
    Packaged,                    // the packaged program's folder is nobody's to write
    ProgramFolderReadOnly,       // this user cannot write beside the program
    ProgramFolderOfAnotherUser,  // writing there would put files into another user's hands
    NoHomeFolder,                // no folder of the user's own can be had; the program's folder is theirs
    NoOwnFolder,                 // neither: no folder may be used at all, and Vesper does not start
};

struct Choice {
    std::string folder;    // without a trailing separator; empty when there is none to use
    Reason reason = Reason::BesideProgram;
    std::string defaults;  // the shipped files missing ones are made from; empty: none
    std::string setAside;  // another folder holding Vesper's files, left unused; empty: none
    std::string foreign;   // why the user's folder could not be had: the level on its way that is not
                           // theirs (HOME left at another user's); empty: no home is known, or none was needed
};

// The data files, by name.
extern const char* const Files[3];

// The name of the folder of the user's settings that holds Vesper's files.
extern const char* const FolderName;

// Decides the folder for a program whose executable sits in programFolder.
// Only looks: nothing is made or written.
Choice Choose(Build build, const std::string& programFolder, platform::UserFolders& system, char separator = '/');

// Makes the chosen folder and copies each shipped file that is missing
// there. Problems come back as one line each, in Chinese and English;
// none stops the program, which then tells of a missing file as always.
std::vector<std::string> Prepare(const Choice& choice, platform::UserFolders& system, char separator = '/');

// Where the user guide (guide/index.html) ships: beside a portable
// program, under share/doc of the package's prefix.
std::string GuideFolder(Build build, const std::string& programFolder, char separator = '/');

// What `vesper --version` says of the folder in use: which one, why, and
// any other folder with Vesper's files that is not being used.
std::string Describe(const Choice& choice);

// The one line a start writes about the choice: why it cannot start, or
// why it stays beside the program though the user's folder is the place
// for its files. Empty when there is nothing to tell.
std::string Notice(const Choice& choice);

}  // namespace DataFolder
