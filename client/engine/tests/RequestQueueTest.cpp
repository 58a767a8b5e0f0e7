/*
 * Runs RequestQueue against TCP servers on loopback that live in the test's own thread, so client
 * and server both advance only while qWaitFor or QSignalSpy::wait spins the event loop. Each
 * networked test builds the server first, hands its port to the queue, attaches spies, queues
 * requests and then waits for connectionClosed or dropped. The checks compare the lines the server
 * received, the product list file under a temporary root and the queue's size and idle state. A
 * parameterized test covers arguments refused before anything is queued.
 */
#include "RequestQueue.h"
#include "QtPrinters.h"
#include "Records.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

using tv::client::RequestQueue;

namespace
{

// A request server on loopback: records each connection's line; answers "G:" with
// `listAnswer` (in two chunks) and closes every connection after the line.
struct RequestServer {
    QTcpServer server;
    QList<QByteArray> lines;
    QByteArray listAnswer;
    explicit RequestServer(QByteArray answer = {}) : listAnswer(std::move(answer))
    {
        // No port is given, so the system picks a free one; tests read it back with serverPort().
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop takes
            // them until the null pointer.
            while (QTcpSocket* s = server.nextPendingConnection()) {
                // A line can arrive in pieces, so each connection gathers its own bytes. The
                // handler's copy of the shared pointer keeps the buffer alive as long as the
                // socket.
                auto buf = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buf] {
                    *buf += s->readAll();
                    if (!buf->endsWith("\r\n"))
                        return;
                    lines.append(*buf);
                    if (buf->startsWith("G:")) {
                        // The 2880-byte answer of the first test goes out as 1440 and 1440 bytes.
                        // The flush pushes the first half out before the second is written, giving
                        // the client a chance to see a partial answer.
                        const qsizetype half = listAnswer.size() / 2;
                        s->write(listAnswer.left(half));
                        s->flush();
                        s->write(listAnswer.mid(half));
                    }
                    // Closes after pending bytes are written, so the second half of the answer is
                    // not lost.
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

TEST(RequestQueue, RegistrationThenListUseTwoConnectionsAndFillTheFile)
{
    tvtest::TestRoot root;
    // One record is 72 bytes, so 40 of them make 2880 bytes, the size expected in the file at the
    // second close.
    const QByteArray answer =
        QByteArray("5120^7^2^Dan^Old lamp^12^Haifa^40.00^3^x^10.0.0.5^lamp.htm??05/10/00^!\r\n")
            .repeated(40);
    RequestServer srv(answer);
    RequestQueue q("127.0.0.1", srv.server.serverPort(), {}, root.root());
    QSignalSpy closed(&q, &RequestQueue::connectionClosed);
    QSignalSpy regDone(&q, &RequestQueue::registrationLineDone);
    QStringList fileAtClose;
    // Runs inside the signal's emission, so it captures the file's state at each close rather than
    // after both requests have ended.
    QObject::connect(&q, &RequestQueue::connectionClosed, [&] {
        const auto content = tv::readFile(RequestQueue::productListFileName(root.root(), 31));
        fileAtClose << (content ? QString::number(content->size()) : QStringLiteral("none"));
    });

    ASSERT_TRUE(q.queueRegistration("5120", 31, "Dan", "31^40^", 2, "12", "10.0.0.5"));
    ASSERT_TRUE(q.queueProductListRequest(31));
    // The event loop has not run yet, so both requests still count.
    EXPECT_EQ(q.size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 2; }, 5000));
    EXPECT_TRUE(q.idle());
    // The list request must not raise this signal, hence one for two connections.
    EXPECT_EQ(regDone.count(), 1);
    ASSERT_EQ(srv.lines.size(), 2);
    // The wire order differs from the argument order: the nickname precedes the category 31, and
    // the count 2 comes after the IP address, just before the category text.
    EXPECT_EQ(srv.lines[0], QByteArray("A:5120^Dan^31^12^10.0.0.5^2^31^40^\r\n"));
    EXPECT_EQ(srv.lines[1], QByteArray("G:31\r\n"));
    // no file while the registration closed; the whole answer when the list closed
    EXPECT_EQ(fileAtClose, (QStringList{"none", QString::number(answer.size())}));
}

TEST(RequestQueue, LinesWithoutProductCategories)
{
    tvtest::TestRoot root;
    RequestServer srv;
    RequestQueue q("127.0.0.1", srv.server.serverPort(), {}, root.root());
    QSignalSpy closed(&q, &RequestQueue::connectionClosed);
    // With a count of 0 the line ends right after the count, without a trailing "^".
    ASSERT_TRUE(q.queueRegistration("5120", 31, "Dan", {}, 0, "12", "10.0.0.5"));
    ASSERT_TRUE(q.queueDeregistration("5120", 31, "Dan", "31^", 1, "12"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 2; }, 5000));
    EXPECT_EQ(srv.lines, (QList<QByteArray>{"A:5120^Dan^31^12^10.0.0.5^0\r\n",
                                            "E:5120^Dan^31^12^127.0.0.1^1^31^\r\n"}));
}

struct Refusal {
    const char* note;
    std::function<bool(RequestQueue&)> call;
};
// Found by GoogleTest through argument-dependent lookup, so a failing row shows its note instead
// of raw bytes.
void PrintTo(const Refusal& c, std::ostream* os)
{
    *os << c.note;
}

class RequestValidation : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(RequestValidation, RefusedAndNotQueued)
{
    // A refused request never reaches the network or the disk, so the port and the root need not
    // be usable.
    RequestQueue q("127.0.0.1", 9, {}, "/nonexistent");
    EXPECT_FALSE(GetParam().call(q));
    EXPECT_EQ(q.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RequestValidation,
    ::testing::Values(
        Refusal{"list category 500",
                [](RequestQueue& q) { return q.queueProductListRequest(500); }},
        Refusal{"list category -1", [](RequestQueue& q) { return q.queueProductListRequest(-1); }},
        Refusal{"negative number",
                [](RequestQueue& q) {
                    return q.queueRegistration("-3", 1, "Dan", {}, 0, "1", "1.2.3.4");
                }},
        Refusal{"empty number",
                [](RequestQueue& q) {
                    return q.queueRegistration("", 1, "Dan", {}, 0, "1", "1.2.3.4");
                }},
        Refusal{"negative country",
                [](RequestQueue& q) {
                    return q.queueRegistration("3", 1, "Dan", {}, 0, "-1", "1.2.3.4");
                }},
        Refusal{"one-letter nickname",
                [](RequestQueue& q) {
                    return q.queueRegistration("3", 1, "D", {}, 0, "1", "1.2.3.4");
                }},
        Refusal{"count without text",
                [](RequestQueue& q) {
                    // An empty text goes with count 0, as LinesWithoutProductCategories shows;
                    // count 2 promises categories that are not there.
                    return q.queueRegistration("3", 1, "Dan", {}, 2, "1", "1.2.3.4");
                }},
        Refusal{"short IP",
                [](RequestQueue& q) {
                    return q.queueRegistration("3", 1, "Dan", {}, 0, "1", "1.2.3");
                }},
        Refusal{"category 500",
                [](RequestQueue& q) { return q.queueDeregistration("3", 500, "Dan", {}, 0, "1"); }},
        Refusal{"deregistration count without text",
                [](RequestQueue& q) { return q.queueDeregistration("3", 5, "Dan", {}, 1, "1"); }}));

TEST(RequestQueue, FailuresDropTheWholeQueue)
{
    tvtest::TestRoot root;
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // Must be read before close(), after which serverPort() returns 0. Closing then leaves a port
    // where nothing listens, so connecting is refused.
    const quint16 port = probe.serverPort();
    probe.close();
    for (const QString& host :
         {QStringLiteral("127.0.0.1"), QStringLiteral("no-such-host.invalid")}) {
        // The two hosts fail at different stages: the first at connecting, the second at name
        // lookup, since the .invalid domain is reserved never to resolve.
        RequestQueue q(host, port, {}, root.root());
        QSignalSpy dropped(&q, &RequestQueue::dropped);
        q.queueRegistration("5120", 31, "Dan", {}, 0, "12", "10.0.0.5");
        q.queueProductListRequest(31);
        ASSERT_TRUE(dropped.wait(15000)) << host.toStdString();
        // The first request's failure must take the list request behind it along.
        EXPECT_EQ(q.size(), 0);
        EXPECT_TRUE(q.idle());
    }
}

TEST(RequestQueue, AHundredMegabyteListAnswerStopsAtTheCapAndWhatCameIsKept)
{
    tvtest::TestRoot root;
    const QByteArray line =
        "5120^7^2^Dan^Old lamp^12^Haifa^40.00^3^x^10.0.0.5^NONE??05/10/00^!\r\n";
    // The record is 68 bytes, so 15420 whole records fit and the chunk is 1048560 bytes, 16 short
    // of a megabyte. Chunks joined end to end never split a record.
    const QByteArray chunk = line.repeated(1024 * 1024 / line.size());
    constexpr qint64 kAnswer = 100LL * 1024 * 1024;
    // These counters and the chunk are declared before the server because its socket handlers
    // refer to them; locals are destroyed in reverse order, so the sockets go first.
    qint64 written = 0;
    bool peerClosed = false;
    QTcpServer server; // answers a list request with 100 MB, as fast as the client takes it
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        auto more = [&, s] {
            // Refills only while less than one chunk is pending, so at most about two chunks wait
            // in the socket. That keeps `written` close to what the client really took, which the
            // later comparison with kAnswer needs.
            while (written < kAnswer && s->bytesToWrite() < chunk.size())
                written += s->write(chunk);
        };
        // The request's arrival starts the answer, and bytesWritten keeps it going as the client
        // drains it.
        QObject::connect(s, &QTcpSocket::readyRead, s, more);
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        QObject::connect(s, &QTcpSocket::disconnected, s, [&] { peerClosed = true; });
    });
    RequestQueue q("127.0.0.1", server.serverPort(), {}, root.root());
    QStringList diagnostics;
    QObject::connect(&q, &RequestQueue::diagnostic, [&](const QString& d) { diagnostics << d; });
    QSignalSpy closed(&q, &RequestQueue::connectionClosed);
    ASSERT_TRUE(q.queueProductListRequest(31));
    ASSERT_TRUE(closed.wait(60000));
    EXPECT_TRUE(q.idle());
    // This server never closes the connection itself, so a disconnect here shows that the client
    // hung up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peerClosed; }, 10000));
    EXPECT_LT(written, kAnswer);

    const auto content = tv::readFile(RequestQueue::productListFileName(root.root(), 31));
    ASSERT_TRUE(content);
    EXPECT_LE(content->size(), RequestQueue::kProductListMaxBytes);
    // Together with the line before, this puts the file within the last 1024 bytes below the cap:
    // the data received up to there is kept, not thrown away.
    EXPECT_GT(content->size(), RequestQueue::kProductListMaxBytes - 1024);
    // The parser has a record limit of its own, and the kept data must hold enough records to
    // reach it.
    EXPECT_EQ(tv::client::parseProductListFile(*content).size(),
              size_t(tv::client::kProductListMaxRecords));
    // Exactly one message, however many more bytes were on their way when the cap was reached.
    EXPECT_EQ(diagnostics.filter("the rest was refused").size(), 1)
        << diagnostics.join("").toStdString();
}

TEST(RequestQueue, SilentServerCountsAsFailure)
{
    tvtest::TestRoot root;
    QTcpServer server; // accepts, reads nothing, never closes
    server.listen(QHostAddress::LocalHost);
    RequestQueue q("127.0.0.1", server.serverPort(), {}, root.root());
    // A short stall limit lets the failure arrive well within the 5000 ms wait.
    q.setStallTimeout(300);
    QSignalSpy dropped(&q, &RequestQueue::dropped);
    q.queueProductListRequest(5);
    // A second request shows that a stall, like a refused connection, empties the queue: idle must
    // hold although request 6 was never answered.
    q.queueProductListRequest(6);
    ASSERT_TRUE(dropped.wait(5000));
    EXPECT_TRUE(q.idle());
}

} // namespace
