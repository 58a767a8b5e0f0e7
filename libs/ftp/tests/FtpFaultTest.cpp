// The client against hosts that misbehave on purpose: scripted replies, silence, hang-ups,
// hostile listings, broken data connections.

#include "FtpTestSupport.h"
#include "TestRoot.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace ftptest;

namespace
{

// Shortens the reply time-out while it lives.
class ShortTimeout
{
public:
    // The variable belongs to the whole process, so it must be set before the call whose wait is
    // to be short.
    explicit ShortTimeout(const char* ms) { qputenv("TV_FTP_TIMEOUT_MS", ms); }
    // The variable is removed, not put back to an earlier value, so two of these must not overlap:
    // the end of the inner one would also end the outer one's time-out.
    ~ShortTimeout() { qunsetenv("TV_FTP_TIMEOUT_MS"); }
};

// Each test starts a host as a local of its body and then uses either ctrl, opened by open(), or
// the library's own connection, made by connect_fx. TearDown ends both kinds.
class FakeHostTest : public ::testing::Test
{
protected:
    // Runs after a failed ASSERT too. The host, a local of the test body, is already destroyed by
    // then.
    void TearDown() override
    {
        // A test that closes ctrl itself must set it back to TV_INVALID_SOCKET, or the socket
        // would be closed twice.
        if (ctrl != TV_INVALID_SOCKET)
            DoClose(nullptr, ctrl);
        close_fx(nullptr);
    }
    // The order matters: storeAccount points the settings at port 1 for its own call, so the
    // host's real port has to be written after it.
    void account(quint16 port)
    {
        storeAccount(kFakeHost, "pw");
        useFtpPort(port);
    }
    // Overwrites ctrl without closing what it held, so a second call in one test needs a DoClose
    // first. Callers check the result, since a failed connection leaves ctrl invalid.
    TvSocket open(const FakeHost& host)
    {
        account(host.port());
        ctrl = DoConnect(log.get(), kFakeHost);
        return ctrl;
    }
    QString local(const QString& name) const
    {
        return root.path(QStringLiteral("Message/") + name);
    }

    tvtest::TestRoot root;
    ProgressLog log;
    TvSocket ctrl = TV_INVALID_SOCKET;
};

// Only a code followed by a space ends the greeting. Were reading to stop at an uncoded line, the
// remaining lines would be taken as the answers to USER and PASS.
TEST_F(FakeHostTest, AMultiLineGreetingWithUncodedTextLinesIsReadWhole)
{
    FakeHost host("220-Welcome to the host\r\n this line has no code\r\nplain text\r\n"
                  "220-more\r\n220 Ready.\r\n");
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_TRUE(log.has("220 Ready."));
    EXPECT_TRUE(log.has(" this line has no code"));
    // value() gives an empty array for a missing index, so a client that sent nothing fails the
    // comparison instead of running off the list.
    EXPECT_EQ(host.commands().value(0), "USER Tovlets");
    EXPECT_EQ(host.commands().value(1), "PASS pw");
}

// One reply and both readings of it: cls is what command() returns, code what qcommand() returns.
// The class is the first digit, so 451 gives 4, except that 550 comes back from both as 550.
struct ReplyRow {
    const char* note;
    const char* reply;
    int cls;
    int code;
};
// GoogleTest finds this overload by the argument's type and prints the note in failure messages in
// place of the struct's raw bytes.
void PrintTo(const ReplyRow& r, std::ostream* os)
{
    *os << r.note;
}

class ScriptedReplyTest : public FakeHostTest, public ::testing::WithParamInterface<ReplyRow>
{
};

// STAT between the two NOOPs is the probe for unread lines. If command() stopped after
// "250-First", the rest of that reply would be read as the answer to STAT and give 250 instead of
// 211.
TEST_P(ScriptedReplyTest, GivesTheClassAndReadsTheReplyWhole)
{
    const ReplyRow row = GetParam();
    // A handler returns true when it has dealt with the command. False leaves the answer to the
    // host itself, which is how USER and PASS get through here.
    FakeHost host("220 Ready.\r\n", [&](FakeSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb == "NOOP")
            s.raw(row.reply);
        else if (verb == "STAT")
            s.reply("211 Aligned.");
        else
            return false;
        return true;
    });
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_EQ(command(log.get(), ctrl, "NOOP"), row.cls);
    EXPECT_EQ(qcommand(log.get(), ctrl, "STAT"), 211) << "the reply was not read whole";
    EXPECT_EQ(qcommand(log.get(), ctrl, "NOOP"), row.code);
}

// In the row that starts with 700, that line is passed over and the 200 after it counts. Tests are
// named by index because the notes hold blanks, which GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(
    Replies, ScriptedReplyTest,
    ::testing::Values(
        ReplyRow{"done", "200 Ok.\r\n", 2, 200},
        ReplyRow{"550 kept whole", "550 No such file.\r\n", 550, 550},
        ReplyRow{"other 5xx", "553 Bad name.\r\n", 5, 553},
        ReplyRow{"transient", "451 Local error.\r\n", 4, 451},
        ReplyRow{"more needed", "350 Pending.\r\n", 3, 350},
        ReplyRow{"preliminary", "150 Opening.\r\n", 1, 150},
        ReplyRow{"same code continued", "250-First\r\n250-Second\r\n250 End\r\n", 2, 250},
        ReplyRow{"uncoded text lines", "230-Hello\r\nno code here\r\n  12 spaces\r\n230 Done\r\n",
                 2, 230},
        ReplyRow{"other codes inside", "211-Status\r\n200 inner\r\n211 End\r\n", 2, 211},
        ReplyRow{"out of range first", "700 odd\r\n200 Ok.\r\n", 2, 200},
        ReplyRow{"bare LF line ends", "250-a\n250 b\n", 2, 250},
        ReplyRow{"trailing blanks", "257 \"/\" current   \r\n", 2, 257}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// The plain verbs get 500 and only the X forms succeed, so each result of success requires the
// second attempt. The command list is checked as well, to show that the plain form was really
// sent.
TEST_F(FakeHostTest, ACommandRefusedWith500IsRetriedInItsXForm)
{
    FakeHost host("220 Ready.\r\n", [](FakeSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb == "CWD" || verb == "PWD" || verb == "MKD")
            s.reply("500 Unknown command.");
        else if (verb == "XCWD")
            s.reply("250 Changed.");
        else if (verb == "XPWD")
            s.reply("257 \"/7\" current.");
        else if (verb == "XMKD")
            s.reply("257 Created.");
        else
            return false;
        return true;
    });
    account(host.port());
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_EQ(remote_cwd_fx(log.get(), "7"), 1);
    EXPECT_EQ(func32_MakeDir2(log.get(), "8"), 1);
    close_fx(log.get());
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_EQ(DoPWD(log.get(), ctrl), 2);
    // The list spans both connections: CWD and MKD went over the one from connect_fx, PWD over the
    // one from open().
    const QByteArrayList c = host.commands();
    for (const char* sent : {"CWD 7", "XCWD 7", "MKD 8", "XMKD 8", "PWD", "XPWD"})
        EXPECT_TRUE(c.contains(sent)) << sent;
}

// The 521 is an error by its class, yet the call returns 1 for it; just the 550 for "taken" gives
// 0.
TEST_F(FakeHostTest, MakeDirFailsOnlyOn550)
{
    FakeHost host("220 Ready.\r\n",
                  [](FakeSession& s, const QByteArray& verb, const QByteArray& arg) {
                      if (verb != "MKD")
                          return false;
                      s.reply(arg == "taken" ? "550 Exists." : "521 Odd but not 550.");
                      return true;
                  });
    account(host.port());
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_EQ(func32_MakeDir2(log.get(), "taken"), 0);
    EXPECT_EQ(func32_MakeDir2(log.get(), "other"), 1);
}

// Reply lines beyond 80 bytes with a carriage return early on: an EXOS host's lines are
// taken up to two bytes past that carriage return; others up to what was peeked.
TEST_F(FakeHostTest, AnExosHostsLongLinesAreTakenAtTheCarriageReturn)
{
    // The first line is 12 characters, a carriage return, 9 more characters, 90 x and the line
    // end: 114 bytes, more than one peek of 82 can show.
    const QByteArray reply =
        "257-part one\rpart two " + QByteArray(90, 'x') + "\r\n257 \"/\" is current.\r\n";
    auto pwd = [&](FakeSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "PWD")
            return false;
        s.raw(reply);
        return true;
    };
    {
        // The greeting is what marks the host as EXOS; both hosts answer PWD with the same bytes.
        FakeHost exos("220 (EXOS v3) host ready\r\n", pwd);
        ASSERT_NE(open(exos), TV_INVALID_SOCKET);
        EXPECT_EQ(DoPWD(log.get(), ctrl), 2);
        // 82 bytes were peeked and 14 taken: the carriage return is at offset 12, and two more
        // make 14.
        EXPECT_TRUE(log.anyContains("readline 82 - 14 - 14 257-part one\r"));
        EXPECT_TRUE(log.has("257 \"/\" is current."));
        // The first connection is closed while its host still lives, and ctrl is reset so that a
        // failure of the next open() cannot lead to a second close.
        DoClose(nullptr, ctrl);
        ctrl = TV_INVALID_SOCKET;
        close_fx(nullptr);
    }
    // Without this the last line logged for the first host would satisfy the same check for the
    // second.
    log.clear();
    FakeHost plain("220 host ready\r\n", pwd);
    ASSERT_NE(open(plain), TV_INVALID_SOCKET);
    EXPECT_EQ(DoPWD(log.get(), ctrl), 2);
    // All 82 peeked bytes are taken here, which leaves 32 of the 114 for the next read.
    EXPECT_TRUE(log.anyContains("readline 82 - 82 - 82 257-part one\r"));
    EXPECT_TRUE(log.has("257 \"/\" is current."));
}

TEST_F(FakeHostTest, AHostThatNeverAnswersTimesOut)
{
    ShortTimeout quick("300");
    QTcpServer silent; // accepts in the system's backlog and never says a word
    // Port 0 lets the system choose a free port, so serverPort() is known only after listen() has
    // succeeded.
    ASSERT_TRUE(silent.listen(QHostAddress(QString::fromLatin1(kFakeHost)), 0));
    account(silent.serverPort());
    // The TCP connection itself succeeds; it is the wait for the greeting that runs out.
    EXPECT_EQ(connect_fx(log.get()), 0);
    EXPECT_TRUE(log.has("Timer has Expired\n"));
    EXPECT_TRUE(log.has("socket recv (peek)"));
    EXPECT_TRUE(log.has("You are NOT connected!"));
}

// The greeting has no line end, so ReadLine gets some bytes and then waits for the rest. It
// reports the time-out as 421, a reply code, and not as -1.
TEST_F(FakeHostTest, ATimeOutInTheMiddleOfALineGives421)
{
    ShortTimeout quick("300");
    FakeHost host("220 Half a li");
    useFtpPort(host.port());
    // Connects without logging on, so no stored account is needed, only the port.
    const TvSocket s = connectTCP(log.get(), kFakeHost, "ftp");
    ASSERT_NE(s, TV_INVALID_SOCKET);
    EXPECT_EQ(ReadLine(log.get(), s), 421);
    EXPECT_TRUE(log.has("Timer has Expired\n"));
    DoClose(log.get(), s);
}

// The worker blocks in ReadLine while this thread calls the timer callback. A cancelled wait
// returns -1, unlike the 421 of a wait that ran out within a line.
TEST_F(FakeHostTest, TheTimerCallbackCancelsAWaitOnAnotherThread)
{
    // The full 20-second time-out: only the cancellation can end the wait early.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QString::fromLatin1(kFakeHost)), 0));
    useFtpPort(silent.serverPort());
    // These are written by the worker and read here while it runs, hence atomic.
    std::atomic<int> code{0};
    std::atomic<bool> done{false};
    std::atomic<bool> connected{false};
    ProgressLog workerLog;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        const TvSocket s = connectTCP(workerLog.get(), kFakeHost, "ftp");
        connected = s != TV_INVALID_SOCKET;
        code = ReadLine(workerLog.get(), s);
        DoClose(nullptr, s);
        done = true;
    }));
    worker->start();
    ProgressLog timerLog;
    // The condition is evaluated again and again, so the callback fires more than once. That is
    // needed: connected is set before ReadLine begins, and a single early call could come before
    // there is a wait to cancel. The limit of 15 seconds lies below the 20 of the time-out, so a
    // pass cannot come from the time-out.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (connected)
                mytimerproc(timerLog.get(), 0, 10, 0);
            return done.load();
        },
        15000));
    // The worker uses this function's locals by reference, so it must have ended before they go,
    // even when the wait above failed.
    worker->wait();
    EXPECT_TRUE(connected.load());
    EXPECT_EQ(code.load(), -1);
    // The two logs keep the threads apart: the callback's text appears on the calling side, the
    // failed receive on the waiting side.
    EXPECT_TRUE(timerLog.has("Timer has Expired\n"));
    EXPECT_TRUE(workerLog.has("socket recv (peek)"));
}

// The "250-" line promises more, so the hang-up falls inside a reply and the read gives -1 instead
// of the class 2 of what had arrived.
TEST_F(FakeHostTest, AHostHangingUpInAReplyFailsTheReadAndANewConnectionWorks)
{
    FakeHost host("220 Ready.\r\n", [](FakeSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "NOOP")
            return false;
        s.raw("250-start of a reply\r\n");
        s.control().disconnectFromHost();
        return true;
    });
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_EQ(command(log.get(), ctrl, "NOOP"), -1);
    // Both the socket and the library's own state are closed before the second log-on. The PWD
    // that follows is not in the handler, so the host answers it itself.
    DoClose(log.get(), ctrl);
    ctrl = TV_INVALID_SOCKET;
    close_fx(log.get());
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_EQ(command(log.get(), ctrl, "PWD"), 2);
}

// An argument with a line break would reach the host as two commands, the second being DELE. The
// call returns 0, and the NOOP after it shows that the connection is still usable and in step.
TEST_F(FakeHostTest, ACommandWithALineBreakIsNotSent)
{
    FakeHost host("220 Ready.\r\n");
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_EQ(command(log.get(), ctrl, "CWD %s", "7\r\nDELE Me.tvm"), 0);
    EXPECT_EQ(command(log.get(), ctrl, "NOOP"), 2);
    for (const QByteArray& c : host.commands())
        EXPECT_FALSE(c.startsWith("DELE")) << c.constData();
}

// A folder served by the scripted host: LIST, RETR, DELE and STOR over active data
// connections, with a hook to break a transfer.
struct ScriptedFolder {
    // Sent as it stands for LIST and not derived from files, so a test can list any name it likes.
    QByteArray listing;
    // DELE removes entries, so after a run this holds what the client left on the host.
    std::map<QByteArray, QByteArray> files;
    QByteArray brokenFile; // RETR sends half of it and answers 426
    // Uploads by name. A missing key means that no STOR came; look with count(), since operator[]
    // would add an empty entry.
    std::map<QByteArray, QByteArray> stored;

    // The returned function holds a pointer to this struct, so the folder must outlive the host.
    // The tests declare it first for that reason.
    FakeHost::Handler handler()
    {
        return [this](FakeSession& s, const QByteArray& verb, const QByteArray& arg) {
            if (verb == "LIST") {
                s.reply("150 Here it comes.");
                s.sendData(listing);
                s.reply("226 Done.");
            } else if (verb == "RETR") {
                const auto it = files.find(arg);
                if (it == files.end()) {
                    s.reply("550 No such file.");
                    return true;
                }
                s.reply("150 Sending.");
                if (arg == brokenFile) {
                    // For a file of 300 bytes the client gets 150 and then the 426, so only the
                    // closing reply tells it that the data is short.
                    s.sendData(it->second.left(it->second.size() / 2));
                    s.reply("426 Connection closed; transfer aborted.");
                } else {
                    s.sendData(it->second);
                    s.reply("226 Sent.");
                }
            } else if (verb == "DELE") {
                // erase() returns how many entries went, 1 or 0, and so picks the reply.
                s.reply(files.erase(arg) ? "250 Deleted." : "550 No such file.");
            } else if (verb == "STOR") {
                s.reply("150 Go ahead.");
                // A data connection that failed is stored as empty content, not left out.
                stored[arg] = s.receiveData().value_or(QByteArray());
                s.reply("226 Stored.");
            } else {
                return false;
            }
            return true;
        };
    }
};

// Builds one line of a Unix-style listing. The size is 10 whatever the file really holds, so a
// listed size says nothing about the content sent.
QByteArray entry(const QByteArray& name)
{
    return "-rw-r--r--   1 owner group  10 Jan 01 10:00 " + name + "\r\n";
}

// The names try parent folders, both kinds of separator, a drive prefix, a control character and
// an absolute path. Each one also has content on the host, so a client that asked for it would get
// it and leave a trace.
TEST_F(FakeHostTest, HostileListingNamesAreSkipped)
{
    ScriptedFolder folder;
    const QByteArray good = "Ann-1-2-2024-9.tvt";
    folder.files[good] = "hello";
    const QByteArrayList hostile = {"../evil1.tvt",
                                    "sub/evil2.tvt",
                                    "..\\evil3.tvt",
                                    "C:evil4.tvt",
                                    "evil5\x1b.tvt",
                                    "/tmp/evil6.tvt",
                                    ".."};
    for (const QByteArray& name : hostile) {
        folder.listing += entry(name);
        folder.files[name] = "evil";
    }
    // The good name comes last, so it is reached only if the names before it do not end the run.
    folder.listing += entry(good);
    FakeHost host("220 Ready.\r\n", folder.handler());
    storeAccount(kFakeHost, "pw");
    useFtpPort(host.port());
    EXPECT_EQ(func32_GetOffLineMessage(log.get(), kFakeHost, "Tovlets", "pw", "7", "tvv", "tvt"),
              1);
    // The only message listed to open is the good one; the names left on the host are
    // only named ("!" lines), never fetched.
    const QByteArray list = readAll(local("Message.tvm"));
    EXPECT_TRUE(list.startsWith("Yes\r\n")) << list.constData();
    EXPECT_TRUE(list.endsWith("\r\n:" + good + "\r\n")) << list.constData();
    EXPECT_EQ(list.count("\n:"), 1) << list.constData();
    EXPECT_EQ(readAll(local(QString::fromLatin1(good))), "hello");
    for (const QByteArray& c : host.commands())
        EXPECT_FALSE(c.contains("evil")) << c.constData();
    // The search starts in the folder that holds the root, because a name with "../" could put a
    // file outside Message.
    QDirIterator all(QFileInfo(root.root()).absolutePath(), QDir::Files,
                     QDirIterator::Subdirectories);
    while (all.hasNext())
        EXPECT_FALSE(all.next().contains(QStringLiteral("evil")));
    EXPECT_EQ(folder.stored["Me.tvm"], "0");
}

// The broken file is listed first, so the test also shows that the collection goes on after a 426
// and still fetches, lists and deletes the second file.
TEST_F(FakeHostTest, AFileWhoseDataConnectionBrokeStaysOnTheHost)
{
    ScriptedFolder folder;
    folder.files["Bo-1-1-2024-1.tvv"] = QByteArray(300, 'a');
    folder.files["Cy-1-1-2024-2.tvv"] = QByteArray(300, 'b');
    folder.listing = entry("Bo-1-1-2024-1.tvv") + entry("Cy-1-1-2024-2.tvv");
    folder.brokenFile = "Bo-1-1-2024-1.tvv";
    FakeHost host("220 Ready.\r\n", folder.handler());
    storeAccount(kFakeHost, "pw");
    useFtpPort(host.port());
    EXPECT_EQ(func32_GetOffLineMessage(log.get(), kFakeHost, "Tovlets", "pw", "7", "tvv", "tvt"),
              1);
    EXPECT_EQ(readAll(local("Message.tvm")), "Yes\r\n:Cy-1-1-2024-2.tvv\r\n");
    EXPECT_EQ(readAll(local("Cy-1-1-2024-2.tvv")), QByteArray(300, 'b'));
    EXPECT_EQ(folder.files.count("Bo-1-1-2024-1.tvv"), 1u) << "a broken file must not be deleted";
    EXPECT_EQ(folder.files.count("Cy-1-1-2024-2.tvv"), 0u);
}

// A file the collection cannot take whole stays on the host and does not replace a message
// of the same name kept from before. A transfer that broke keeps the host's flag raised (the
// next check tries again); a file too large to be a message of the suite is named to the
// user once and the flag is lowered, so it does not hold the waiting notice for good.
struct UntakenRow {
    const char* note;
    int size;
    bool broken;
    bool named;
};
void PrintTo(const UntakenRow& r, std::ostream* os)
{
    *os << r.note;
}

class UntakenFileTest : public FakeHostTest, public ::testing::WithParamInterface<UntakenRow>
{
};

TEST_P(UntakenFileTest, StaysOnTheHost)
{
    const UntakenRow row = GetParam();
    ScriptedFolder folder;
    const QByteArray bad = "Bo-1-1-2024-1.tvv", good = "Cy-1-1-2024-2.tvt";
    folder.files[bad] = QByteArray(row.size, 'a');
    folder.files[good] = "fine";
    folder.listing = entry(bad) + entry(good);
    if (row.broken)
        folder.brokenFile = bad;
    // A local file of the same name with other content: had the untaken file been moved into
    // place, the comparison further down would fail.
    ASSERT_TRUE(writeAll(local(QString::fromLatin1(bad)), "kept from before"));
    bool listWrittenBeforeDelete = false;
    // Wraps the folder's handler to look at the disk at the moment a DELE arrives. The list must
    // exist by then; if the host's copy went first, an interruption between the two steps would
    // leave a message that is listed nowhere.
    FakeHost host("220 Ready.\r\n",
                  [&, inner = folder.handler()](FakeSession& s, const QByteArray& verb,
                                                const QByteArray& arg) {
                      if (verb == "DELE")
                          listWrittenBeforeDelete = QFile::exists(local("Message.tvm"));
                      return inner(s, verb, arg);
                  });
    storeAccount(kFakeHost, "pw");
    useFtpPort(host.port());
    EXPECT_EQ(func32_GetOffLineMessage(log.get(), kFakeHost, "Tovlets", "pw", "7", "tvv", "tvt"),
              1);
    // For the oversized row this is "Yes", then "!" with the bad name, then ":" with the good one;
    // for the broken row the "!" line is absent.
    EXPECT_EQ(readAll(local("Message.tvm")),
              "Yes\r\n" + (row.named ? "!" + bad + "\r\n" : QByteArray()) + ":" + good + "\r\n");
    // Compared as a whole, so a failure does not print a mebibyte.
    EXPECT_TRUE(readAll(local(QString::fromLatin1(bad))) == "kept from before");
    EXPECT_EQ(folder.files.count(bad), 1u);
    EXPECT_EQ(folder.files.count(good), 0u);
    EXPECT_TRUE(listWrittenBeforeDelete);
    if (row.named)
        EXPECT_EQ(folder.stored["Me.tvm"], "0") << "the flag must be lowered";
    else
        EXPECT_EQ(folder.stored.count("Me.tvm"), 0u) << "the flag must stay raised";
    // No work file may be left behind, hidden ones included.
    EXPECT_EQ(QDir(root.path(QStringLiteral("Message")))
                  .entryList({QStringLiteral("*.work")}, QDir::Files | QDir::Hidden),
              QStringList{});
}

// The first row breaks off after 1500 of its 3000 bytes. The second is sent whole and is 1048577
// bytes, one more than a mebibyte.
INSTANTIATE_TEST_SUITE_P(Files, UntakenFileTest,
                         ::testing::Values(UntakenRow{"broken_transfer", 3000, true, false},
                                           UntakenRow{"above_one_mebibyte", 1024 * 1024 + 1, false,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.note); });

// With active transfers the client listens and the host connects. After the 150 no connection
// comes, so the wait in accept is what has to end, and RetrieveFile returns 0.
TEST_F(FakeHostTest, AHostThatNeverOpensTheDataConnectionTimesOut)
{
    ShortTimeout quick("300");
    FakeHost host("220 Ready.\r\n", [](FakeSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "RETR")
            return false;
        s.reply("150 Sending (not really).");
        return true;
    });
    ASSERT_NE(open(host), TV_INVALID_SOCKET);
    EXPECT_EQ(RetrieveFile(log.get(), ctrl, "RETR x.tvv", "x.tvv", "", 'I'), 0);
    EXPECT_TRUE(log.has("Timer has Expired\n"));
    EXPECT_TRUE(log.has("accept for retrieve"));
}

TEST_F(FakeHostTest, ClosingDuringATransferGivesUpOnAHostThatNeverAnswersTheAbort)
{
    // Long enough for the host's data connection on a loaded machine: the wait that must
    // end is the one for the abort's answer.
    ShortTimeout quick("3000");
    // The host sends until the data connection breaks, then says nothing more.
    FakeHost host("220 Ready.\r\n", [](FakeSession& s, const QByteArray& verb, const QByteArray&) {
        if (verb != "RETR")
            return false;
        s.reply("150 Sending.");
        // 32 MiB keeps the transfer going long enough for the hook to close it midway. Returning
        // true without a closing reply leaves the abort unanswered.
        s.sendData(QByteArray(32 * 1024 * 1024, 'x'));
        return true;
    });
    account(host.port());
    ASSERT_EQ(connect_fx(log.get()), 1);
    // The first text made only of digits shows that data is flowing, and the connection is closed
    // from inside that transfer. Empty text is ruled out first, because the search for a non-digit
    // finds none in it either.
    log.hookUntil([&](const std::string& text) {
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
            return false;
        close_fx(log.get());
        return true;
    });
    login_retrieve(log.get(), "x.tvv");
    const int waitText = log.indexOf("Waiting for Abort Response message. (550)\n");
    const int expired = log.indexOf("Timer has Expired\n");
    const int got = log.indexOf("Got abort response = 550 \n");
    // indexOf gives -1 for a missing text, so once this holds, the two comparisons below also
    // prove that their texts exist. As it finds the first match, an earlier time-out would fail
    // them too.
    ASSERT_GE(waitText, 0) << ::testing::PrintToString(log.texts());
    EXPECT_GT(expired, waitText);
    EXPECT_GT(got, expired);
    EXPECT_FALSE(log.anyContains("transfer succeeded"));
    // The connection is gone: the next call connects afresh.
    log.clear();
    ASSERT_EQ(connect_fx(log.get()), 1);
    EXPECT_TRUE(log.has("You are connected!"));
}

} // namespace
