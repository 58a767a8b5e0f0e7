/*
 * Checks how the two programs turn a command line into a log path, a window title and a log
 * format. Each table row picks graph1Start or graph2Start and gives either the expected result or
 * an empty log name, which means that the line must be refused.
 */
#include "GraphStart.h"
#include "TestRoot.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::graphs;

struct StartRow {
    const char* name;
    bool graph2;
    const char* commandLine;
    const char* log; // under Data; empty: no window
    const char* title;
};

class CommandLines : public testing::TestWithParam<StartRow>
{
};

TEST_P(CommandLines, LogAndTitle)
{
    // Has to exist before the start functions run, since the log path they return lies under this
    // root.
    tvtest::TestRoot root;
    const StartRow& row = GetParam();
    const QString line = QLatin1String(row.commandLine);
    const auto start = row.graph2 ? graph2Start(line) : graph1Start(line);
    // A refused line gives no start at all, so there is nothing further to compare.
    if (!*row.log) {
        EXPECT_FALSE(start);
        return;
    }
    ASSERT_TRUE(start);
    EXPECT_EQ(start->logPath, root.path(QStringLiteral("Data/") + QLatin1String(row.log)));
    EXPECT_EQ(start->title, QLatin1String(row.title));
    EXPECT_EQ(start->format, row.graph2 ? LogFormat::Pages : LogFormat::Visitors);
}

// For graph2 the tail after the first character does not matter: H and Hello both lead to
// Hlist.tvr.
INSTANTIATE_TEST_SUITE_P(
    Programs, CommandLines,
    testing::Values(StartRow{"IdLog", false, "Ilist.tvr", "Ilist.tvr", " ID Visitors Statistics"},
                    StartRow{"ProductListLog", false, "Plist.tvr", "Plist.tvr",
                             " Product List Visitors Statistics"},
                    StartRow{"OtherFirstCharacter", false, "Hlist.tvr", "", ""},
                    StartRow{"Nothing", false, "", "", ""},
                    // The name goes under the data folder and may lead nowhere else.
                    StartRow{"PathOutOfTheDataFolder", false, "I/../../secret", "", ""},
                    StartRow{"ParentFolder", false, "I..", "", ""},
                    StartRow{"PagesLog", true, "H", "Hlist.tvr", " Products' Visitors Statistics"},
                    StartRow{"PagesLogAnyTail", true, "Hello", "Hlist.tvr",
                             " Products' Visitors Statistics"},
                    StartRow{"PagesOtherCharacter", true, "I", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
