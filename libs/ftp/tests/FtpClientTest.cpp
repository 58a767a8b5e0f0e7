// The client against a real FTP host (pyftpdlib on loopback).

#include "FtpTestSupport.h"
#include "TestRoot.h"

#include <QDir>
#include <QFile>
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

} // namespace
