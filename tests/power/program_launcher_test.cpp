/*
 * Starts real programs through the system launcher and checks what reaches them. SetUp writes a
 * script into a fresh temporary folder, a test starts it by command line, and receivedArguments
 * waits for the marker file the script leaves, because the script runs as a process of its own.
 * Failures to start are checked by result alone.
 */
#include "platform/ProgramLauncher.h"

#include "power/DbusMockFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::waitUntil;

namespace {

// A real script in a folder whose path holds a blank and an apostrophe; it
// writes how many arguments it got and each of them, one a line, to a
// marker file beside the folder.
class ProgramLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my dir")));
        script = dir.filePath(QStringLiteral("my dir/it's here.sh"));
        marker = dir.filePath(QStringLiteral("marker"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script writes to a ".part" file and then renames it within the same folder, so the
        // marker appears complete and is never read half written.
        file.write(QStringLiteral("#!/bin/sh\n"
                                  "out='%1'\n"
                                  "{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"$out.part\"\n"
                                  "mv \"$out.part\" \"$out\"\n")
                       .arg(marker)
                       .toUtf8());
        // Must come before the script is started: closing flushes the text, and Linux refuses to
        // execute a file that is still open for writing.
        file.close();
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    // The arguments the script received, or nothing when it never ran.
    std::vector<std::string> receivedArguments()
    {
        // A timeout gives a placeholder text, because an empty list would look like a successful
        // run without arguments.
        if (!waitUntil([this] { return QFile::exists(marker); }))
            return {"<the program did not run>"};
        QFile file(marker);
        if (!file.open(QIODevice::ReadOnly))
            return {"<marker unreadable>"};
        // Dropping empty parts removes the one after the last newline, but also any empty
        // argument. The count line reveals that: for the arguments a and "" it says 2 while only
        // one is collected.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        std::vector<std::string> args;
        for (qsizetype i = 1; i < lines.size(); ++i)
            args.push_back(lines[i].toStdString());
        EXPECT_EQ(lines.value(0).toInt(), static_cast<int>(args.size())) << "count line of the marker";
        return args;
    }

    QTemporaryDir dir;
    QString script;
    QString marker;
    platform::ProgramLauncher& launcher = platform::systemProgramLauncher();
};

}  // namespace

TEST_F(ProgramLauncherTest, AStoredPathIsRunWholeWithNoArguments)
{
    // The path is passed without quotes although it holds a blank and an apostrophe, so splitting
    // it at the blank would look for a program that does not exist.
    const platform::ActionResult result = launcher.start(script.toStdString());

    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(receivedArguments(), std::vector<std::string>{});
}

TEST_F(ProgramLauncherTest, ACommandLineIsSplitAtBlanksOutsideQuotesAndNeverSeenByAShell)
{
    const QString pwned = dir.filePath(QStringLiteral("pwned"));
    // Double quotes group words and are removed; single quotes and backticks are ordinary
    // characters and arrive as written. A shell would instead end the command at the semicolon and
    // run touch, creating the file checked for below.
    const QString line = QStringLiteral("\"%1\" \"two words\" ; touch %2 '$(id)' `id`").arg(script, pwned);

    const platform::ActionResult result = launcher.start(line.toStdString());

    ASSERT_TRUE(result.ok) << result.error;
    const std::vector<std::string> expected = {"two words", ";", "touch", pwned.toStdString(), "'$(id)'", "`id`"};
    EXPECT_EQ(receivedArguments(), expected);
    EXPECT_FALSE(QFile::exists(pwned));
}

TEST_F(ProgramLauncherTest, WhatCannotBeStartedIsReportedAsAFailure)
{
    const QString plain = dir.filePath(QStringLiteral("notes.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a program\n");
    file.close();

    // The existing paths fail for different reasons: notes.txt was never given the execute
    // permission, and dir.path() is a folder.
    const std::vector<QString> lines = {
        QString(),
        QStringLiteral("   "),
        QStringLiteral("\"\""),
        dir.filePath(QStringLiteral("no such program")),
        plain,
        dir.path(),
        QStringLiteral("vesper-no-such-program --flag"),
    };
    for (const QString& line : lines) {
        const platform::ActionResult result = launcher.start(line.toStdString());
        EXPECT_FALSE(result.ok) << "[" << line.toStdString() << "]";
        EXPECT_FALSE(result.error.empty()) << "[" << line.toStdString() << "]";
    }
}
