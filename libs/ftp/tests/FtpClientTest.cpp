// The client against a real FTP host (pyftpdlib on loopback).

#include "FtpTestSupport.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ftptest;

namespace
{

class RealHostTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.ok()) << "pyftpdlib did not start"; }
    void TearDown() override
    {
        if (ctrl != TV_INVALID_SOCKET)
            DoClose(nullptr, ctrl);
        close_fx(nullptr);
    }

    // Stores the account in the library and points the settings at the host.
    void account(const char* password = kPassword)
    {
        storeAccount(kRealHost, password);
        useFtpPort(host.port());
    }
    // A logged-in control connection of our own.
    TvSocket open()
    {
        account();
        ctrl = DoConnect(log.get(), kRealHost);
        return ctrl;
    }
    QString local(const QString& name) const
    {
        return root.path(QStringLiteral("Message/") + name);
    }

    tvtest::TestRoot root;
    RealHost host;
    ProgressLog log;
    TvSocket ctrl = TV_INVALID_SOCKET;
};

QByteArray everyByte(int size)
{
    QByteArray b;
    for (int i = 0; i < size; ++i)
        b.append(char(i % 256));
    b.append("\r\n\n\r\n");
    return b;
}

TEST_F(RealHostTest, LogsInWithTheSharedAccountAndHidesThePassword)
{
    account();
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_TRUE(log.has("You are connected!"));
    EXPECT_TRUE(log.has("PTVR ..."));
    EXPECT_TRUE(log.has("USER Tovlets"));
    EXPECT_FALSE(log.anyContains(kPassword));
    EXPECT_EQ(close_fx(log.get()), 0);
    EXPECT_TRUE(log.has("QUIT"));
    // A second connection after the first ended.
    EXPECT_EQ(connect_fx(log.get()), 1);
}

TEST_F(RealHostTest, AWrongPasswordIsALogonFailure)
{
    account("not-the-password");
    EXPECT_EQ(connect_fx(log.get()), 0);
    EXPECT_TRUE(log.has("logon failure, so quitting"));
    EXPECT_TRUE(log.has("You are NOT connected!"));
    // Nothing is left connected: the next attempt with the right password works.
    account();
    EXPECT_EQ(connect_fx(log.get()), 1);
}

TEST_F(RealHostTest, AMultiLineReplyIsReadWhole)
{
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    EXPECT_EQ(command(log.get(), ctrl, "HELP"), 2);
    EXPECT_EQ(log.texts().back(), "214 Help command successful.");
    // Nothing of it is left over for the next command.
    EXPECT_EQ(qcommand(log.get(), ctrl, "NOOP"), 200);
}

struct ClassRow {
    const char* note;
    const char* command;
    int cls;
    int code;
};
void PrintTo(const ClassRow& r, std::ostream* os)
{
    *os << r.note;
}

class ReplyClassTest : public RealHostTest, public ::testing::WithParamInterface<ClassRow>
{
};

TEST_P(ReplyClassTest, GivesTheClassOfTheReply)
{
    const ClassRow& row = GetParam();
    ASSERT_TRUE(writeAll(host.path("old.tvt"), "x"));
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    EXPECT_EQ(command(log.get(), ctrl, "%s", row.command), row.cls);
    EXPECT_EQ(qcommand(log.get(), ctrl, "%s", row.command), row.code);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ReplyClassTest,
    ::testing::Values(ClassRow{"done", "NOOP", 2, 200},
                      ClassRow{"550 is kept whole", "CWD no-such-folder", 550, 550},
                      ClassRow{"550 for a missing file", "SIZE missing.tvt", 550, 550},
                      ClassRow{"another 5xx is class 5", "TYPE Z", 5, 504},
                      ClassRow{"more needed", "RNFR old.tvt", 3, 350},
                      ClassRow{"syntax error", "RNFR", 5, 501},
                      ClassRow{"unknown command", "XYZZ", 5, 500}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(RealHostTest, ATextFileTravelsInAsciiAndABinaryOneByteExactAcrossConnections)
{
    account();
    // A text file (CR LF on disk) goes up in ASCII.
    ASSERT_TRUE(writeAll(local("note.tvt"), "hello\r\nworld\r\n"));
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_EQ(login_send(log.get(), "note.tvt", 'A'), 1);
    // A binary file: every byte value and stray line ends.
    const QByteArray bytes = everyByte(1000);
    ASSERT_TRUE(writeAll(local("voice.tvv"), bytes));
    EXPECT_EQ(login_send(log.get(), "voice.tvv", 'I'), 1);
    close_fx(log.get());
    EXPECT_EQ(readAll(host.path("voice.tvv")), bytes);
    EXPECT_EQ(readAll(host.path("note.tvt")), "hello\nworld\n");

    // A new connection starts in the host's default type (ASCII): the first binary transfer
    // must say TYPE I again or the bytes would change on the way.
    QFile::remove(local("voice.tvv"));
    log.clear();
    ASSERT_EQ(connect_fx(log.get()), 1);
    login_retrieve(log.get(), "voice.tvv");
    EXPECT_TRUE(log.has("TYPE I"));
    EXPECT_EQ(readAll(local("voice.tvv")), bytes);

    // And back in ASCII, line ends as the disk has them.
    QFile::remove(local("note.tvt"));
    EXPECT_EQ(qcommand(log.get(), TV_INVALID_SOCKET, "NOOP"), 0);
    close_fx(log.get());
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    EXPECT_EQ(RetrieveFile(log.get(), ctrl, "RETR note.tvt", "note.tvt", "", 'A'), 2);
    EXPECT_EQ(readAll(local("note.tvt")), "hello\r\nworld\r\n");
}

TEST_F(RealHostTest, AMissingFileIs550AndCreatesNothing)
{
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    EXPECT_EQ(RetrieveFile(log.get(), ctrl, "RETR gone.tvt", "gone.tvt", "", 'I'), 0);
    EXPECT_FALSE(QFile::exists(local("gone.tvt")));
    EXPECT_TRUE(log.anyContains("550 "));
}

TEST_F(RealHostTest, TheListingArrivesInVjunk)
{
    ASSERT_TRUE(writeAll(host.path("Ann-1-2-2024-9.tvt"), "hi"));
    ASSERT_TRUE(QDir(host.home()).mkdir(QStringLiteral("folder.tvv")));
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    EXPECT_EQ(DoDirList(log.get(), ctrl, "LIST"), 2);
    const QByteArray listing = readAll(local("Vjunk"));
    QByteArrayList names, kinds;
    for (QByteArray line : listing.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        kinds << line.left(1);
        names << QByteArray(FindName(line.data()));
    }
    EXPECT_TRUE(names.contains("Ann-1-2-2024-9.tvt")) << listing.constData();
    EXPECT_TRUE(names.contains("folder.tvv"));
    EXPECT_TRUE(kinds.contains("d"));
    EXPECT_TRUE(listing.contains("\r\n")) << "ASCII listing keeps CR LF";
}

struct ReportRow {
    const char* note;
    int size;
    const char* text;
};
void PrintTo(const ReportRow& r, std::ostream* os)
{
    *os << r.note;
}

class TransferReportTest : public RealHostTest, public ::testing::WithParamInterface<ReportRow>
{
};

TEST_P(TransferReportTest, ReportsTheTransferInItsOwnWords)
{
    const ReportRow& row = GetParam();
    ASSERT_TRUE(writeAll(host.path("data.tvv"), QByteArray(row.size, 'x')));
    account();
    ASSERT_EQ(connect_fx(log.get()), 1);
    login_retrieve(log.get(), "data.tvv");
    EXPECT_TRUE(log.has(row.text)) << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(log.has("Receiving Data From Tovera"));
    EXPECT_TRUE(log.has("PMPZ ..."));
    EXPECT_TRUE(log.has("OK..."));
    EXPECT_TRUE(log.has(std::to_string(row.size)));
    EXPECT_FALSE(log.anyContains("PORT"));
    EXPECT_TRUE(log.anyContains("] accept from Tovera ..."));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, TransferReportTest,
    ::testing::Values(
        ReportRow{"1024 bytes: bits per second", 1024,
                  "Received 1024 bytes in 1 secs, 8192 bps, transfer succeeded"},
        ReportRow{"1025 bytes: kilobytes", 1025,
                  "1025 bytes received in 1.00 seconds, (1.00Kbytes/sec), transfer succeeded"}),
    [](const auto& info) { return info.index == 0 ? std::string("Bps") : std::string("KBytes"); });

TEST_F(RealHostTest, TheConnectingStepsAreShown)
{
    account();
    ASSERT_EQ(connect_fx(log.get()), 1);
    const auto t = log.texts();
    ASSERT_GE(t.size(), 4u);
    EXPECT_EQ(t[0], "Connecting Tovera!");
    EXPECT_EQ(t[1], "Connecting Tovera!");
    EXPECT_EQ(t[2], "C  o  n  n  e  c  t  i  n  g");
    EXPECT_EQ(t[3], "Connecting ...");
    EXPECT_TRUE(log.has("220 Tovera test host ready."));
}

TEST_F(RealHostTest, ANameThatIsNotAPlainFileNameIsNeitherSentNorFetched)
{
    account();
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_EQ(login_send(log.get(), "../Data/Service.ini", 'I'), 0);
    EXPECT_FALSE(log.anyContains("STOR"));
    login_retrieve(log.get(), "../escape.tvt");
    EXPECT_FALSE(log.anyContains("RETR"));
}

struct NameRow {
    const char* note;
    const char* line;
    const char* name;
};
void PrintTo(const NameRow& r, std::ostream* os)
{
    *os << r.note;
}

class FindNameTest : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(FindNameTest, TakesTheLastWord)
{
    QByteArray line(GetParam().line);
    EXPECT_STREQ(FindName(line.data()), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FindNameTest,
    ::testing::Values(NameRow{"unix listing", "-rw-r--r-- 1 o g 12 Jan 01 10:00 Ann-1-2-2024-9.tvt",
                              "Ann-1-2-2024-9.tvt"},
                      NameRow{"trailing blanks and CR LF",
                              "-rw 1 o g 12 Jan 01 10:00 a.tvt  \t\r\n", "a.tvt"},
                      NameRow{"tabs only", "-rw\t12\tb.tvv", "b.tvv"},
                      NameRow{"several blanks before the name", "-rw 12     c.tvt", "c.tvt"},
                      NameRow{"no blank at all", "lonely.tvt", "lonely.tvt"},
                      NameRow{"short line keeps its end", "a\n", "a\n"}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

TEST_F(RealHostTest, SendingALocalFileThatIsMissingFailsAndLeavesTheHostsFileAlone)
{
    ASSERT_TRUE(writeAll(host.path("Me.tvm"), "1"));
    ASSERT_FALSE(QFile::exists(local("Me.tvm")));
    account();
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_EQ(login_send(log.get(), "Me.tvm", 'A'), 0);
    EXPECT_TRUE(log.has("Failed to Open File")) << ::testing::PrintToString(log.texts());
    EXPECT_FALSE(log.anyContains("STOR")) << "nothing is announced";
    EXPECT_EQ(readAll(host.path("Me.tvm")), "1");
    // The control connection is still in step.
    EXPECT_EQ(qcommand(log.get(), TV_INVALID_SOCKET, "NOOP"), 0);
    EXPECT_EQ(remote_cwd_fx(log.get(), "/"), 1);
}

// The running byte count a transfer shows after each block.
bool isByteCount(const std::string& text)
{
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST_F(RealHostTest, ALocalFileThatCannotBeCreatedIsStillDrainedAndTheTransferFails)
{
    // Larger than the connection's buffers: a receiver that stopped reading would leave the
    // host unable to finish, and its final reply would not be "226".
    const int size = 3 * 1024 * 1024;
    ASSERT_TRUE(writeAll(host.path("big.tvv"), QByteArray(size, 'b')));
    ASSERT_TRUE(QDir().mkpath(local("big.tvv"))); // a folder where the file should go
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    EXPECT_EQ(RetrieveFile(log.get(), ctrl, "RETR big.tvv", "big.tvv", "", 'I'), 2);
    const int failed = log.indexOf("Failed to Open File...");
    ASSERT_GE(failed, 0);
    EXPECT_GT(log.indexOf("Still Failed to Open File..."), failed);
    EXPECT_TRUE(log.has(std::to_string(size))) << "every byte was read off the connection";
    EXPECT_TRUE(log.anyContains(std::to_string(size) + " bytes received in "));
    EXPECT_TRUE(log.anyContains("transfer failed"));
    EXPECT_FALSE(log.anyContains("transfer succeeded"));
    EXPECT_TRUE(QFileInfo(local("big.tvv")).isDir());
    // The control connection is still in step: the next command gets its own reply.
    EXPECT_EQ(qcommand(log.get(), ctrl, "NOOP"), 200);
}

TEST_F(RealHostTest, ACallMadeWhileATransferRunsIsRefusedAndTheTransferGoesOn)
{
    const QByteArray bytes = everyByte(200 * 1024);
    ASSERT_TRUE(writeAll(host.path("voice.tvv"), bytes));
    ASSERT_TRUE(writeAll(local("other.tvt"), "other"));
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    int nestedRetrieve = -2, nestedSend = -2;
    log.hookUntil([&](const std::string& text) {
        if (!isByteCount(text))
            return false;
        nestedRetrieve = RetrieveFile(log.get(), ctrl, "RETR other.tvt", "other2.tvt", "", 'I');
        nestedSend = SendFile(log.get(), ctrl, "STOR other.tvt", "other.tvt", 'I');
        return true;
    });
    EXPECT_EQ(RetrieveFile(log.get(), ctrl, "RETR voice.tvv", "voice.tvv", "", 'I'), 2);
    EXPECT_EQ(nestedRetrieve, 0);
    EXPECT_EQ(nestedSend, 0);
    EXPECT_TRUE(log.has("command in process, ignored"));
    EXPECT_TRUE(log.has("Sending Error"));
    EXPECT_FALSE(log.anyContains("other.tvt")) << "neither command went out";
    EXPECT_FALSE(QFile::exists(host.path("other.tvt")));
    EXPECT_FALSE(QFile::exists(local("other2.tvt")));
    EXPECT_TRUE(readAll(local("voice.tvv")) == bytes);
    EXPECT_EQ(qcommand(log.get(), ctrl, "NOOP"), 200);
}

struct SendingErrorRow {
    const char* note;
    int (*run)(TvProgress* w, TvSocket ctrl);
};
void PrintTo(const SendingErrorRow& r, std::ostream* os)
{
    *os << r.note;
}

class SendingErrorTest : public RealHostTest, public ::testing::WithParamInterface<SendingErrorRow>
{
};

TEST_P(SendingErrorTest, ShowsSendingErrorAndSendsNothing)
{
    ASSERT_TRUE(writeAll(local("a.tvt"), "a"));
    ASSERT_NE(open(), TV_INVALID_SOCKET);
    log.clear();
    EXPECT_EQ(GetParam().run(log.get(), ctrl), 0);
    EXPECT_TRUE(log.has("Sending Error")) << ::testing::PrintToString(log.texts());
    EXPECT_FALSE(log.anyContains("STOR"));
    EXPECT_EQ(QDir(host.home()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(qcommand(log.get(), ctrl, "NOOP"), 200);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SendingErrorTest,
                         ::testing::Values(SendingErrorRow{"no control connection",
                                                           [](TvProgress* w, TvSocket) {
                                                               return SendFile(w, TV_INVALID_SOCKET,
                                                                               "STOR a.tvt",
                                                                               "a.tvt", 'I');
                                                           }},
                                           SendingErrorRow{"a command too long to send whole",
                                                           [](TvProgress* w, TvSocket ctrl) {
                                                               const QByteArray name(1100, 'a');
                                                               return command(w, ctrl, "STOR %s",
                                                                              name.constData());
                                                           }}),
                         [](const auto& info) {
                             return info.index == 0 ? std::string("NoControl")
                                                    : std::string("TooLong");
                         });

TEST_F(RealHostTest, ClosingWhileATransferRunsWaitsForTheHostsAnswerToTheAbort)
{
    // Far more than the connection's buffers hold, so the transfer is still running when the
    // close comes.
    ASSERT_TRUE(writeAll(host.path("huge.tvv"), QByteArray(48 * 1024 * 1024, 'h')));
    account();
    ASSERT_EQ(connect_fx(log.get()), 1);
    log.hookUntil([&](const std::string& text) {
        if (!isByteCount(text))
            return false;
        close_fx(log.get());
        return true;
    });
    login_retrieve(log.get(), "huge.tvv");
    const int waitText = log.indexOf("Waiting for Abort Response message. (550)\n");
    const int got = log.indexOf("Got abort response = 550 \n");
    ASSERT_GE(waitText, 0) << ::testing::PrintToString(log.texts());
    ASSERT_GT(got, waitText);
    // Between the two: the host's own answer, read off the control connection.
    const auto texts = log.texts();
    bool answered = false;
    for (int i = waitText + 1; i < got; ++i)
        answered =
            answered || (texts[size_t(i)].size() >= 4 &&
                         isByteCount(texts[size_t(i)].substr(0, 3)) && texts[size_t(i)][3] == ' ');
    EXPECT_TRUE(answered) << ::testing::PrintToString(texts);
    EXPECT_FALSE(log.anyContains("transfer succeeded")) << "the close cut the transfer off";
    // The library's connection is gone: a new call connects afresh.
    log.clear();
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_TRUE(log.has("You are connected!"));
}

} // namespace
