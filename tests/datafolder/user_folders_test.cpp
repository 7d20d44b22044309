/*
 * Runs the real system implementation against the process environment and a temporary directory.
 * One test changes HOME and XDG_CONFIG_HOME through a scope guard and asks for the settings
 * folder; the others make folders, copy files and read the results back with stat and Qt. The same
 * system object answers before and after each change of environment, so it must look the variables
 * up on every call.
 */
#include "platform/UserFolders.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace {

// Sets an environment variable for one scope, or unsets it with nullopt.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        // Copied at once, because setenv or unsetenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Guards nested in scopes are undone in reverse order, so an inner HOME gives way to the outer
    // one before that restores the original.
    ~ScopedVariable()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Keeps the pointer, not a copy, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    // Empty optional means the variable was not set, which differs from set to an empty string and
    // is restored by unsetting it.
    std::optional<std::string> old_;
};

// Returns a marker on failure, so an unreadable file cannot pass for an empty one.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Opening for writing truncates, so this also replaces an existing file; the file is closed on
// return, before a caller reads it.
bool Write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

TEST(SystemUserFolders, TheSettingsFolderFollowsTheBaseDirectoryRules)
{
    platform::UserFolders& system = platform::systemUserFolders();
    const ScopedVariable home("HOME", std::string("/home/ann"));
    {
        const ScopedVariable config("XDG_CONFIG_HOME", std::string("/srv/conf"));
        EXPECT_EQ(system.ConfigHome(), "/srv/conf");
    }
    {
        // A relative value is to be ignored.
        const ScopedVariable config("XDG_CONFIG_HOME", std::string("conf"));
        EXPECT_EQ(system.ConfigHome(), "/home/ann/.config");
    }
    {
        const ScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(system.ConfigHome(), "/home/ann/.config");
        // Replaces the outer HOME for the rest of this block, leaving no variable to take the home
        // folder from.
        const ScopedVariable noHome("HOME", std::nullopt);
        EXPECT_FALSE(system.ConfigHome().empty()) << "the password database still knows the home folder";
    }
}

TEST(SystemUserFolders, MakesPrivateFoldersAndNeverCopiesOverAFile)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    platform::UserFolders& system = platform::systemUserFolders();
    // The parent "config" does not exist yet either, so MakeFolder has to create both levels.
    const QString folder = scratch.filePath("config/vesper");
    std::string error;
    ASSERT_TRUE(system.MakeFolder(folder.toStdString(), error)) << error;
    ASSERT_TRUE(system.MakeFolder(folder.toStdString(), error)) << "again: " << error;
    struct stat info {};
    ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &info), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const platform::UserFolders::FolderState state = system.Examine(folder.toStdString());
    EXPECT_TRUE(state.exists && state.writable && state.ownedByUser);
    EXPECT_FALSE(system.Examine(scratch.filePath("none").toStdString()).exists);

    ASSERT_TRUE(Write(scratch.filePath("shipped.ini"), "[Global]\nshipped=1\n"));
    const std::string target = folder.toStdString() + "/config.ini";
    EXPECT_FALSE(system.FileExists(target));
    ASSERT_TRUE(system.CopyIfMissing(scratch.filePath("shipped.ini").toStdString(), target, error)) << error;
    EXPECT_EQ(Read(QString::fromStdString(target)), "[Global]\nshipped=1\n");

    ASSERT_TRUE(Write(QString::fromStdString(target), "[Global]\nmine=1\n"));
    // Success here means that the target is present, not that it was copied: the user's content
    // must survive.
    ASSERT_TRUE(system.CopyIfMissing(scratch.filePath("shipped.ini").toStdString(), target, error)) << error;
    EXPECT_EQ(Read(QString::fromStdString(target)), "[Global]\nmine=1\n");
    // Hidden files are listed too, so a temporary file with a leading dot would show up.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"}) << "no copy left half-way";

    // A missing source is an ordinary failure with its path in the message, and no exception.
    EXPECT_FALSE(system.CopyIfMissing(scratch.filePath("gone.ini").toStdString(), folder.toStdString() + "/d.db3", error));
    EXPECT_NE(error.find("gone.ini"), std::string::npos) << error;
    EXPECT_FALSE(system.MakeFolder(target + "/sub", error)) << "a file is in the way";
}

// The folder of the settings is the user's and nobody else's: one the user
// opened to others is closed again, and one of another user's is refused
// however writable it is.
TEST(SystemUserFolders, AFolderOfSettingsIsTheUsersAndClosedToOthers)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    platform::UserFolders& system = platform::systemUserFolders();
    const QByteArray open = QFile::encodeName(scratch.filePath("open"));
    // The umask may narrow this mode; with the common 022 it stays 0755, and MakeFolder must then
    // tighten an existing folder to 0700.
    ASSERT_EQ(mkdir(open.constData(), 0755), 0);
    std::string error;
    ASSERT_TRUE(system.MakeFolder(open.toStdString(), error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(open.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(system.Examine(open.toStdString()).ownedByAnotherUser);

    // Skipping ends the test here, after the checks above have run for every user.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QByteArray theirs = QFile::encodeName(scratch.filePath("theirs"));
    ASSERT_EQ(mkdir(theirs.constData(), 0777), 0);
    ASSERT_EQ(chown(theirs.constData(), 65534, 65534), 0);
    const platform::UserFolders::FolderState state = system.Examine(theirs.toStdString());
    // Root can write whatever the mode says, so writability cannot tell whose folder this is; the
    // refusal below has to rest on the owner.
    EXPECT_TRUE(state.writable && state.ownedByAnotherUser && !state.ownedByUser);
    EXPECT_FALSE(system.MakeFolder(theirs.toStdString(), error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

}  // namespace
