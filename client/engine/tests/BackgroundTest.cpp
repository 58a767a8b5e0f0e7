#include "Background.h"
#include "QtPrinters.h"
#include "tv/CodePage.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

TEST(Titles, PlainAndNewMessage)
{
    EXPECT_EQ(plainTitle("5120"), " Tovera 2001     (My Tovlet Number: 5120)");
    EXPECT_EQ(newMessageTitle("5120"),
              " Tovera 2001     (My Tovlet Number: 5120)      ** New Message **");
}

TEST(Marquee, BlinksThenScrollsThenStops)
{
    const QString notice = "Hello";
    QStringList seen;
    int tick = 1;
    // Ticks 1 to 5 alternate the text with a blank, and from tick 6 the text loses one leading
    // character per tick: "Hello", "ello", down to "o" at tick 10. Tick 11 returns nothing and
    // ends the loop.
    while (auto t = marqueeTitle(notice, tick)) {
        seen << *t;
        ++tick;
    }
    EXPECT_EQ(tick, 5 + 6); // stops at tick n + 6
    EXPECT_EQ(seen, (QStringList{"Hello", " ", "Hello", " ", "Hello", "Hello", "ello", "llo", "lo",
                                 "o"}));
}

TEST(Marquee, LongestNoticeLasts133TicksAndEmptyOneFive)
{
    const QString longest(127, 'x');
    int ticks = 0;
    while (marqueeTitle(longest, ticks + 1))
        ++ticks;
    // The loop counts ticks that give a title, so the stopping tick is one more: 127 + 6 = 133. By
    // the same rule an empty notice stops at tick 6.
    EXPECT_EQ(ticks + 1, 133);
    EXPECT_EQ(*marqueeTitle(QString(), 1), QString());
    EXPECT_EQ(*marqueeTitle(QString(), 2), " ");
    EXPECT_TRUE(marqueeTitle(QString(), 5));
    EXPECT_FALSE(marqueeTitle(QString(), 6));
}

// The indent runs through 0, 2, 4, 2 blanks and repeats every four ticks. Tick 17 is back at no
// indent, where the text comes to rest.
TEST(HintBlink, SixteenTicksThenStill)
{
    const QString s = "<- Click to select a category.";
    for (int t : {1, 5, 9, 13, 17})
        EXPECT_EQ(hintBlinkText(t), s) << t;
    for (int t : {3, 7, 11, 15})
        EXPECT_EQ(hintBlinkText(t), "    " + s) << t;
    for (int t = 2; t <= 16; t += 2)
        EXPECT_EQ(hintBlinkText(t), "  " + s) << t;
}

// A one-answer server. It collects the request until CR LF, as the line may arrive in pieces, then
// sends the text and closes; the close is what tells the client that the notice is complete.
struct NoticeHost {
    QTcpServer server;
    QByteArray request;
    explicit NoticeHost(QByteArray text)
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, text] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, text] {
                request += s->readAll();
                if (request.endsWith("\r\n")) {
                    s->write(text);
                    s->disconnectFromHost();
                }
            });
        });
    }
};

TEST(NoticeFetch, GathersUntilCloseAndKeeps127)
{
    NoticeHost host(QByteArray(200, 'n'));
    NoticeFetch fetch("127.0.0.1", host.server.serverPort(), {});
    QSignalSpy got(&fetch, &NoticeFetch::received);
    fetch.start();
    ASSERT_TRUE(got.wait(5000));
    EXPECT_EQ(host.request, QByteArray("GET Ms.txt \r\n"));
    EXPECT_EQ(got.at(0).at(0).toString(), QString(127, 'n'));
}

TEST(NoticeFetch, RefusedHostFails)
{
    QTcpServer probe;
    // Listening without a port number lets the system pick a free one. Closing the probe leaves a
    // port where nobody listens, so the connection is refused.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    NoticeFetch refused("127.0.0.1", port, {});
    QSignalSpy failed(&refused, &NoticeFetch::failed);
    refused.start();
    EXPECT_TRUE(failed.wait(5000));
}

// Once connected, what arrived is the notice, however the receiving ends.
TEST(NoticeFetch, KeepsWhatArrivedBeforeAnErrorOrASilence)
{
    struct Row {
        const char* why;
        QByteArray sent;
        bool reset; // the host resets the connection after sending, else it goes silent
    };
    const Row rows[] = {
        {"reset after part of the text", "Sale tod", true},
        {"silent after part of the text", "Sale tod", false},
        {"silent from the start", "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QTcpServer host;
        ASSERT_TRUE(host.listen(QHostAddress::LocalHost));
        QObject::connect(&host, &QTcpServer::newConnection, [&] {
            QTcpSocket* s = host.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, &r] {
                s->readAll();
                s->write(r.sent);
                s->flush();
                if (r.reset)
                    QTimer::singleShot(100, s, [s] { s->abort(); });
            });
        });
        NoticeFetch fetch("127.0.0.1", host.serverPort(), {});
        fetch.setTimeout(r.reset ? 20000 : 500);
        QSignalSpy got(&fetch, &NoticeFetch::received);
        QSignalSpy failed(&fetch, &NoticeFetch::failed);
        fetch.start();
        ASSERT_TRUE(got.wait(5000));
        EXPECT_EQ(got.at(0).at(0).toString(), tv::fromWire(r.sent));
        EXPECT_TRUE(failed.isEmpty());
    }
}

} // namespace
