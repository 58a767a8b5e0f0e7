// The service's datagram sender against real UDP sockets on loopback: every datagram arrives,
// each recipient's in the order they were sent, whichever sender thread carries them.
#include "DatagramSender.h"

#include "tv/LoopbackAddress.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tvs::DatagramSender;

namespace
{

constexpr int kWait = 10000;

// A client's datagram port on a loopback address of its own (so recipients spread over the
// senders), collecting what reaches it.
struct Recipient {
    QUdpSocket socket;
    QByteArrayList got;

    bool listen()
    {
        const QString a = tv::pickLoopbackAddress(60, 69, {}, {});
        if (a.isEmpty() || !socket.bind(QHostAddress(a), 0))
            return false;
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1 << 20);
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                QByteArray d(int(socket.pendingDatagramSize()), '\0');
                socket.readDatagram(d.data(), d.size());
                got.append(d);
            }
        });
        return true;
    }
};

class DatagramSenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), &error))
            << error.toStdString();
        for (int i = 0; i < 6; ++i) {
            recipients.push_back(std::make_unique<Recipient>());
            ASSERT_TRUE(recipients.back()->listen());
        }
    }
    static QByteArray payload(int recipient, int seq)
    {
        return ":A" + QByteArray::number(recipient) + '^' + QByteArray::number(seq) + "^ \r\n";
    }
    bool allArrived(int each)
    {
        return QTest::qWaitFor(
            [&] {
                for (const auto& r : recipients)
                    if (r->got.size() < each)
                        return false;
                return true;
            },
            kWait);
    }

    DatagramSender sender;
    std::vector<std::unique_ptr<Recipient>> recipients;
};

// Announcements to several members interleaved, as a crowd's arrivals are: each member gets
// all of its own, in order.
TEST_F(DatagramSenderTest, EveryDatagramArrivesInOrderPerRecipient)
{
    constexpr int kEach = 150;
    QSignalSpy drained(&sender, &DatagramSender::drained);
    for (int seq = 0; seq < kEach; ++seq)
        for (size_t r = 0; r < recipients.size(); ++r)
            sender.send(payload(int(r), seq), recipients[r]->socket.localAddress(),
                        recipients[r]->socket.localPort());
    EXPECT_EQ(sender.queued(), recipients.size() * kEach);
    ASSERT_TRUE(drained.wait(kWait));
    EXPECT_EQ(sender.sent(), recipients.size() * kEach);
    EXPECT_EQ(sender.failed(), 0u);
    EXPECT_EQ(sender.queued(), 0u);
    EXPECT_LT(sender.sendCalls(), sender.sent()); // in batches, not one call each
    ASSERT_TRUE(allArrived(kEach));
    for (size_t r = 0; r < recipients.size(); ++r) {
        QByteArrayList expected;
        for (int seq = 0; seq < kEach; ++seq)
            expected.append(payload(int(r), seq));
        EXPECT_EQ(recipients[r]->got, expected) << "recipient " << r;
    }
}

// The one-shot close command sends without an event loop turning: flush() returns once all
// has gone.
TEST_F(DatagramSenderTest, FlushSendsEverythingBeforeReturning)
{
    for (int seq = 0; seq < 100; ++seq)
        sender.send(payload(0, seq), recipients[0]->socket.localAddress(),
                    recipients[0]->socket.localPort());
    EXPECT_TRUE(sender.flush());
    EXPECT_EQ(sender.sent(), 100u);
    EXPECT_EQ(sender.queued(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recipients[0]->got.size() == 100; }, kWait));
    EXPECT_EQ(recipients[0]->got.front(), payload(0, 0));
    EXPECT_EQ(recipients[0]->got.back(), payload(0, 99));
}

// An address the socket cannot reach loses that datagram only.
TEST_F(DatagramSenderTest, UnreachableAddressLosesOnlyItsOwnDatagram)
{
    sender.send("x", QHostAddress(QStringLiteral("::1")), 1357); // not on an IPv4 socket
    sender.send(payload(1, 0), recipients[1]->socket.localAddress(),
                recipients[1]->socket.localPort());
    EXPECT_TRUE(sender.flush());
    EXPECT_EQ(sender.failed(), 1u);
    EXPECT_EQ(sender.sent(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recipients[1]->got.size() == 1; }, kWait));
}

// Datagrams still queued when the sender goes are sent first.
TEST(DatagramSender, QueuedDatagramsGoBeforeTheSenderEnds)
{
    Recipient r;
    ASSERT_TRUE(r.listen());
    {
        DatagramSender sender;
        ASSERT_TRUE(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), nullptr));
        for (int seq = 0; seq < 50; ++seq)
            sender.send(QByteArray::number(seq), r.socket.localAddress(), r.socket.localPort());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.got.size() == 50; }, kWait));
    EXPECT_EQ(r.got.back(), "49");
}

} // namespace
