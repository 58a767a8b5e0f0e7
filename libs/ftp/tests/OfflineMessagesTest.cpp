// The offline message store end to end: a real FTP host, real files in a temporary install
// root.

#include "FtpTestSupport.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ftptest;

namespace
{

// GoogleTest builds a new fixture for each test, so every test starts with its own install root,
// host and log. Folder numbers on the host therefore need not differ between tests.
class OfflineMessagesTest : public ::testing::Test
{
protected:
    // The host's port is known only once it runs, so it is checked first and then handed to the
    // library. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(host.ok()) << "pyftpdlib did not start";
        useFtpPort(host.port());
    }
    // Runs even after a failed assertion in the test body, so a broken test still closes the
    // library's session before the next one.
    void TearDown() override { close_fx(nullptr); }

    // Voice and text are file names inside the local Message folder, not paths. An empty string
    // means there is no such file to send.
    int send(const char* folder, const char* voice, const char* text)
    {
        return func32_SendOffLineMessage(log.get(), kRealHost, "Tovlets", kPassword, folder, voice,
                                         text);
    }
    int collect(const char* folder)
    {
        return func32_GetOffLineMessage(log.get(), kRealHost, "Tovlets", kPassword, folder, "tvv",
                                        "tvt");
    }
    // Passes no progress log, so a check leaves nothing in the log that other assertions read.
    int check(const char* folder)
    {
        return func32_ChakOffLineMessage(nullptr, kRealHost, "Tovlets", kPassword, folder);
    }
    QString local(const QString& name) const
    {
        return root.path(QStringLiteral("Message/") + name);
    }
    QString remote(const QString& name) const { return host.path(name); }
    // Splitting at "\n" leaves "\r" on each line and an empty last element after the final line
    // end: "Yes\r\n" gives "Yes\r" and "". The tests take both off before comparing the names.
    QByteArrayList messageList() const
    {
        return readAll(local(QStringLiteral("Message.tvm"))).split('\n');
    }

    // Declared first so that it is destroyed last, after the host and the log.
    tvtest::TestRoot root;
    RealHost host;
    ProgressLog log;
};

// 210 bytes with no value repeated, since 37 is odd. They include 0, 10 (at i = 194) and 13 (at i
// = 201), so a transfer that rewrote line ends or stopped at a zero byte would fail the
// comparison.
const QByteArray kVoice = [] {
    QByteArray b;
    for (int i = 0; i < 3 * 70; ++i)
        b.append(char((i * 37) % 256));
    return b;
}();

TEST_F(OfflineMessagesTest, ASendToATovletWithoutAFolderCreatesItAndRaisesTheFlag)
{
    ASSERT_TRUE(writeAll(local("Ann-3-4-2024-17.tvv"), kVoice));
    ASSERT_TRUE(writeAll(local("Ann-3-4-2024-17.tvt"), "See you\r\nsoon"));
    EXPECT_EQ(send("42", "Ann-3-4-2024-17.tvv", "Ann-3-4-2024-17.tvt"), 1);
    EXPECT_EQ(readAll(remote("42/Ann-3-4-2024-17.tvv")), kVoice);
    EXPECT_EQ(readAll(remote("42/Ann-3-4-2024-17.tvt")), "See you\r\nsoon");
    EXPECT_EQ(readAll(remote("42/Me.tvm")), "1");
    // The flag is raised on the host only; no copy of it may remain in the local Message folder.
    EXPECT_FALSE(QFile::exists(local("Me.tvm")));
    EXPECT_TRUE(log.has("MKD 42"));
}

TEST_F(OfflineMessagesTest, ASendWithNoFilesStillRaisesTheFlag)
{
    EXPECT_EQ(send("43", "", ""), 1);
    // Comparing the whole file list shows that the empty names did not create files of their own.
    EXPECT_EQ(QDir(remote("43")).entryList(QDir::Files), QStringList{QStringLiteral("Me.tvm")});
    EXPECT_EQ(readAll(remote("43/Me.tvm")), "1");
}

TEST_F(OfflineMessagesTest, CallsKeepTheirTransientFilesToThemselves)
{
    // Another program's copies of the flag and the listing, in the middle of its own call.
    ASSERT_TRUE(writeAll(local("Me.tvm"), "another program's flag"));
    ASSERT_TRUE(writeAll(local("Vjunk"), "another program's listing"));
    ASSERT_TRUE(writeAll(local("Ann-3-4-2024-17.tvt"), "hello"));
    // The flag is followed through a full cycle: the send raises it, the check reads 1, the
    // collection lowers it and the next check reads 0. Each step needs the one before.
    ASSERT_EQ(send("70", "", "Ann-3-4-2024-17.tvt"), 1);
    EXPECT_EQ(check("70"), 1);
    ASSERT_EQ(collect("70"), 1);
    EXPECT_EQ(check("70"), 0);
    EXPECT_EQ(readAll(local("Me.tvm")), "another program's flag");
    EXPECT_EQ(readAll(local("Vjunk")), "another program's listing");
    // Whatever working files the calls made must be gone when they return.
    EXPECT_EQ(QDir(local("")).entryList({QStringLiteral("*.work")}, QDir::Files), QStringList{});
}

TEST_F(OfflineMessagesTest, ASendFromWorkingFilesStoresThemUnderTheirMessageNames)
{
    ASSERT_TRUE(writeAll(local("rec1.work"), kVoice));
    ASSERT_TRUE(writeAll(local("text1.work"), "typed"));
    // The files go in pairs, the local name and then the name on the host: voice first, text
    // second.
    EXPECT_EQ(func32_SendOffLineMessageAs(log.get(), kRealHost, "Tovlets", kPassword, "71",
                                          "rec1.work", "Ann-3-4-2024-17.tvv", "text1.work",
                                          "Ann-3-4-2024-17.tvt"),
              1);
    EXPECT_EQ(readAll(remote("71/Ann-3-4-2024-17.tvv")), kVoice);
    EXPECT_EQ(readAll(remote("71/Ann-3-4-2024-17.tvt")), "typed");
    EXPECT_EQ(readAll(remote("71/Me.tvm")), "1");
    // A host name that is not a plain file name is not sent.
    EXPECT_EQ(func32_SendOffLineMessageAs(log.get(), kRealHost, "Tovlets", kPassword, "72",
                                          "text1.work", "../72.tvt", "", ""),
              1);
    // The refused name does not fail the call: it still returns 1, and the folder gets its flag
    // and nothing else.
    EXPECT_EQ(QDir(remote("72")).entryList(QDir::Files), QStringList{QStringLiteral("Me.tvm")});
    // Had "../72.tvt" been followed, the file would have landed here, one level above the folder.
    EXPECT_FALSE(QFile::exists(host.path(QStringLiteral("72.tvt"))));
}

TEST_F(OfflineMessagesTest, ASendWithTheWrongPasswordFails)
{
    EXPECT_EQ(func32_SendOffLineMessage(log.get(), kRealHost, "Tovlets", "wrong", "44", "", ""), 0);
    // The call must fail before it creates the folder.
    EXPECT_FALSE(QFile::exists(remote("44")));
}

TEST_F(OfflineMessagesTest, ACheckSaysOneUntilACollectionTakesTheMessages)
{
    ASSERT_TRUE(writeAll(local("Bo-1-12-2024-5.tvv"), kVoice));
    ASSERT_TRUE(writeAll(local("Bo-1-12-2024-5.tvt"), "hi"));
    ASSERT_EQ(send("50", "Bo-1-12-2024-5.tvv", "Bo-1-12-2024-5.tvt"), 1);
    // The sender's copies are removed so that the comparisons after the collection can succeed
    // only with files fetched from the host.
    QFile::remove(local("Bo-1-12-2024-5.tvv"));
    QFile::remove(local("Bo-1-12-2024-5.tvt"));
    // A sub-folder whose name matches is never collected; a name with both texts twice.
    ASSERT_TRUE(QDir(remote("50")).mkdir(QStringLiteral("old.tvv")));
    // This name contains both ".tvv" and ".tvt", so it matches both searches. It is stored once
    // but appears twice in the list compared below.
    ASSERT_TRUE(writeAll(remote("50/both.tvv.tvt"), "both"));

    EXPECT_EQ(check("50"), 1);
    // The check reads the flag without leaving a copy in the Message folder.
    EXPECT_FALSE(QFile::exists(local("Me.tvm")));
    EXPECT_EQ(collect("50"), 1);
    EXPECT_EQ(check("50"), 0);

    EXPECT_EQ(readAll(local("Bo-1-12-2024-5.tvv")), kVoice);
    EXPECT_EQ(readAll(local("Bo-1-12-2024-5.tvt")), "hi");
    EXPECT_EQ(readAll(local("both.tvv.tvt")), "both");
    QByteArrayList lines = messageList();
    // takeFirst and takeLast need a non-empty list, so a short one stops the test here.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.takeFirst(), "Yes\r");
    EXPECT_EQ(lines.takeLast(), "");
    // The order in which the host lists files is not part of the test, so the names are sorted
    // before comparing.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QByteArrayList{":Bo-1-12-2024-5.tvt\r", ":Bo-1-12-2024-5.tvv\r",
                                     ":both.tvv.tvt\r", ":both.tvv.tvt\r"}));
    // Collected files are deleted from the host; the flag file stays, now holding "0".
    EXPECT_EQ(QDir(remote("50")).entryList(QDir::Files), QStringList{QStringLiteral("Me.tvm")});
    EXPECT_EQ(readAll(remote("50/Me.tvm")), "0");
    EXPECT_TRUE(QDir(remote("50/old.tvv")).exists());
    EXPECT_FALSE(QFile::exists(local("Vjunk")));
    EXPECT_FALSE(QFile::exists(local("Me.tvm")));
}

TEST_F(OfflineMessagesTest, FilesThatAreNotMessagesStayOnTheHostNamedAndTheFlagGoesDown)
{
    ASSERT_TRUE(QDir(host.home()).mkdir(QStringLiteral("54")));
    ASSERT_TRUE(writeAll(remote("54/Me.tvm"), "1"));
    // 3145728 bytes, far above the 9520 that a voice message may have.
    ASSERT_TRUE(writeAll(remote("54/Huge-1-2-2024-9.tvv"), QByteArray(3 * 1024 * 1024, 'x')));
    // The blank in the name is what rules this file out; its size would be acceptable.
    ASSERT_TRUE(writeAll(remote("54/Bob Smith-1-2-2024-9.tvt"), "hi"));
    ASSERT_TRUE(writeAll(remote("54/Ann-3-4-2024-17.tvv"), kVoice));
    ASSERT_TRUE(writeAll(remote("54/Ann-3-4-2024-17.tvt"), "See you"));

    ASSERT_EQ(collect("54"), 1);
    EXPECT_EQ(readAll(local("Ann-3-4-2024-17.tvv")), kVoice);
    EXPECT_EQ(readAll(local("Ann-3-4-2024-17.tvt")), "See you");
    EXPECT_FALSE(QFile::exists(local("Huge-1-2-2024-9.tvv")));
    EXPECT_FALSE(QFile::exists(local("Bob Smith-1-2-2024-9.tvt")));
    EXPECT_FALSE(log.has("RETR Huge-1-2-2024-9.tvv")) << "its size was listed: never fetched";
    QByteArrayList lines = messageList();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.takeFirst(), "Yes\r");
    EXPECT_EQ(lines.takeLast(), "");
    // "!" marks a file left on the host and ":" a collected one. "!" sorts before ":", which gives
    // the order expected below.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (QByteArrayList{"!Bob Smith-1-2-2024-9.tvt\r", "!Huge-1-2-2024-9.tvv\r",
                                     ":Ann-3-4-2024-17.tvt\r", ":Ann-3-4-2024-17.tvv\r"}));
    QStringList kept = QDir(remote("54")).entryList(QDir::Files);
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"Bob Smith-1-2-2024-9.tvt", "Huge-1-2-2024-9.tvv", "Me.tvm"}));
    EXPECT_EQ(readAll(remote("54/Me.tvm")), "0");
    // Refused files still lie in the folder, yet the check answers from the flag, so they are not
    // announced again.
    EXPECT_EQ(check("54"), 0);
}

TEST_F(OfflineMessagesTest, CollectingAnEmptyFolderWritesOnlyYesAndLowersTheFlag)
{
    ASSERT_TRUE(QDir(host.home()).mkdir(QStringLiteral("51")));
    ASSERT_TRUE(writeAll(remote("51/Me.tvm"), "1"));
    EXPECT_EQ(collect("51"), 1);
    // "Yes" is written because the folder exists, even with no message to name after it.
    EXPECT_EQ(readAll(local("Message.tvm")), "Yes\r\n");
    EXPECT_EQ(readAll(remote("51/Me.tvm")), "0");
}

TEST_F(OfflineMessagesTest, CollectingAMissingFolderWritesNothing)
{
    // The result is 1 here as well, so a caller tells a missing folder from an empty one by the
    // absent Message.tvm.
    EXPECT_EQ(collect("52"), 1);
    EXPECT_FALSE(QFile::exists(local("Message.tvm")));
}

TEST_F(OfflineMessagesTest, ACheckWithoutAFlagOrFolderIsZero)
{
    ASSERT_TRUE(QDir(host.home()).mkdir(QStringLiteral("53")));
    // Three states give 0: a folder without a flag, no folder at all, and a flag that holds "0".
    EXPECT_EQ(check("53"), 0);
    EXPECT_EQ(check("no-such-folder"), 0);
    ASSERT_TRUE(writeAll(remote("53/Me.tvm"), "0"));
    EXPECT_EQ(check("53"), 0);
}

TEST_F(OfflineMessagesTest, ThePronFileMovesToTheWebFolder)
{
    ASSERT_TRUE(QDir(host.home()).mkdir(QStringLiteral("60")));
    ASSERT_TRUE(writeAll(remote("60/Pron.tvr"), "12^40^#"));
    EXPECT_EQ(func32_GetOffLinePron(log.get(), kRealHost, "Tovlets", kPassword, "60"), 0);
    EXPECT_EQ(readAll(root.path(QStringLiteral("Www/Pron.tvr"))), "12^40^#");
    // The file is moved, not copied: nothing stays behind in the Message folder.
    EXPECT_FALSE(QFile::exists(local("Pron.tvr")));
}

TEST_F(OfflineMessagesTest, AnExistingPronFileInTheWebFolderIsKept)
{
    ASSERT_TRUE(QDir(host.home()).mkdir(QStringLiteral("61")));
    ASSERT_TRUE(writeAll(remote("61/Pron.tvr"), "fetched"));
    ASSERT_TRUE(writeAll(root.path(QStringLiteral("Www/Pron.tvr")), "mine"));
    EXPECT_EQ(func32_GetOffLinePron(log.get(), kRealHost, "Tovlets", kPassword, "61"), 0);
    EXPECT_EQ(readAll(root.path(QStringLiteral("Www/Pron.tvr"))), "mine");
    // When the web folder already has the file, the fetched one is left in the Message folder, and
    // the result is 0 as in the move.
    EXPECT_EQ(readAll(local("Pron.tvr")), "fetched");
}

} // namespace
