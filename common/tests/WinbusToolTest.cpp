/*
 * Runs the command line tool as a separate process and checks both its exit code and what a target
 * window received from it. The table test opens a fresh peer for each row, runs the tool once,
 * then posts a marker so that a missing message can be told from a late one. The two tests after
 * it cover what a single call cannot show: the state of a window over its life, and a wait that
 * begins before the window exists.
 */
#include "TestRoot.h"
#include "WinbusPeer.h"
#include "tv/Winbus.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using tvtest::TestRoot;
using tvtest::WinbusPeer;

struct ToolRow {
    const char* note;
    QStringList args;
    // 0 means done, 1 that no matching window was found, also after a wait ran out, and 2 that the
    // arguments were wrong.
    int exitCode;
    const char* delivered; // what the target window receives, nullptr for nothing
};
void PrintTo(const ToolRow& r, std::ostream* os)
{
    *os << r.note;
}

// Returns -1 when the tool does not start, does not finish within 15 seconds or crashes. No row
// expects that value, so these cases fail the comparison. The output is stored only after a
// finished run and only if asked for.
int runTool(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(TV_WINBUS_TOOL), args);
    if (!tool.waitForFinished(15000))
        return -1;
    if (out)
        *out = tool.readAllStandardOutput();
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

class WinbusTool : public ::testing::TestWithParam<ToolRow>
{
protected:
    // As a member of the fixture the root is set up before the test body starts the peer, and it
    // outlives that peer.
    TestRoot root_;
};

TEST_P(WinbusTool, ExitCodeAndDelivery)
{
    WinbusPeer target({"--class", "Target32WClass", "--title", " Target"});
    ASSERT_TRUE(target.waitReady());
    const ToolRow& row = GetParam();
    EXPECT_EQ(runTool(row.args), row.exitCode);
    // A marker posted afterwards shows that whatever the tool sent has arrived before it.
    ASSERT_TRUE(tv::winbus::postCommand("Target32WClass", 424242));
    // The marker is one line and a delivered message another. For "post" the list is "command
    // 1135", then "command 424242"; for a row that delivers nothing it is the marker alone.
    ASSERT_TRUE(target.waitReceived(row.delivered ? 2 : 1));
    QStringList expected;
    if (row.delivered)
        expected << QString::fromUtf8(row.delivered);
    expected << "command 424242";
    EXPECT_EQ(target.received(), expected);
}

// The wrong title differs from the right one only by its leading blank. In the row that keeps
// blanks, the expected line has two blanks after 1010: the peer's separator and the first
// character of the text.
INSTANTIATE_TEST_SUITE_P(
    Rows, WinbusTool,
    ::testing::Values(
        ToolRow{"find present", {"find", "Target32WClass"}, 0, nullptr},
        ToolRow{"find by title", {"find", "Target32WClass", "--title", " Target"}, 0, nullptr},
        ToolRow{
            "find by a wrong title", {"find", "Target32WClass", "--title", "Target"}, 1, nullptr},
        ToolRow{"find absent", {"find", "Nobody32WClass"}, 1, nullptr},
        ToolRow{"post", {"post", "Target32WClass", "1135"}, 0, "command 1135"},
        ToolRow{"post to an absent window", {"post", "Nobody32WClass", "1135"}, 1, nullptr},
        ToolRow{"post a word instead of an id", {"post", "Target32WClass", "go"}, 2, nullptr},
        ToolRow{"post without an id", {"post", "Target32WClass"}, 2, nullptr},
        ToolRow{"set text keeps blanks",
                {"settext", "Target32WClass", "1010", " http://a b/^1^2 "},
                0,
                "settext 1010  http://a b/^1^2 "},
        ToolRow{"set text with a bad control", {"settext", "Target32WClass", "x", "t"}, 2, nullptr},
        ToolRow{"add string",
                {"addstring", "Target32WClass", "574", "10.0.0.7"},
                0,
                "addstring 574 10.0.0.7"},
        ToolRow{"add string to an absent window",
                {"addstring", "Nobody32WClass", "574", "x"},
                1,
                nullptr},
        ToolRow{"close", {"close", "Target32WClass"}, 0, "close"},
        ToolRow{"close by title", {"close", "--title", " Target", "Target32WClass"}, 0, "close"},
        ToolRow{"destroy absent", {"destroy", "Nobody32WClass"}, 1, nullptr},
        ToolRow{"wait for a present window", {"wait", "Target32WClass", "3000"}, 0, nullptr},
        ToolRow{"wait for an absent window", {"wait", "Nobody32WClass", "100"}, 1, nullptr},
        ToolRow{"wait with a negative time", {"wait", "Target32WClass", "-5"}, 2, nullptr},
        ToolRow{"unknown command", {"poke", "Target32WClass"}, 2, nullptr},
        ToolRow{"no arguments", {}, 2, nullptr},
        ToolRow{"title without a value", {"find", "Target32WClass", "--title"}, 2, nullptr},
        ToolRow{"too many arguments", {"close", "Target32WClass", "now"}, 2, nullptr}));

TEST(WinbusToolLife, DestroyEndsTheWindowAndVisibleReportsItsState)
{
    TestRoot root;
    WinbusPeer browser({"--class", "ToveraBrowsr", "--hidden"});
    ASSERT_TRUE(browser.waitReady());
    QByteArray out;
    // A hidden window still gives exit code 0, because the code tells whether the window was found
    // and the state is in the output.
    EXPECT_EQ(runTool({"visible", "ToveraBrowsr"}, &out), 0);
    EXPECT_EQ(out, "hidden\n");
    EXPECT_EQ(runTool({"visible", "Nobody32WClass"}), 1);
    EXPECT_EQ(runTool({"destroy", "ToveraBrowsr"}), 0);
    ASSERT_TRUE(browser.waitExit());
    EXPECT_EQ(runTool({"find", "ToveraBrowsr"}), 1);
}

TEST(WinbusToolLife, WaitReturnsOnceTheWindowComesUp)
{
    TestRoot root;
    QProcess tool;
    tool.start(QStringLiteral(TV_WINBUS_TOOL), {"wait", "Late32WClass", "20000"});
    // The tool is started before the window, so it has to notice the window while already waiting.
    ASSERT_TRUE(tool.waitForStarted(5000));
    WinbusPeer late({"--class", "Late32WClass"});
    ASSERT_TRUE(late.waitReady());
    // The limit here is shorter than the tool's own 20 seconds, so running out the tool's time
    // cannot pass.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.state() == QProcess::NotRunning; }, 15000))
        << "well before its 20 s limit";
    EXPECT_EQ(tool.exitCode(), 0);
}

} // namespace
