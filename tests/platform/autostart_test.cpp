// The desktop's login entry: written for this executable, quoted so that
// any path survives, removed again, and read back as the desktop reads it.
#include "platform/linux/XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::XdgAutostart;

class AutostartTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& leaf) const { return dir_.filePath(leaf); }

    // An executable at a path inside the test's folder.
    QString program(const QString& folder)
    {
        EXPECT_TRUE(QDir().mkpath(path(folder)));
        const QString file = path(folder) + QStringLiteral("/vesper");
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.setPermissions(out.permissions() | QFileDevice::ExeOwner);
        return file;
    }

    XdgAutostart entry(const QString& executable) const
    {
        return XdgAutostart(executable, path("config"), {path("xdg")});
    }

    static QByteArray read(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    static void write(const QString& file, const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }

    // The value of a key of the written entry, as it stands in the file.
    static QString valueOf(const QByteArray& entry, const char* key)
    {
        for (const QByteArray& line : entry.split('\n'))
            if (line.startsWith(QByteArray(key) + '='))
                return QString::fromUtf8(line.mid(qstrlen(key) + 1));
        return {};
    }

    QTemporaryDir dir_;
};

TEST_F(AutostartTest, OnWritesAnEntryThatStartsThisExecutableAtLoginAndOffRemovesIt)
{
    const QString executable = program("opt/vesper");
    XdgAutostart autostart = entry(executable);
    EXPECT_EQ(autostart.EntryPath(), path("config/autostart/vesper.desktop"));
    EXPECT_FALSE(autostart.isEnabled());

    std::string error;
    ASSERT_TRUE(autostart.setEnabled(true, error)) << error;
    EXPECT_TRUE(autostart.isEnabled());
    const QByteArray text = read(autostart.EntryPath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
    EXPECT_EQ(valueOf(text, "Type"), "Application");
    EXPECT_FALSE(valueOf(text, "Name").isEmpty());
    EXPECT_EQ(valueOf(text, "Exec"), "\"" + executable + "\" --login");
    EXPECT_EQ(XdgAutostart::SplitExec(valueOf(text, "Exec")), (QStringList{executable, "--login"}));
    // Once the program is gone, the desktop passes the entry over.
    EXPECT_EQ(valueOf(text, "TryExec"), executable);
    ASSERT_TRUE(QFile::remove(executable));
    EXPECT_FALSE(autostart.isEnabled()) << "an entry the desktop will not start shows unticked";
    program("opt/vesper");
    ASSERT_TRUE(autostart.isEnabled());

    ASSERT_TRUE(autostart.setEnabled(false, error)) << error;
    EXPECT_FALSE(QFile::exists(autostart.EntryPath()));
    EXPECT_FALSE(autostart.isEnabled());
    // Off when already off is no failure.
    EXPECT_TRUE(autostart.setEnabled(false, error)) << error;
}

TEST_F(AutostartTest, ExecQuotesEveryPathSoThatItReadsBackWhole)
{
    // Each path as the Exec value must spell it: the quoting's backslash
    // is itself doubled by the desktop file's own escaping, so a dollar
    // sign is \\$ in the file and a backslash four of them.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/vesper/vesper", R"("/opt/vesper/vesper")"},
        {"/home/li ming/Vesper 2/vesper", R"("/home/li ming/Vesper 2/vesper")"},
        {"/opt/定时/vesper", R"("/opt/定时/vesper")"},
        {R"(/opt/a"b/vesper)", R"("/opt/a\\"b/vesper")"},
        {"/opt/$HOME/vesper", R"("/opt/\\$HOME/vesper")"},
        {"/opt/`id`/vesper", R"("/opt/\\`id\\`/vesper")"},
        {R"(/opt/back\slash/vesper)", R"("/opt/back\\\\slash/vesper")"},
        {"/opt/100%/vesper", R"("/opt/100%%/vesper")"},
        {"/opt/it's;a|b&c/vesper", R"("/opt/it's;a|b&c/vesper")"},
    };
    for (const auto& [plain, quoted] : cases) {
        EXPECT_EQ(XdgAutostart::QuoteExecArgument(QString::fromUtf8(plain)), QString::fromUtf8(quoted)) << plain;
        EXPECT_EQ(XdgAutostart::SplitExec(QString::fromUtf8(quoted) + " --login"),
                  (QStringList{QString::fromUtf8(plain), "--login"}))
            << plain;
    }
    EXPECT_FALSE(XdgAutostart::SplitExec(R"("/opt/unclosed --login)"));

    // Written and read back through a real file.
    const QString executable = program(R"(odd "dir" $x\y)");
    XdgAutostart autostart = entry(executable);
    std::string error;
    ASSERT_TRUE(autostart.setEnabled(true, error)) << error;
    EXPECT_TRUE(autostart.isEnabled());
    EXPECT_EQ(XdgAutostart::SplitExec(valueOf(read(autostart.EntryPath()), "Exec")),
              (QStringList{executable, "--login"}));
}

TEST_F(AutostartTest, TheStateIsWhatTheDesktopWillDo)
{
    const QString executable = program("opt/vesper");
    XdgAutostart autostart = entry(executable);
    autostart.SetCurrentDesktops({"ubuntu", "GNOME"});
    std::string error;
    ASSERT_TRUE(autostart.setEnabled(true, error)) << error;
    const QByteArray written = read(autostart.EntryPath());
    const auto withTryExec = [&](const QByteArray& program) {
        return QByteArray(written).replace("TryExec=" + executable.toUtf8() + "\n", "TryExec=" + program + "\n");
    };

    // What the desktop's own settings leave when the user switches the
    // entry off, what another copy of Vesper wrote, or what a desktop will
    // not start here as promised.
    const std::pair<const char*, QByteArray> off[] = {
        {"hidden", written + "Hidden=true\n"},
        {"GNOME switch off", QByteArray(written).replace("X-GNOME-Autostart-enabled=true", "X-GNOME-Autostart-enabled=false")},
        {"another copy", QByteArray(written).replace(executable.toUtf8(), path("elsewhere/vesper").toUtf8())},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=Vesper\n"},
        {"Exec in another group", "[Other]\nExec=\"" + executable.toUtf8() + "\" --login\n"},
        {"not an application", QByteArray(written).replace("Type=Application", "Type=Link")},
        {"without --login", QByteArray(written).replace(" --login", "")},
        {"only in another desktop", written + "OnlyShowIn=KDE;XFCE;\n"},
        {"not in this desktop", written + "NotShowIn=GNOME;\n"},
        {"TryExec not there", withTryExec("/nonexistent/vesper")},
        {"TryExec not on PATH", withTryExec("vesper-not-installed-anywhere")},
    };
    for (const auto& [what, text] : off) {
        write(autostart.EntryPath(), text);
        EXPECT_FALSE(autostart.isEnabled()) << what;
    }
    const std::pair<const char*, QByteArray> on[] = {
        {"only in this desktop", written + "OnlyShowIn=KDE;GNOME;\n"},
        {"not in another", written + "NotShowIn=KDE;\n"},
        {"TryExec found", withTryExec(executable.toUtf8())},
        {"TryExec on PATH", withTryExec("sh")},
    };
    for (const auto& [what, text] : on) {
        write(autostart.EntryPath(), text);
        EXPECT_TRUE(autostart.isEnabled()) << what;
    }
    write(autostart.EntryPath(), "# edited\n[Desktop Entry]\n Exec = \"" + executable.toUtf8() + "\" --login \nHidden=false\n");
    EXPECT_TRUE(autostart.isEnabled());

    // The desktop's removal of the file is seen at once.
    QFile::remove(autostart.EntryPath());
    EXPECT_FALSE(autostart.isEnabled());
}

TEST_F(AutostartTest, AnEntryOfTheSystemIsSwitchedOffByAHiddenOneOfTheUser)
{
    const QString executable = program("opt/vesper");
    XdgAutostart autostart = entry(executable);
    write(path("xdg/autostart/vesper.desktop"), autostart.EntryText().toUtf8());
    EXPECT_TRUE(autostart.isEnabled());

    std::string error;
    ASSERT_TRUE(autostart.setEnabled(false, error)) << error;
    EXPECT_FALSE(autostart.isEnabled());
    EXPECT_TRUE(read(autostart.EntryPath()).contains("Hidden=true"));
    // The system's is not the user's to change.
    EXPECT_TRUE(QFile::exists(path("xdg/autostart/vesper.desktop")));

    ASSERT_TRUE(autostart.setEnabled(true, error)) << error;
    EXPECT_TRUE(autostart.isEnabled());
}

TEST_F(AutostartTest, AFolderThatCannotBeWrittenIsReportedAndChangesNothing)
{
    const QString executable = program("opt/vesper");
    // A file where the autostart folder should be.
    write(path("config/autostart"), "not a folder");
    XdgAutostart autostart = entry(executable);
    std::string error;
    EXPECT_FALSE(autostart.setEnabled(true, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(autostart.isEnabled());
}

// A folder no entry can name is refused with its reason rather than shown
// as a ticked box: GLib refuses a '%' in Exec, and a path that is not UTF-8
// comes out of the entry as another path.
TEST_F(AutostartTest, AFolderNoEntryCanNameIsRefusedWithItsReason)
{
    const std::pair<QString, const char*> cases[] = {
        {program("100%"), "'%'"},
        {path("bad") + QChar(QChar::ReplacementCharacter) + "/vesper", "UTF-8"},
    };
    for (const auto& [executable, why] : cases) {
        XdgAutostart autostart = entry(executable);
        std::string error;
        EXPECT_FALSE(autostart.setEnabled(true, error)) << executable.toStdString();
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_FALSE(QFile::exists(autostart.EntryPath()));
        // Even an entry written by hand does not tick the box.
        write(autostart.EntryPath(), "[Desktop Entry]\nType=Application\nExec=" + XdgAutostart::QuoteExecArgument(executable).toUtf8() + " --login\n");
        EXPECT_FALSE(autostart.isEnabled()) << executable.toStdString();
        QFile::remove(autostart.EntryPath());
    }
}

}  // namespace
