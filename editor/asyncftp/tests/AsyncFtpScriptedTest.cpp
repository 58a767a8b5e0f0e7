// The client against a host that misbehaves on purpose: replies in odd pieces, refusals,
// silence, hang-ups, foreign data connections, short and long downloads.

#include "AsyncFtp.h"
#include "ClientProbe.h"
#include "FtpHosts.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace asyncftptest;
using tv::editor::AsyncFtp;

namespace
{

// The commands after the login and the folder commands, with PORT arguments dropped.
QByteArrayList afterLogin(const QByteArrayList& all)
{
    // The flag is tested before it is set, so "CWD 7" itself is left out. It is never cleared: if
    // the client logs in a second time, those login commands appear in the result as well.
    QByteArrayList out;
    bool in = false;
    for (const QByteArray& c : all) {
        // The port in the argument is chosen by the system for each listener, so the full command
        // could not be compared with a fixed text.
        if (in)
            out << (c.startsWith("PORT ") ? QByteArray("PORT") : c);
        if (c == "CWD 7")
            in = true;
    }
    return out;
}

// The host is not a member, because each test scripts its own. It must be created before client()
// is called, which reads the port from it.
class ScriptedTest : public ::testing::Test
{
protected:
    std::unique_ptr<AsyncFtp> client(const ScriptedHost& host,
                                     AsyncFtp::Variant variant = AsyncFtp::Variant::Editor)
    {
        auto ftp = std::make_unique<AsyncFtp>(variant);
        EXPECT_TRUE(ftp->configure(ScriptedHost::address(), "Tovlets", "pw", 7));
        // The member folder "/m" and the user number 7 decide the folder commands that the tests
        // expect: CWD /m, MKD 7, PWD, CWD 7. afterLogin() also relies on the 7.
        ftp->setFolders(root.path(variant == AsyncFtp::Variant::Editor ? "Www/" : "Data/"), "/m");
        ftp->setPort(host.port());
        return ftp;
    }
    QString www(const QString& name) const { return root.path(QStringLiteral("Www/") + name); }
    QString data(const QString& name) const { return root.path(QStringLiteral("Data/") + name); }

    tvtest::TestRoot root;
};

// A handler returns true when it has dealt with a command, even by staying silent, and false to
// leave the command to the host's usual answer.
struct FolderRow {
    const char* name;
    ScriptedHost::Handler handler;
};

class FolderRepliesTest : public ScriptedTest, public ::testing::WithParamInterface<FolderRow>
{
};

// However the replies are cut up or worded, the commands must come out in the same order, and the
// upload that follows must still arrive whole.
TEST_P(FolderRepliesTest, EntersTheUserFolderAndRunsTheRequest)
{
    ScriptedHost host(GetParam().handler);
    ASSERT_TRUE(writeAll(www("a.htm"), "page"));
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("a.htm", AsyncFtp::UploadBinary), 0);
    const QByteArrayList c = host.commands();
    EXPECT_EQ(c.mid(0, 6),
              QByteArrayList({"USER Tovlets", "PASS pw", "CWD /m", "MKD 7", "PWD", "CWD 7"}));
    EXPECT_EQ(host.stored(), QByteArrayList{"page"});
}

// The 550 only says that the folder is there already, so the client has to go on and enter it.
bool mkdExistsThenPwd(ScriptSession& s, const QByteArray& verb, const QByteArray&)
{
    if (verb == "MKD")
        s.reply("550 Folder exists."); // its own piece: written and flushed before PWD is read
    else if (verb == "PWD")
        s.reply("257 \"/m\" is the folder.");
    else
        return false;
    return true;
}

// MKD gets no answer until PWD has arrived, so this works only if the client sends PWD without
// waiting. Both replies then come in one piece and must be matched to the two commands in order.
bool bothAnswersInOnePiece(ScriptSession& s, const QByteArray& verb, const QByteArray&)
{
    if (verb == "MKD")
        return true; // answered together with PWD
    if (verb == "PWD") {
        s.raw("550 Folder exists.\r\n257 \"/m\" is the folder.\r\n");
        return true;
    }
    return false;
}

// In FtpReplyReader the first "230-" line opens a multi-line reply, the second is inner text
// because of its dash, and "230 Logged in." ends it. The " 250" line begins with a space, so it
// has no code, and only "257 End." closes the PWD reply.
bool multiLineWelcomeAndPwd(ScriptSession& s, const QByteArray& verb, const QByteArray&)
{
    if (verb == "PASS")
        s.raw("230-Welcome.\r\n230-Two lines of news.\r\n230 Logged in.\r\n");
    else if (verb == "PWD")
        s.raw("257-\"/m\"\r\n 250 this is no reply\r\n257 End.\r\n");
    else
        return false;
    return true;
}

// A 230 in answer to USER means that the login is already complete, so no PASS may follow.
bool userLoggedInAtOnce(ScriptSession& s, const QByteArray& verb, const QByteArray&)
{
    if (verb != "USER")
        return false;
    s.reply("230 No password needed.");
    return true;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FolderRepliesTest,
    ::testing::Values(FolderRow{"MkdRefusedAndPwdInSeparatePieces", mkdExistsThenPwd},
                      FolderRow{"MkdAndPwdAnswersInOnePiece", bothAnswersInOnePiece},
                      FolderRow{"MultiLineReplies", multiLineWelcomeAndPwd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScriptedTest, AUserAcceptedWithoutPasswordSendsNoPassword)
{
    ScriptedHost host(userLoggedInAtOnce);
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("gone.htm", AsyncFtp::Delete), 0);
    // CWD as the second command proves that PASS was skipped, not merely sent later.
    EXPECT_EQ(host.commands().mid(0, 2), QByteArrayList({"USER Tovlets", "CWD /m"}));
}

// A refused login must stop the request before any folder command, so that neither CWD nor the
// delete reaches the host.
TEST_F(ScriptedTest, A530ToThePasswordEndsWithWrongLogin)
{
    ScriptedHost host([](ScriptSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "PASS")
            return false;
        s.reply("530 Login incorrect.");
        return true;
    });
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("x.htm", AsyncFtp::Delete), AsyncFtp::WrongLogin);
    EXPECT_EQ(AsyncFtp::errorText(AsyncFtp::WrongLogin), "Wrong user id or password!");
    EXPECT_FALSE(ftp->loggedIn());
    EXPECT_FALSE(host.commands().contains("CWD /m"));
    EXPECT_FALSE(host.commands().contains("DELE x.htm"));
}

TEST_F(ScriptedTest, TwoUploadsInARowUseOneLogin)
{
    ScriptedHost host;
    ASSERT_TRUE(writeAll(www("p.jpg"), "picture"));
    ASSERT_TRUE(writeAll(www("index.htm"), "index"));
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("p.jpg", AsyncFtp::UploadBinary), 0);
    ASSERT_EQ(probe.run("index.htm", AsyncFtp::UploadText), 0);
    // The login is not repeated, but PORT is, because openDataListener makes a new listener for
    // each transfer. TYPE is sent again too, since the two uploads use different modes.
    EXPECT_EQ(afterLogin(host.commands()),
              QByteArrayList({"PORT", "TYPE I", "STOR p.jpg", "PORT", "TYPE A", "STOR index.htm"}));
    EXPECT_EQ(host.connections(), 1);
    EXPECT_EQ(host.stored(), QByteArrayList({"picture", "index"}));
}

// With nothing to read, pumpUpload finds the end of the file at once and closes the data
// connection without a write. The host therefore stores one empty entry, which is not the same as
// storing none.
TEST_F(ScriptedTest, AnEmptyFileOpensAndClosesTheDataConnection)
{
    ScriptedHost host;
    ASSERT_TRUE(writeAll(www("empty.htm"), ""));
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("empty.htm", AsyncFtp::UploadBinary), 0);
    EXPECT_EQ(afterLogin(host.commands()), QByteArrayList({"PORT", "TYPE I", "STOR empty.htm"}));
    EXPECT_EQ(host.stored(), QByteArrayList{""}) << "the data connection was opened and closed";
    // The maximum for an empty file is 0 / block + 1 = 1, so the progress range is never zero.
    EXPECT_EQ(probe.progress.first(), qMakePair(0, 1));
}

// The file is gone either way, so a 550 to DELE counts as done: the usual "File deleted" text is
// shown and the login is kept.
TEST_F(ScriptedTest, ADeleteOfAMissingFileStillSucceeds)
{
    ScriptedHost host([](ScriptSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "DELE")
            return false;
        s.reply("550 No such file.");
        return true;
    });
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    ASSERT_EQ(probe.run("gone.htm", AsyncFtp::Delete), 0);
    EXPECT_TRUE(probe.texts.contains("File deleted"));
    EXPECT_TRUE(ftp->loggedIn());
}

struct StorRow {
    const char* name;
    const char* reply;
    int error;
};

class StorRefusedTest : public ScriptedTest, public ::testing::WithParamInterface<StorRow>
{
};

// A refused store is a failure, whatever the code, and the next request still works.
TEST_P(StorRefusedTest, EndsWithItsError)
{
    // The handler holds a reference to this row, so the row is declared before the host and
    // outlives it.
    const StorRow row = GetParam();
    // Only bad.htm is refused. good.htm falls through to the usual answer, so the second request
    // shows that the refused one left no state behind.
    ScriptedHost host([&](ScriptSession& s, const QByteArray& verb, const QByteArray& arg) {
        if (verb != "STOR" || arg != "bad.htm")
            return false;
        s.reply(row.reply);
        return true;
    });
    ASSERT_TRUE(writeAll(www("bad.htm"), "x"));
    ASSERT_TRUE(writeAll(www("good.htm"), "y"));
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("bad.htm", AsyncFtp::UploadBinary), row.error);
    EXPECT_EQ(probe.run("good.htm", AsyncFtp::UploadBinary), 0);
    // One entry only: nothing of bad.htm was stored, although its data connection had been
    // prepared.
    EXPECT_EQ(host.stored(), QByteArrayList{"y"});
}

// 550 and 553 concern the file and give SendFailed. 425 and 426 concern the data connection and
// give ConnectionProblem.
INSTANTIATE_TEST_SUITE_P(
    Rows, StorRefusedTest,
    ::testing::Values(StorRow{"NoPermission550", "550 Permission denied.", AsyncFtp::SendFailed},
                      StorRow{"BadName553", "553 Bad name.", AsyncFtp::SendFailed},
                      StorRow{"NoDataConnection425", "425 Can't open data connection.",
                              AsyncFtp::ConnectionProblem},
                      StorRow{"Aborted426", "426 Aborted.", AsyncFtp::ConnectionProblem}),
    [](const auto& info) { return std::string(info.param.name); });

// The two ways to be silent: an empty greeting, where the host says nothing after the connection
// is made, or a verb that gets no answer after a normal greeting.
struct SilenceRow {
    const char* name;
    QByteArray greeting;
    const char* silentVerb; // nullptr: silent from the start
};

class SilentHostTest : public ScriptedTest, public ::testing::WithParamInterface<SilenceRow>
{
};

TEST_P(SilentHostTest, TimesOutAndStartsOverOnTheNextRequest)
{
    const SilenceRow row = GetParam();
    std::atomic<int> silences{0};
    ScriptedHost host(
        [&](ScriptSession&, const QByteArray& verb, const QByteArray&) {
            // Silent only the first time. The second request sends the same verb again and has to
            // be answered, or it would time out as well.
            if (!row.silentVerb || verb != row.silentVerb || silences > 0)
                return false;
            ++silences;
            return true; // says nothing
        },
        row.greeting);
    ASSERT_TRUE(writeAll(www("a.htm"), "a"));
    auto ftp = client(host);
    // The time-out is counted in ticks, so a short tick keeps the test from waiting for the full
    // time.
    ftp->setTickInterval(5);
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("a.htm", AsyncFtp::UploadBinary), AsyncFtp::TimedOut);
    EXPECT_EQ(AsyncFtp::errorText(AsyncFtp::TimedOut), "FTP time out");
    EXPECT_FALSE(ftp->loggedIn());
    // "Connected!" only once the host has greeted.
    EXPECT_EQ(probe.texts.contains("Connected!"), !row.greeting.isEmpty())
        << probe.texts.join('|').toStdString();
    // A host without a greeting stays silent on each connection, so a second request could not
    // succeed and is tried only for the other rows.
    if (row.silentVerb) {
        EXPECT_EQ(probe.run("a.htm", AsyncFtp::UploadBinary), 0);
        // The timed-out connection is not used again: a late answer on it could be taken for the
        // reply to a new command.
        EXPECT_EQ(host.connections(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SilentHostTest,
    ::testing::Values(SilenceRow{"NoGreeting", QByteArray(), nullptr},
                      SilenceRow{"NoAnswerToTheFolder", "220 Ready.\r\n", "PWD"},
                      SilenceRow{"NoAnswerToTheStore", "220 Ready.\r\n", "STOR"}),
    [](const auto& info) { return std::string(info.param.name); });

// The control connection drops while STOR is waiting for its answer. That must be reported as a
// connection problem and not as a failed send, and the login is lost with it.
TEST_F(ScriptedTest, AHangUpDuringAnUploadIsAConnectionProblem)
{
    ScriptedHost host([](ScriptSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "STOR")
            return false;
        s.hangUp();
        return true;
    });
    ASSERT_TRUE(writeAll(www("a.htm"), "a"));
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("a.htm", AsyncFtp::UploadBinary), AsyncFtp::ConnectionProblem);
    EXPECT_TRUE(probe.texts.contains("Connection closed unexpectedly"));
    EXPECT_FALSE(ftp->loggedIn());
}

// Outside a multi-line reply, FtpReplyReader classes a line that starts with a dash as Kind::Dash,
// since it carries no code. The client gives up the connection at that point but still says QUIT.
TEST_F(ScriptedTest, ALineBeginningWithADashEndsTheConnection)
{
    ScriptedHost host([](ScriptSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "DELE")
            return false;
        s.raw("-garbled\r\n");
        return true;
    });
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("a.htm", AsyncFtp::Delete), AsyncFtp::ConnectionProblem);
    // The request can end before the host has read QUIT, so the test has to wait for it instead of
    // looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.commands().contains("QUIT"); }, 5000));
}

// The announcement, the bytes sent and the peer address vary independently, so a row can promise
// more or less than it delivers.
struct RetrRow {
    const char* name;
    QByteArray announce; // the 150 line
    QByteArray data;
    bool foreignPeer; // the data connection comes from another address
    int error;
    QByteArray expected; // the local card afterwards
};

class DownloadScriptTest : public ScriptedTest, public ::testing::WithParamInterface<RetrRow>
{
};

// CutShort gets 4 of 100 bytes. When the data connection closes, checkDownloadDone sees 4 < 100
// and fails without a commit, so the earlier card stays although the host reported 226.
TEST_P(DownloadScriptTest, WritesOnlyWhatTheAnnouncementAllows)
{
    const RetrRow row = GetParam();
    ScriptedHost host([&](ScriptSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "RETR")
            return false;
        s.reply(row.announce);
        s.sendData(row.data, row.foreignPeer ? QHostAddress("127.153.0.3") : QHostAddress());
        s.reply("226 Transfer complete.");
        return true;
    });
    ASSERT_TRUE(writeAll(data("Id.tvr"), "earlier card"));
    auto ftp = client(host, AsyncFtp::Variant::IdViewer);
    // The foreign row ends only by time-out: its connection is never taken as data_, so the 226
    // alone cannot finish the download. The short tick keeps that wait small.
    ftp->setTickInterval(5);
    ClientProbe probe(*ftp);
    EXPECT_EQ(probe.run("Id.tvr", AsyncFtp::DownloadText), row.error);
    EXPECT_EQ(readAll(data("Id.tvr")), row.expected);
    // MODE S belongs to downloads only; startUpload goes from TYPE straight to STOR.
    EXPECT_EQ(afterLogin(host.commands()).mid(0, 4),
              QByteArrayList({"PORT", "TYPE A", "MODE S", "RETR Id.tvr"}));
}

// In MoreThanAnnounced 4 bytes are announced, so at most 4 - 0 = 4 are read. "Card" fills the
// count, the socket is dropped and the file is committed without " and more". With no size
// announced, the closing of the data connection marks the end.
INSTANTIATE_TEST_SUITE_P(
    Rows, DownloadScriptTest,
    ::testing::Values(
        RetrRow{"SizeAnnounced", "150 Opening (6 bytes).", "Card\r\n", false, 0, "Card\r\n"},
        RetrRow{"NoSizeAnnounced", "150 Opening.", "Card\r\n", false, 0, "Card\r\n"},
        RetrRow{"MoreThanAnnounced", "150 Opening (4 bytes).", "Card and more", false, 0, "Card"},
        RetrRow{"CutShort", "150 Opening (100 bytes).", "Card", false, AsyncFtp::ReceiveFailed,
                "earlier card"},
        RetrRow{"FromAForeignAddress", "150 Opening (4 bytes).", "Evil", true, AsyncFtp::TimedOut,
                "earlier card"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name and the operation are both tested against the variant: the editor may not download, and
// the viewer may not upload.
struct RefusedRow {
    const char* name;
    AsyncFtp::Variant variant;
    const char* file;
    int operation;
};

class RefusedRequestTest : public ScriptedTest, public ::testing::WithParamInterface<RefusedRow>
{
};

// Refused at once: nothing is sent, nothing is signalled, and the client stays usable.
TEST_P(RefusedRequestTest, IsRefusedWithoutAConnection)
{
    const RefusedRow row = GetParam();
    ScriptedHost host;
    auto ftp = client(host, row.variant);
    ClientProbe probe(*ftp);
    // -1 is run()'s sign that request() itself said no, as distinct from an error code that
    // arrives after a start.
    EXPECT_EQ(probe.run(QString::fromUtf8(row.file), row.operation), -1);
    EXPECT_EQ(probe.run("ok.htm", AsyncFtp::Delete), 0);
    // The one connection belongs to the valid delete, so the refused request opened none.
    EXPECT_EQ(host.connections(), 1);
    EXPECT_FALSE(host.commands().contains("DELE " + QByteArray(row.file)));
}

// The file name is put into the command line as it stands, so "a\r\nRMD 7" would reach the host as
// DELE a followed by RMD 7. Names with folder parts, with either kind of slash, could point
// outside the folder.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedRequestTest,
    ::testing::Values(
        RefusedRow{"OperationZero", AsyncFtp::Variant::Editor, "a.htm", 0},
        RefusedRow{"OperationSeven", AsyncFtp::Variant::Editor, "a.htm", 7},
        RefusedRow{"DownloadInTheEditor", AsyncFtp::Variant::Editor, "a.htm",
                   AsyncFtp::DownloadBinary},
        RefusedRow{"UploadInTheViewer", AsyncFtp::Variant::IdViewer, "a.htm", AsyncFtp::UploadText},
        RefusedRow{"ParentFolder", AsyncFtp::Variant::Editor, "..", AsyncFtp::Delete},
        RefusedRow{"FolderPart", AsyncFtp::Variant::Editor, "../Data/x", AsyncFtp::Delete},
        RefusedRow{"BackslashFolderPart", AsyncFtp::Variant::Editor, "..\\x", AsyncFtp::Delete},
        RefusedRow{"SecondCommandSmuggled", AsyncFtp::Variant::Editor, "a\r\nRMD 7",
                   AsyncFtp::Delete},
        RefusedRow{"Empty", AsyncFtp::Variant::Editor, "", AsyncFtp::Delete}),
    [](const auto& info) { return std::string(info.param.name); });

// Each call changes one setting from a valid set, so only that setting can be the cause of the
// refusal. The user number may be 0 but not negative.
TEST(AsyncFtpConfigureTest, RefusesEmptyNegativeAndMultiLineSettings)
{
    AsyncFtp ftp(AsyncFtp::Variant::Editor);
    EXPECT_FALSE(ftp.configure("", "Tovlets", "pw", 7));
    EXPECT_FALSE(ftp.configure("h", "", "pw", 7));
    EXPECT_FALSE(ftp.configure("h", "Tovlets", "", 7));
    EXPECT_FALSE(ftp.configure("h", "Tovlets", "pw", -1));
    // The password becomes part of the PASS line, so a line break in it would start a second
    // command.
    EXPECT_FALSE(ftp.configure("h", "Tovlets", "pw\r\nDELE x", 7));
    // None of the refused calls above may leave the client half configured.
    EXPECT_FALSE(ftp.request("a.htm", AsyncFtp::Delete)) << "not configured";
    EXPECT_TRUE(ftp.configure("h", "Tovlets", "pw", 0));
}

// Covers the states around one request: running, cancelled, and ready for the next.
TEST_F(ScriptedTest, ASecondRequestWhileOneRunsIsRefusedAndCancelEndsQuietly)
{
    // Only a.htm is left without an answer, so the later delete of c.htm can finish normally.
    ScriptedHost host([](ScriptSession&, const QByteArray& verb, const QByteArray& arg) {
        return verb == "DELE" && arg == "a.htm"; // never answered
    });
    auto ftp = client(host);
    ClientProbe probe(*ftp);
    // request() is called directly because run() would wait for an end that never comes.
    ASSERT_TRUE(ftp->request("a.htm", AsyncFtp::Delete));
    EXPECT_FALSE(ftp->request("b.htm", AsyncFtp::Delete));
    // Makes sure that the command is on its way before cancel(), so the cancel hits a request that
    // is waiting for its reply and not one still logging in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.commands().contains("DELE a.htm"); }, 5000));
    ftp->cancel();
    EXPECT_FALSE(ftp->busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.commands().contains("QUIT"); }, 5000));
    EXPECT_EQ(probe.run("c.htm", AsyncFtp::Delete), 0) << "a new connection after cancel";
    // The single result is that of c.htm. A cancelled request gives no end signal, so a caller
    // must not wait for one after cancel().
    EXPECT_EQ(probe.results.size(), 1) << "the cancelled request signalled its end";
    // The cancelled connection is given up with its open reply, so the next request has to log in
    // again.
    EXPECT_EQ(host.connections(), 2);
}

// A number without a text of its own still gives a message, with the number added so that it can
// be told apart: 13 becomes "Unidentified FTP error: 13".
TEST(AsyncFtpErrorTextTest, GivesTheTableTexts)
{
    EXPECT_EQ(AsyncFtp::errorText(9), "Problem in send file");
    EXPECT_EQ(AsyncFtp::errorText(10), "Problem in FTP connection");
    EXPECT_EQ(AsyncFtp::errorText(13), "Unidentified FTP error: 13");
}

} // namespace
