/*
 * Drives the browser hand-off functions from the main window's side and compares the exact
 * messages that reach each window. The fixture listens as the main window and records its
 * commands, while the browser is either a WinbusPeer already running or a script that the code
 * under test has to start. Results come back through callbacks, so the tests keep the event loop
 * turning with qWaitFor until the callback, the browser's log or the main window's command
 * arrives.
 */
#include "tv/ShowInBrowser.h"
#include "TestRoot.h"
#include "WinbusPeer.h"
#include "tv/Winbus.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace
{

using tvtest::TestRoot;
using tvtest::WinbusPeer;

// A stand-in main window in the test process and, on demand, a stand-in Tv_Browser program
// in the install root that logs what its window receives.
class ShowInBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The main window must be listening before a test starts a hand-off, or the command sent
        // to it would have no receiver.
        ASSERT_TRUE(main_.listen());
        QObject::connect(&main_, &tv::WinbusEndpoint::command,
                         [this](int id) { mainCommands_ << id; });
    }
    void TearDown() override
    {
        // A browser this test started ends with it.
        if (tv::winbus::postDestroy("ToveraBrowsr")) {
            // Waits until the window name is gone; otherwise the next test could find this browser
            // and take it for its own.
            EXPECT_TRUE(QTest::qWaitFor([] { return !tv::winbus::find("ToveraBrowsr"); }, 5000));
        }
    }

    void placeBrowserProgram()
    {
        QFile f(root_.path("Tv_Browser"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The shell expands $TOVERA_ROOT when the script runs, so the log lands where browserLog()
        // looks, and "$@" passes on the starter's own arguments. With exec the peer replaces the
        // shell instead of running as its child.
        f.write("#!/bin/sh\nexec '" + QFile::encodeName(tvtest::peerProgram()) +
                "' --class ToveraBrowsr --log \"$TOVERA_ROOT/browser.log\" --lifetime 30000 "
                "\"$@\"\n");
        // Closing flushes the script to disk before anything can try to run it.
        f.close();
        ASSERT_TRUE(f.setPermissions(f.permissions() | QFile::ExeOwner));
    }
    QStringList browserLog()
    {
        QFile f(root_.path("browser.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        // The piece after the last newline is dropped, be it empty or a line still being written:
        // "ready\nsett" gives just "ready". Splitting an empty file still gives one empty piece,
        // so there is something to remove.
        lines.removeLast();
        return lines;
    }
    bool waitBrowserLog(qsizetype n)
    {
        // Waits for at least n lines; the callers then compare the whole log, so surplus lines
        // already written fail the test.
        return QTest::qWaitFor([&] { return browserLog().size() >= n; }, 10000);
    }
    // Runs a hand-off to its end; nullopt when it never finished.
    template <typename Start> std::optional<bool> finish(Start start)
    {
        std::optional<bool> result;
        start([&](bool found) { result = found; });
        // The callback may run inside start() or later from the event loop; both are seen here.
        // After a timeout the nullopt equals neither true nor false, so a comparison with either
        // fails.
        return QTest::qWaitFor([&] { return result.has_value(); }, 10000) ? result : std::nullopt;
    }

    TestRoot root_;
    // Declared after root_, so it is built once the root exists and is destroyed before it.
    tv::WinbusEndpoint main_{QStringLiteral("TheMain32WClass")};
    QList<int> mainCommands_;
};

// The carets and what follows them must reach the browser unchanged, as part of one text.
constexpr const char* address = "http://10.0.0.9:1360/P1.htm^Bob^123";

TEST_F(ShowInBrowserTest, StartsAnAbsentBrowserThenHandsItTheAddress)
{
    placeBrowserProgram();
    std::optional<bool> found;
    tv::showInBrowser(address, [&](bool f) { found = f; });
    EXPECT_FALSE(found.has_value()) << "the caller is not held while the browser starts";
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    EXPECT_TRUE(*found);
    ASSERT_TRUE(waitBrowserLog(3));
    // The address has to precede command 1135, so the text is in place when the command arrives.
    EXPECT_EQ(browserLog(),
              QStringList({"ready", QStringLiteral("settext 1010 ") + address, "command 1135"}));
    // The main window's command travels separately from the callback and the browser's log, so it
    // needs its own wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainCommands_.isEmpty(); }, 5000));
    EXPECT_EQ(mainCommands_, QList<int>({911}));
}

// The three calls are made without returning to the event loop, so the later two arrive while the
// start is pending. The hide must queue behind it and report true; with no browser and no start
// pending it would report false at once. A single "ready" and a single 911 show that one start
// served all three.
TEST_F(ShowInBrowserTest, HandOffsAskedForWhileTheBrowserStartsFollowInOrder)
{
    placeBrowserProgram();
    std::optional<bool> last;
    tv::showInBrowser("http://a/1");
    tv::showInBrowser("http://a/2");
    tv::hideBrowser([&](bool f) { last = f; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return last.has_value(); }, 10000));
    EXPECT_TRUE(*last);
    ASSERT_TRUE(waitBrowserLog(6));
    EXPECT_EQ(browserLog(),
              QStringList({"ready", "settext 1010 http://a/1", "command 1135",
                           "settext 1010 http://a/2", "command 1135", "command 1132"}))
        << "one browser started, every step in the order asked";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainCommands_.isEmpty(); }, 5000));
    EXPECT_EQ(mainCommands_, QList<int>({911}));
}

// With the window already up and visible, neither command 1133 nor the main window's 911 may be
// sent.
TEST_F(ShowInBrowserTest, ARunningShownBrowserOnlyGetsTheAddress)
{
    WinbusPeer browser({"--class", "ToveraBrowsr"});
    ASSERT_TRUE(browser.waitReady());
    EXPECT_EQ(finish([](auto done) { tv::showInBrowser(address, done); }), true);
    ASSERT_TRUE(browser.waitReceived(2));
    EXPECT_EQ(browser.received(),
              QStringList({QStringLiteral("settext 1010 ") + address, "command 1135"}));
    EXPECT_TRUE(mainCommands_.isEmpty()) << "the main window's browser flag stays as it is";
    EXPECT_FALSE(QFile::exists(root_.path("browser.log"))) << "no second browser";
}

// Showing a hidden window counts as a change for the main window, so 911 is sent here although no
// program was started.
TEST_F(ShowInBrowserTest, ARunningHiddenBrowserIsShownFirst)
{
    WinbusPeer browser({"--class", "ToveraBrowsr", "--hidden"});
    ASSERT_TRUE(browser.waitReady());
    EXPECT_EQ(finish([](auto done) { tv::showInBrowser(address, done); }), true);
    ASSERT_TRUE(browser.waitReceived(3));
    EXPECT_EQ(
        browser.received(),
        QStringList({"command 1133", QStringLiteral("settext 1010 ") + address, "command 1135"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainCommands_.isEmpty(); }, 5000));
    EXPECT_EQ(mainCommands_, QList<int>({911}));
}

TEST_F(ShowInBrowserTest, ABrowserThatNeverComesUpStillFlipsTheMainWindowsFlag)
{
    // No Tv_Browser in the root: the start fails silently, the wait runs out, the main window
    // is told as after any start, and nothing else is sent.
    EXPECT_EQ(finish([](auto done) { tv::showInBrowser(address, done); }), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainCommands_.isEmpty(); }, 5000));
    EXPECT_EQ(mainCommands_, QList<int>({911}));
}

// Each step runs to its end through finish() before the next begins, so the log order is fixed.
// Hide and close report false without a browser and start none, which is why the log begins with
// the "ready" that the first show causes.
TEST_F(ShowInBrowserTest, MainWindowCommandsReachTheBrowser)
{
    EXPECT_EQ(finish([](auto done) { tv::hideBrowser(done); }), false) << "no browser yet";
    EXPECT_EQ(finish([](auto done) { tv::closeBrowser(done); }), false);
    placeBrowserProgram();
    EXPECT_EQ(finish([](auto done) { tv::showBrowser(done); }), true) << "started, then shown";
    EXPECT_EQ(finish([](auto done) { tv::hideBrowser(done); }), true);
    EXPECT_EQ(finish([](auto done) { tv::showBrowser(done); }), true);
    EXPECT_EQ(finish([](auto done) { tv::closeBrowser(done); }), true);
    ASSERT_TRUE(waitBrowserLog(5));
    EXPECT_EQ(browserLog(), QStringList({"ready", "command 1133", "command 1132", "command 1133",
                                         "command 1131"}));
    EXPECT_TRUE(mainCommands_.isEmpty()) << "the main window keeps its own LED for these";
}

} // namespace
