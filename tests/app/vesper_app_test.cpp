/*
 * Checks how CVesperApp finds its folder from the path of the executable, and that Configure()
 * reads config.ini in that folder and takes the date format from it.
 */
#include "app/VesperApp.h"
#include "platform/ExecutablePath.h"
#include "support/TempFolder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(VesperApp, TheFolderIsThePathUpToItsLastSeparator)
{
    struct Case {
        const char* path;
        char separator;
        const char* folder;
    };
    // The last separator is dropped with what follows it, so /vesper leaves an empty folder. A
    // path without the separator comes back whole, as run.exe does.
    const Case cases[] = {
        {"/opt/vesper/vesper", '/', "/opt/vesper"},
        {"/vesper", '/', ""},
        {"D:\\Apps\\timer\\run.exe", '\\', "D:\\Apps\\timer"},
        {"C:\\run.exe", '\\', "C:"},
        {"run.exe", '\\', "run.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVesperApp::FolderOf(c.path, c.separator), c.folder) << c.path;
}

TEST(VesperApp, ReadsTheDateFormatBesideTheExecutable)
{
    testing_support::TempFolder folder;
    ASSERT_TRUE(folder.write("config.ini", "[Global]\nDateFormat=%m-%d-%Y\n"));
    CVesperApp app;
    // The path as the system gives it, in its own separators.
    const auto native = [](const std::string& path) {
        // Configure() searches for the separator it is given, so path and separator must be of the
        // same kind.
        return QDir::toNativeSeparators(QString::fromStdString(path)).toStdString();
    };
    app.Configure(native(folder.filePath("vesper")), platform::pathSeparator());
    EXPECT_EQ(app.Folder, native(folder.folder()));
    EXPECT_EQ(app.Settings.Path().value_or(""), native(folder.filePath("config.ini")));
    EXPECT_EQ(app.DateFormat, "%m-%d-%Y");
    EXPECT_FALSE(app.IsCountdown());

    // Without the key, or without the file, the format is empty and
    // start-up goes on.
    testing_support::TempFolder empty;
    CVesperApp bare;
    // The folder holds no config.ini, which must not stop Configure().
    bare.Configure(empty.filePath("vesper"), '/');
    EXPECT_EQ(bare.DateFormat, "");
}

}  // namespace
