/*
 * Checks how an address is put into a browser's command line, and that the system opener refuses
 * an empty address.
 */
#include "platform/UrlOpener.h"

#include <gtest/gtest.h>

namespace {

TEST(BrowserCommandLine, ReplacesThePlaceholderAndWhatFollowsWithTheAddress)
{
    struct Case {
        const char* command;
        const char* address;
        const char* expected;
    };
    // What is kept is the text before the placeholder and its opening quote; a space and the
    // address follow. In the second row the space after -url plus the added one make two, and
    // -new-tab is dropped. Without a placeholder the whole command is kept.
    const Case cases[] = {
        {R"("C:\Program Files\IE\iexplore.exe" "%1")", "http://a.example/",
         R"("C:\Program Files\IE\iexplore.exe"  http://a.example/)"},
        {R"("C:\b.exe" -url "%1" -new-tab)", "http://a.example/", R"("C:\b.exe" -url  http://a.example/)"},
        {R"(C:\b.exe %1 -nohome)", "http://a.example/", R"(C:\b.exe  http://a.example/)"},
        {R"(C:\b.exe -nohome)", "http://a.example/", R"(C:\b.exe -nohome http://a.example/)"},
        // An address that could split into several arguments stays one.
        {R"(C:\b.exe "%1")", "http://a.example/x y", R"(C:\b.exe  "http://a.example/x y")"},
        {R"(C:\b.exe "%1")", "http://a.example/\" -evil", R"(C:\b.exe  "http://a.example/%22 -evil")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::browserCommandLine(c.command, c.address), c.expected) << c.command;
}

TEST(SystemUrlOpener, RefusesAnEmptyAddress)
{
    EXPECT_FALSE(platform::systemUrlOpener().open(""));
}

}  // namespace
