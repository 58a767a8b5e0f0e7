#include "WebServer.h"
#include "WebFixture.h"
#include "tv/DescriptorLimit.h"
#include "tv/ServiceSettings.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>

#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace tv::client;
using namespace std::chrono_literals;

namespace
{

// Tests listen on loopback addresses of their own: 127.120.0.1 with a free port, and
// 127.121.0.1 for the fixed port.
const QHostAddress kAddress(QStringLiteral("127.120.0.1"));

// A peer that sends raw request bytes (or nothing) and reads until the server closes.
struct Client {
    QTcpSocket socket;
    QByteArray reply;
    // Stays true after the close, so a refused connection can be told from one that was accepted
    // and then closed.
    bool connected = false;
    bool closed = false;

    // The handlers hold this object's address, so a Client must stay where it was built; lists
    // keep them by unique_ptr. The request is captured by value because it is written only later,
    // once the connection is up.
    Client(const QHostAddress& address, quint16 port, QByteArray request = {})
    {
        QObject::connect(&socket, &QTcpSocket::connected, [this, request] {
            connected = true;
            // A null request, the default, makes a silent peer that connects and sends nothing.
            if (!request.isNull())
                socket.write(request);
        });
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { reply += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] {
            // Picks up bytes still in the buffer, so that the reply is whole before closed is set.
            reply += socket.readAll();
            closed = true;
        });
        // A refused connection never emits disconnected and is noticed here. The state check keeps
        // an error on a socket that is not yet down from counting as the end.
        QObject::connect(&socket, &QTcpSocket::errorOccurred, [this](auto) {
            if (socket.state() == QAbstractSocket::UnconnectedState)
                closed = true;
        });
        socket.connectToHost(address, port);
    }
};

class WebServerTest : public ::testing::Test
{
protected:
    // Declared before the server, which is built from its folders and is destroyed first.
    webtest::WebRoot web;
    // Port 0 lets the system pick a free port; the tests ask serverPort() for it.
    WebServer server{kAddress, 0, web.folders};
    // Appears in the logs as 05^10^2000^14, that is day, month, year and hour; the 35 minutes are
    // not written.
    const QDateTime visitTime{QDate(2000, 10, 5), QTime(14, 35)};

    void SetUp() override
    {
        server.setClock([this] { return visitTime; });
        ASSERT_TRUE(server.StartWebServer());
    }

    // Makes one request on a connection of its own and waits up to 10 seconds for the server to
    // close it. On a timeout the test is marked failed but goes on with whatever has arrived.
    // Calls that ignore the result still rely on the wait, since it lets the server finish before
    // the logs are read.
    QByteArray fetch(const QByteArray& request)
    {
        Client c(kAddress, server.serverPort(), request);
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.closed; }, 10000)) << request.toStdString();
        return c.reply;
    }
};

TEST_F(WebServerTest, DefaultPageForAnonymous)
{
    EXPECT_EQ(fetch("GET / HTTP/1.0\r\n\r\n"), web.myPage);
    // With no visitor in the request the nickname becomes Anonymous and the last field stays
    // empty, hence "^#".
    EXPECT_EQ(web.log("Hlist.tvr"), ":MyPage.htm^05^10^2000^14^Anonymous^#\r\n");
}

TEST_F(WebServerTest, PageWithVisitorIsLoggedAndReported)
{
    QSignalSpy served(&server, &WebServer::pageServed);
    EXPECT_EQ(fetch("GET /lamp.htm^Dan^5120 HTTP/1.0\r\nHost: x\r\n\r\n"), web.lamp);
    EXPECT_EQ(web.log("Hlist.tvr"), ":lamp.htm^05^10^2000^14^Dan^5120#\r\n");
    ASSERT_EQ(served.size(), 1);
    EXPECT_EQ(served.at(0).at(0).toString(), u"lamp.htm");
}

TEST_F(WebServerTest, IdAndProductListAreLoggedAndListed)
{
    QSignalSpy visitors(&server, &WebServer::visitorArrived);
    EXPECT_EQ(fetch("TVR,Dan^5120\r\n"), web.idCard);
    EXPECT_EQ(fetch("TVP,Eli^77\r\n"), web.productList);
    // Without the comma the name is not taken: this visit is logged and reported as Anonymous, not
    // Anna.
    EXPECT_EQ(fetch("TVP Anna\r\n"), web.productList);
    EXPECT_EQ(web.log("Ilist.tvr"), ":05^10^2000^14^Dan^5120#\r\n");
    EXPECT_EQ(web.log("Plist.tvr"), ":05^10^2000^14^Eli^77#\r\n:05^10^2000^14^Anonymous^#\r\n");
    EXPECT_FALSE(QFile::exists(web.path("Data/Hlist.tvr")));
    ASSERT_EQ(visitors.size(), 3);
    EXPECT_EQ(visitors.at(0).at(0).value<WebKind>(), WebKind::Id);
    EXPECT_EQ(visitors.at(0).at(1).toString(), u"Dan");
    EXPECT_EQ(visitors.at(0).at(2).toDateTime(), visitTime);
    EXPECT_EQ(visitors.at(1).at(0).value<WebKind>(), WebKind::ProductList);
    EXPECT_EQ(visitors.at(2).at(1).toString(), u"Anonymous");
}

TEST_F(WebServerTest, OverlongVisitorFieldsAreLoggedWithinTheReadersLimits)
{
    // The statistics readers take lines of 255 characters, nicknames of 35 and pages of 127:
    // a longer line would drop the visit from the graphs.
    const QByteArray nick(300, 'n'), page = QByteArray(150, 'p') + ".htm";
    fetch("TVR," + nick + "^5120\r\n");
    fetch("GET /" + page + "^" + nick + "^" + QByteArray(40, '7') + " HTTP/1.0\r\n\r\n");
    EXPECT_EQ(web.log("Ilist.tvr"), ":05^10^2000^14^" + nick.left(35) + "^5120#\r\n");
    const QByteArray pages = web.log("Hlist.tvr");
    // The 150 letters of the page are cut to 127, which drops ".htm" as well, the nickname from
    // 300 to 35 and the number from 40 digits to 10.
    EXPECT_EQ(pages, ":" + page.left(127) + "^05^10^2000^14^" + nick.left(35) + "^" +
                         QByteArray(10, '7') + "#\r\n");
    // The 2 is the line end. The cut line has 1 + 127 + 15 + 35 + 1 + 10 + 1 = 190 characters, the
    // 15 being the date and hour with their separators.
    EXPECT_LE(pages.size() - 2, 255);
}

// A request is answered the same whether it is already there when the connection is taken
// (answered at once) or comes after (answered from the socket's notice). Both orders are
// forced here: the peer connects and sends before the server's loop runs, or the server has
// taken the connection before the peer sends.
struct Timing {
    const char* note;
    bool requestBeforeAccept;
    QByteArray request;
    QByteArray webtest::WebRoot::*reply; // the file the answer is, or null for a status body
    int status;
    const char* log; // the visitor log that gains a line, or null
    QByteArray logLine;
};

void PrintTo(const Timing& t, std::ostream* os)
{
    *os << t.note;
}

class RequestTiming : public WebServerTest, public ::testing::WithParamInterface<Timing>
{
};

TEST_P(RequestTiming, SameAnswerAndLog)
{
    const Timing& t = GetParam();
    web.put("Www/huge.bin", webtest::pattern(1024 * 1024 + 5, 'h'));
    QTcpSocket peer;
    peer.connectToHost(kAddress, server.serverPort());
    ASSERT_TRUE(peer.waitForConnected(5000)); // the server's loop has not run: not taken yet
    if (t.requestBeforeAccept) {
        peer.write(t.request);
        ASSERT_TRUE(peer.waitForBytesWritten(5000));
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 5000));
        peer.write(t.request);
    }
    QByteArray reply;
    QObject::connect(&peer, &QTcpSocket::readyRead, [&] { reply += peer.readAll(); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 10000));
    reply += peer.readAll();
    if (t.reply) {
        EXPECT_TRUE(reply == web.*t.reply) << reply.size() << " bytes";
    } else {
        EXPECT_EQ(reply, webStatusBody(t.status));
    }
    if (t.log) {
        EXPECT_EQ(web.log(t.log), t.logLine);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RequestTiming,
    testing::Values(
        Timing{"page, request there at once", true, "GET /lamp.htm^Dan^5120 HTTP/1.0\r\n\r\n",
               &webtest::WebRoot::lamp, 0, "Hlist.tvr", ":lamp.htm^05^10^2000^14^Dan^5120#\r\n"},
        Timing{"page, request after", false, "GET /lamp.htm^Dan^5120 HTTP/1.0\r\n\r\n",
               &webtest::WebRoot::lamp, 0, "Hlist.tvr", ":lamp.htm^05^10^2000^14^Dan^5120#\r\n"},
        Timing{"ID, request there at once", true, "TVR,Dan^5120\r\n", &webtest::WebRoot::idCard, 0,
               "Ilist.tvr", ":05^10^2000^14^Dan^5120#\r\n"},
        Timing{"ID, request after", false, "TVR,Dan^5120\r\n", &webtest::WebRoot::idCard, 0,
               "Ilist.tvr", ":05^10^2000^14^Dan^5120#\r\n"},
        Timing{"3000-byte page, request there at once",
               true,
               "GET /big.htm HTTP/1.0\r\n\r\n",
               &webtest::WebRoot::page3000,
               0,
               nullptr,
               {}},
        Timing{"refused kind, request there at once",
               true,
               "POST / HTTP/1.0\r\n\r\n",
               nullptr,
               webstatus::NotImplemented,
               nullptr,
               {}},
        Timing{"refused kind, request after",
               false,
               "POST / HTTP/1.0\r\n\r\n",
               nullptr,
               webstatus::NotImplemented,
               nullptr,
               {}},
        Timing{"missing page, request there at once", true, "GET /gone.htm HTTP/1.0\r\n\r\n",
               nullptr, webstatus::NotFound, "Hlist.tvr",
               ":gone.htm^05^10^2000^14^Anonymous^#\r\n"}),
    [](const auto& info) {
        std::string name = info.param.note;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A file larger than one send starts at once and goes on as the peer takes it.
TEST_F(WebServerTest, LargeFileRequestedBeforeTheConnectionIsTakenArrivesWhole)
{
    const QByteArray big = webtest::pattern(1024 * 1024 + 5, 'h');
    web.put("Www/huge.bin", big);
    QTcpSocket peer;
    peer.connectToHost(kAddress, server.serverPort());
    ASSERT_TRUE(peer.waitForConnected(5000));
    peer.write("GET /huge.bin HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    QByteArray reply;
    QObject::connect(&peer, &QTcpSocket::readyRead, [&] { reply += peer.readAll(); });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 30000));
    reply += peer.readAll();
    EXPECT_EQ(reply.size(), big.size());
    EXPECT_TRUE(reply == big);
}

TEST_F(WebServerTest, LogsAreAppendedNeverRewritten)
{
    web.put("Data/Ilist.tvr", ":01^01^1999^00^Old^1#\r\n");
    fetch("TVR,Dan^5120\r\n");
    fetch("TVR,Dan^5120\r\n");
    EXPECT_EQ(web.log("Ilist.tvr"), ":01^01^1999^00^Old^1#\r\n:05^10^2000^14^Dan^5120#\r\n"
                                    ":05^10^2000^14^Dan^5120#\r\n");
}

struct Answer {
    const char* note;
    QByteArray request;
    // The number given to webStatusBody() for the expected body.
    int status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Answer;
// a failure then shows the note instead of the raw bytes of the struct.
void PrintTo(const Answer& a, std::ostream* os)
{
    *os << a.note;
}

class StatusAnswers : public WebServerTest, public ::testing::WithParamInterface<Answer>
{
};

TEST_P(StatusAnswers, BodyOnlyThenClose)
{
    // The whole reply is compared, so a status line or header before the body would fail.
    // Hlist.tvr is not checked, because a page request can be logged before it fails, as
    // MissingPageIsLoggedThenNotFound shows.
    EXPECT_EQ(fetch(GetParam().request), webStatusBody(GetParam().status));
    EXPECT_FALSE(QFile::exists(web.path("Data/Ilist.tvr")));
    EXPECT_FALSE(QFile::exists(web.path("Data/Plist.tvr")));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, StatusAnswers,
    ::testing::Values(Answer{"dots without Data", "GET /../Data/Ad.tvr HTTP/1.0\r\n\r\n", 7},
                      Answer{"Data with two dot pairs",
                             "GET /Data/../../secret.txt HTTP/1.0\r\n\r\n", 7},
                      Answer{"escaped dots", "GET /%2e%2e/secret.txt HTTP/1.0\r\n\r\n", 7},
                      Answer{"a link out of the web folder", "GET /escape.htm HTTP/1.0\r\n\r\n", 7},
                      Answer{"a POST", "POST / HTTP/1.0\r\n\r\n", 12},
                      Answer{"the member's settings", "GET /Data/Service.ini HTTP/1.0\r\n\r\n", 10},
                      Answer{"a folder", "GET /sub HTTP/1.0\r\n\r\n", 10},
                      Answer{"a kind alone", "GET", 7}),
    [](const ::testing::TestParamInfo<Answer>& info) {
        // Test names take no spaces, which the notes contain, so the index is used: answer0 is the
        // first case and answer4 the POST.
        return "answer" + std::to_string(info.index);
    });

TEST_F(WebServerTest, MissingPageIsLoggedThenNotFound)
{
    EXPECT_EQ(fetch("GET /gone.htm^Dan^5120 HTTP/1.0\r\n\r\n"), webStatusBody(10));
    EXPECT_EQ(web.log("Hlist.tvr"), ":gone.htm^05^10^2000^14^Dan^5120#\r\n");
}

TEST_F(WebServerTest, DataPicturesAreServedRaw)
{
    EXPECT_EQ(fetch("GET /Data/back.gif HTTP/1.0\r\n\r\n"), web.picture);
    // One pair of dots inside a Data path is accepted; the two pairs among the StatusAnswers cases
    // get status 7.
    EXPECT_EQ(fetch("GET /Data/../Data/photo.jpg HTTP/1.0\r\n\r\n"), web.picture);
    EXPECT_FALSE(QFile::exists(web.path("Data/Hlist.tvr")));
}

TEST_F(WebServerTest, PermissionsRefuseTheirKindOnly)
{
    QSignalSpy shown(&server, &WebServer::permissionShown);
    server.togglePermission(WebKind::Page);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.at(0).at(0).value<WebKind>(), WebKind::Page);
    EXPECT_FALSE(shown.at(0).at(1).toBool());

    EXPECT_EQ(fetch("GET / HTTP/1.0\r\n\r\n"), webStatusBody(15));
    EXPECT_EQ(fetch("TVR,Dan^5120\r\n"), web.idCard);
    server.setPermission(WebKind::Id, false);
    EXPECT_EQ(fetch("TVR,Dan^5120\r\n"), webStatusBody(15));
    EXPECT_EQ(fetch("TVP,Dan^5120\r\n"), web.productList);
    server.togglePermission(WebKind::Page);
    EXPECT_EQ(fetch("GET / HTTP/1.0\r\n\r\n"), web.myPage);
    // Three Id requests would be three lines, but only two were sent and the refused one left
    // none.
    EXPECT_EQ(web.log("Ilist.tvr"), ":05^10^2000^14^Dan^5120#\r\n");
}

TEST_F(WebServerTest, A3000BytePageArrivesWholeThenTheConnectionCloses)
{
    EXPECT_EQ(fetch("GET /big.htm HTTP/1.0\r\n\r\n"), web.page3000);
}

TEST_F(WebServerTest, OneReadIsOneRequest)
{
    // The dots lie beyond the first 2047 bytes: they are not part of the request.
    QByteArray request = "GET /lamp.htm HTTP/1.0\r\nX-Pad: " + QByteArray(2100, 'p') + "..\r\n\r\n";
    // The text before the padding is 31 bytes long, so the dots start at offset 31 + 2100 = 2131,
    // past the 2047 bytes that count.
    EXPECT_EQ(fetch(request), web.lamp);
}

TEST_F(WebServerTest, LargeFileToASlowReaderArrivesIntact)
{
    // The odd 17 bytes keep the size from being a multiple of a usual block size, so the last
    // block is a short one.
    const QByteArray big = webtest::pattern(1024 * 1024 + 17, 'b');
    web.put("Www/huge.bin", big);
    Client c(kAddress, server.serverPort(), "GET /huge.bin HTTP/1.0\r\n\r\n");
    // Set before the event loop runs, so the limit is in force when the first data comes. The
    // socket then holds at most 4096 unread bytes and the server has to wait for the peer.
    c.socket.setReadBufferSize(4096);
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.closed; }, 30000));
    EXPECT_EQ(c.reply.size(), big.size());
    // Compared inside EXPECT_TRUE so that a failure does not print a megabyte of bytes.
    EXPECT_TRUE(c.reply == big);
}

TEST_F(WebServerTest, SecondRequestOnAConnectionStartsTheNewFile)
{
    // The first file is far larger than the socket buffers, and the peer does not read:
    // the server is still on it when the second request comes.
    const QByteArray big = webtest::pattern(16 * 1024 * 1024, 'z');
    web.put("Www/huge.bin", big);
    QSignalSpy served(&server, &WebServer::pageServed);
    Client c(kAddress, server.serverPort(), "GET /huge.bin HTTP/1.0\r\n\r\n");
    c.socket.setReadBufferSize(1024);
    // Without its handler nothing empties the 1024-byte buffer, so the peer stops taking data. The
    // disconnected handler stays and still sets closed.
    QObject::disconnect(&c.socket, &QTcpSocket::readyRead, nullptr, nullptr);
    ASSERT_TRUE(served.wait(5000));
    QTest::qWait(0);
    c.socket.write("GET /lamp.htm^Dan^5120 HTTP/1.0\r\n\r\n");
    // Reading resumes only after the page log exists; draining the socket earlier could let the
    // first file finish before the second request is taken.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QFileInfo::exists(web.path("Data/Hlist.tvr")); }, 5000));
    // Zero lifts the limit. The handler is put back and the buffer is also read once by hand,
    // because bytes already waiting need not raise another readyRead.
    c.socket.setReadBufferSize(0);
    QObject::connect(&c.socket, &QTcpSocket::readyRead, [&] { c.reply += c.socket.readAll(); });
    c.reply += c.socket.readAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.closed; }, 30000));

    // The reply must be a cut-off beginning of the first file followed by the whole second page.
    // This check comes first and stops the test, since the length of the head is found by
    // subtraction.
    ASSERT_GT(c.reply.size(), web.lamp.size());
    EXPECT_LT(c.reply.size(), big.size());
    EXPECT_TRUE(c.reply.endsWith(web.lamp));
    const QByteArray head = c.reply.left(c.reply.size() - web.lamp.size());
    EXPECT_TRUE(big.startsWith(head));
    EXPECT_EQ(served.size(), 1); // reported once per connection
}

TEST_F(WebServerTest, PeerThatStopsReadingIsClosedAfterTheIdleTime)
{
    server.setIdleTimeout(300ms);
    const QByteArray big = webtest::pattern(16 * 1024 * 1024, 's');
    web.put("Www/huge.bin", big);
    Client stalled(kAddress, server.serverPort(), "GET /huge.bin HTTP/1.0\r\n\r\n");
    stalled.socket.setReadBufferSize(1024);
    QObject::disconnect(&stalled.socket, &QTcpSocket::readyRead, nullptr, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 5000));

    // Others are served meanwhile.
    EXPECT_EQ(fetch("GET /lamp.htm HTTP/1.0\r\n\r\n"), web.lamp);
    // Asked of the server and not of the peer: a socket with a full read buffer stops watching for
    // data and may not notice the close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 0; }, 10000));
}

TEST_F(WebServerTest, SilentPeersAreClosedAfterTheIdleTime)
{
    server.setIdleTimeout(300ms);
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < 20; ++i)
        silent.push_back(std::make_unique<Client>(kAddress, server.serverPort()));
    // All 20 must be held at once, so they have to connect before the first one's 300 ms run out;
    // keep that in mind when changing either number.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 20; }, 5000));
    EXPECT_EQ(fetch("TVR,Dan^5120\r\n"), web.idCard);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(silent.begin(), silent.end(), [](auto& c) { return c->closed; });
        },
        10000));
    EXPECT_EQ(server.connectionCount(), 0);
    // An idle peer is closed without any status body.
    for (auto& c : silent)
        EXPECT_TRUE(c->reply.isEmpty());
}

TEST_F(WebServerTest, AFloodOf2000ConnectionsIsCappedAndAFreshGetIsStillServed)
{
    // Both ends of every connection live in this process, so the 2000 client sockets and the
    // server's own all count against the limit. A result of 0, where the system has no such limit,
    // skips the test too.
    if (tv::raiseDescriptorLimit() < 2600)
        GTEST_SKIP() << "this system allows too few open descriptors for the flood";
    std::vector<std::unique_ptr<QTcpSocket>> flood;
    int closedByServer = 0;
    QObject::connect(&server, &WebServer::connectionClosed, [&] { ++closedByServer; });
    // Each connection taken is either still held or already closed, so the sum shows how many have
    // left the listener's queue.
    auto accepted = [&] { return closedByServer + server.connectionCount(); };
    // In batches the listener's queue can hold, so that the system drops none of them.
    for (int batch = 0; batch < 20; ++batch) {
        for (int i = 0; i < 100; ++i) {
            flood.push_back(std::make_unique<QTcpSocket>());
            flood.back()->connectToHost(kAddress, server.serverPort());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return accepted() == int(flood.size()); }, 20000))
            << accepted() << " of " << flood.size() << " taken";
        EXPECT_LE(server.connectionCount(), WebServer::kDefaultMaxConnections);
    }
    EXPECT_EQ(closedByServer, 2000 - WebServer::kDefaultMaxConnections);
    // The server stands at its cap here, so one that simply turned newcomers away would fail this.
    EXPECT_EQ(fetch("GET /lamp.htm HTTP/1.0\r\n\r\n"), web.lamp);
}

#ifdef Q_OS_UNIX
// Peers in another process hold more connections than the process has descriptors left.
TEST_F(WebServerTest, AtTheDescriptorLimitAFreshGetIsStillServed)
{
    // Counted, not the highest number: a launcher may leave a high descriptor open, and new
    // descriptors take the lowest free numbers.
    const auto open = QDir(QStringLiteral("/proc/self/fd"))
                          .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                          .size();
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    rlimit low = before;
    // Leaves room for about 150 more descriptors while the peers try for 300 connections. Only the
    // soft limit is lowered, so it can be raised again without privileges.
    low.rlim_cur = rlim_t(open + 150);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // The limit holds for the whole process; the guard restores it even when an ASSERT leaves the
    // test early, so later tests are not affected.
    const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_NOFILE, &before); });

    // The child inherits the lowered limit and first raises its own. It ignores failed
    // connections, prints how many it holds and then blocks on standard input, which keeps them
    // open until the test closes that channel.
    const char* script = R"(
import resource, socket, sys
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
for i in range(int(sys.argv[3])):
    try:
        held.append(socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=3))
    except OSError:
        pass
print(len(held), flush=True)
sys.stdin.read()
)";
    QProcess peers;
    peers.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromLatin1(script), kAddress.toString(),
                 QString::number(server.serverPort()), QStringLiteral("300")});
    ASSERT_TRUE(peers.waitForStarted(10000));
    // Waits with the event loop running, because the server must go on accepting while the script
    // connects.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peers.canReadLine(); }, 60000));
    std::cout << "peers holding connections: " << peers.readLine().trimmed().toStdString() << "\n";
    // The client socket of fetch() needs a descriptor from this process as well, besides the one
    // the server needs to accept it.
    EXPECT_EQ(fetch("GET /lamp.htm HTTP/1.0\r\n\r\n"), web.lamp);
    peers.closeWriteChannel();
    EXPECT_TRUE(peers.waitForFinished(10000));
}
#endif

TEST_F(WebServerTest, LoadOf200PagesBeside50SilentPeers)
{
    // The idle time is left at its default here and must outlast the 200 fetches, or the silent
    // peers would be closed before they are checked.
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < 50; ++i)
        silent.push_back(std::make_unique<Client>(kAddress, server.serverPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 50; }, 5000));

    std::vector<std::unique_ptr<Client>> fetchers;
    for (int i = 0; i < 200; ++i) {
        // Each visitor has a name and number of its own, so a lost or mixed-up log line can be
        // traced to its request.
        const QByteArray request = "GET /big.htm^Visitor" + QByteArray::number(i) + "^" +
                                   QByteArray::number(i) + " HTTP/1.0\r\n\r\n";
        fetchers.push_back(std::make_unique<Client>(kAddress, server.serverPort(), request));
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(fetchers.begin(), fetchers.end(), [](auto& c) { return c->closed; });
        },
        60000));
    for (const auto& c : fetchers)
        EXPECT_TRUE(c->reply == web.page3000);
    // The silent ones are still waiting: they held nobody up.
    for (const auto& c : silent)
        EXPECT_FALSE(c->closed);
    const QByteArrayList lines = web.log("Hlist.tvr").split('\n');
    EXPECT_EQ(lines.size(), 201); // 200 lines and what follows the last line end
    // The split at the line feed leaves the carriage return on the line.
    EXPECT_EQ(lines.count(":big.htm^05^10^2000^14^Visitor7^7#\r"), 1);

    server.StopWebServer();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(silent.begin(), silent.end(), [](auto& c) { return c->closed; });
        },
        10000));
}

TEST_F(WebServerTest, StopClosesEverythingAndShowsThePermissionsOff)
{
    Client silent(kAddress, server.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connectionCount() == 1; }, 5000));
    // Kept from before the stop, to try the same port again afterwards.
    const quint16 port = server.serverPort();
    QSignalSpy shown(&server, &WebServer::permissionShown);
    server.StopWebServer();
    EXPECT_FALSE(server.isRunning());
    // The count is zero as soon as StopWebServer() returns; the peer learns of the close only when
    // the event loop runs.
    EXPECT_EQ(server.connectionCount(), 0);
    // One signal for each of the three kinds: Page, Id and ProductList.
    ASSERT_EQ(shown.size(), 3);
    for (const auto& args : shown)
        EXPECT_FALSE(args.at(1).toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.closed; }, 5000));

    Client refused(kAddress, port, "GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.closed; }, 5000));
    EXPECT_FALSE(refused.connected);
}

TEST(WebServerStart, SettingsAddressAndPort1360)
{
    webtest::WebRoot web;
    tv::ServiceSettings settings;
    settings.bindAddress = QStringLiteral("127.121.0.1");
    // Saved before the server is built, as a WebServer made without arguments takes its address
    // from the settings. The port is not set here and comes out as 1360.
    ASSERT_TRUE(settings.save());

    WebServer server;
    QSignalSpy shown(&server, &WebServer::permissionShown);
    ASSERT_TRUE(server.StartWebServer());
    EXPECT_EQ(server.serverPort(), 1360);
    EXPECT_EQ(shown.size(), 3);
    for (const auto& args : shown)
        EXPECT_TRUE(args.at(1).toBool());

    Client c(QHostAddress(QStringLiteral("127.121.0.1")), 1360, "TVR,Dan^5120\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return c.closed; }, 5000));
    EXPECT_EQ(c.reply, web.idCard);
    EXPECT_TRUE(QFile::exists(web.path("Data/Ilist.tvr")));

    // A second server cannot take the port: no server runs and no LED changes.
    WebServer second;
    QSignalSpy secondShown(&second, &WebServer::permissionShown);
    EXPECT_FALSE(second.StartWebServer());
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(secondShown.size(), 0);
}

} // namespace
