/*
 * Checks the text lines for the presence server, the reading of the category ids that go into
 * them, and the exchange that carries one line over TCP. An exchange connects, takes its line from
 * a callback, sends it and reports the first byte of the answer without judging it. It ends with
 * finished once the server closes, even without an answer, or with failed if no connection comes
 * about. Small loopback servers play the other side, and the tests wait on signal spies.
 */
#include "PresenceExchange.h"
#include "PresenceLines.h"
#include "QtPrinters.h"
#include "TestRoot.h"
#include "tv/TextFile.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

const tv::Identity kDan{"5120", "Dan", "12", "Haifa"};

TEST(PresenceLines, OnlineAndOfflineLines)
{
    // The ids follow their own count, so two ids give "2^31^40^" and an empty list gives just "0^"
    // before the closing "# ".
    EXPECT_EQ(presenceOnlineLine(kDan, "31", "7", {31, 40}),
              QByteArray("a:5120^Dan^31^7^12^Haifa^2^31^40^# \r\n"));
    EXPECT_EQ(presenceOnlineLine(kDan, "31", "-1", {}),
              QByteArray("a:5120^Dan^31^-1^12^Haifa^0^# \r\n"));
    EXPECT_EQ(presenceOfflineLine(kDan, "31", {31, 40}),
              QByteArray("d:5120^Dan^31^2^31^40^# \r\n"));
    // Unlike the lines above, this text has no count; a caret follows each id, the last one
    // included.
    EXPECT_EQ(productCategoryText({12, 40}), QByteArray("12^40^"));
    EXPECT_EQ(productCategoryText({}), QByteArray());
}

TEST(PresenceLines, PronFileReading)
{
    tvtest::TestRoot root;
    const QString pron = root.path("Www/Pron.tvr");
    EXPECT_TRUE(readPronIds(pron).empty()); // missing file: none
    // The count wins over the lines present: with 2 at the top, the third id, 99, is not read.
    tv::writeTextFile(pron, "2\n31\n40\n99\n");
    EXPECT_EQ(readPronIds(pron), (std::vector<int>{31, 40}));
    QByteArray many = "50\n";
    for (int i = 1; i <= 50; ++i)
        many += QByteArray::number(i) + "\n";
    tv::writeTextFile(pron, many);
    // At most 43 ids are taken, even though both the count and the file offer 50.
    EXPECT_EQ(readPronIds(pron).size(), 43u);
    tv::writeTextFile(pron, "5\n1\n2\n"); // count larger than the lines there
    EXPECT_EQ(readPronIds(pron), (std::vector<int>{1, 2}));
    // A first line that is no number gives no ids, although a valid id follows.
    tv::writeTextFile(pron, "junk\n1\n");
    EXPECT_TRUE(readPronIds(pron).empty());
}

// A presence server on loopback that records the line and answers with `answer`.
struct PresenceServer {
    QTcpServer server;
    // Gathers all that arrives, since a line may come in several pieces.
    QByteArray received;
    // The handlers keep a pointer to this object, so it must stay in place while its server runs.
    // A null answer leaves the connection open and silent.
    explicit PresenceServer(QByteArray answer)
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, answer] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, answer] {
                received += s->readAll();
                // Answers only when the line is complete, then closes, which lets the exchange
                // finish.
                if (received.endsWith("\r\n") && !answer.isNull()) {
                    s->write(answer);
                    s->disconnectFromHost();
                }
            });
        });
    }
};

TEST(PresenceExchange, AnswerFirstByteIsReported)
{
    // "X!" is in the set to show that an unknown first byte is passed on just like "O" and "K".
    for (const QByteArray& answer :
         {QByteArray("O\0", 2), QByteArray("K\0", 2), QByteArray("X!")}) {
        PresenceServer srv(answer);
        PresenceExchange ex("127.0.0.1", srv.server.serverPort(), {},
                            [] { return presenceOnlineLine(kDan, "31", "-1", {}); });
        QSignalSpy sent(&ex, &PresenceExchange::sent);
        QSignalSpy answered(&ex, &PresenceExchange::answered);
        QSignalSpy finished(&ex, &PresenceExchange::finished);
        ex.start();
        ASSERT_TRUE(finished.wait(5000));
        EXPECT_EQ(sent.count(), 1);
        ASSERT_EQ(answered.count(), 1);
        EXPECT_EQ(answered.at(0).at(0).value<char>(), answer.at(0));
        EXPECT_EQ(srv.received, QByteArray("a:5120^Dan^31^-1^12^Haifa^0^# \r\n"));
    }
}

TEST(PresenceExchange, RefusedConnectionFailsWithoutSending)
{
    // Borrows a free port from the system and gives it back, leaving a port where nothing listens
    // and a connection is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    PresenceExchange ex("127.0.0.1", port, {}, [] { return QByteArray("x"); });
    QSignalSpy failed(&ex, &PresenceExchange::failed);
    QSignalSpy sent(&ex, &PresenceExchange::sent);
    ex.start();
    ASSERT_TRUE(failed.wait(5000));
    EXPECT_EQ(sent.count(), 0);
}

TEST(PresenceExchange, UnresolvableHostFails)
{
    // The .invalid domain is reserved and never resolves. The wait is longer than elsewhere
    // because a name lookup can be slow to fail.
    PresenceExchange ex("no-such-host.invalid", 1359, {}, [] { return QByteArray("x"); });
    QSignalSpy failed(&ex, &PresenceExchange::failed);
    ex.start();
    EXPECT_TRUE(failed.wait(15000));
}

TEST(PresenceExchange, ServerThatClosesWithoutAnswerEndsQuietly)
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            s->readAll();
            s->disconnectFromHost();
        });
    });
    PresenceExchange ex("127.0.0.1", server.serverPort(), {}, [] { return QByteArray("d:x\r\n"); });
    QSignalSpy answered(&ex, &PresenceExchange::answered);
    QSignalSpy finished(&ex, &PresenceExchange::finished);
    ex.start();
    // A close without an answer counts as finished and not as failed; the absence of answered is
    // the only trace of it.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(answered.count(), 0);
}

} // namespace
