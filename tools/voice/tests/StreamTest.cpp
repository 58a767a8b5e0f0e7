// The block rings, packets and the speech streams over a real loopback connection.

#include "BlockRing.h"
#include "SpeechStreams.h"
#include "VoicePacket.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace
{

using tv::voice::BlockRing;

// Numbers a block across two bytes so that counts above 255 stay distinct. For 300, byte 0 is 1
// and the rest are 44, and drain() gets back 1 * 256 + 44 = 300.
std::array<unsigned char, 70> blockOf(int n)
{
    std::array<unsigned char, 70> b;
    b.fill(static_cast<unsigned char>(n));
    b[0] = static_cast<unsigned char>(n >> 8);
    return b;
}

// Empties the ring as it reads, so a second call returns just what was written in between.
std::vector<int> drain(BlockRing& ring)
{
    std::vector<int> out;
    std::array<unsigned char, 70> b;
    while (ring.read(b.data()))
        out.push_back(b[0] << 8 | b[1]);
    return out;
}

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

TEST(BlockRing, WrapsAfterTheLastSlot)
{
    BlockRing ring;
    for (int i = 1; i <= 99; ++i)
        ring.write(blockOf(i).data());
    EXPECT_EQ(ring.writeIndex(), 99);
    EXPECT_FALSE(ring.wrapped());
    ring.write(blockOf(100).data());
    // With 100 slots, the hundredth write brings the index back to 0, where the reader still
    // stands. The wrapped flag is what tells this full ring from an empty one.
    EXPECT_EQ(ring.writeIndex(), 0);
    EXPECT_TRUE(ring.wrapped());
    EXPECT_EQ(drain(ring), range(1, 100));
    // Reading past the last slot brings the reader round as well and clears the flag.
    EXPECT_FALSE(ring.wrapped());
    EXPECT_EQ(ring.readIndex(), 0);
    ring.write(blockOf(101).data());
    EXPECT_EQ(drain(ring), range(101, 101));
    EXPECT_FALSE(ring.readable());
}

TEST(BlockRing, LappingLosesTheOldestUnreadBlockOnly)
{
    BlockRing ring;
    for (int i = 1; i <= 101; ++i)
        ring.write(blockOf(i).data());
    // Block 1 is gone; the others come in order, none twice.
    EXPECT_EQ(drain(ring), range(2, 101));
    for (int i = 102; i <= 350; ++i)
        ring.write(blockOf(i).data());
    // The 249 writes from 102 to 350 lap the reader more than once; the newest 100 blocks remain,
    // 251 to 350.
    EXPECT_EQ(drain(ring), range(251, 350));
}

TEST(BlockRing, RewindGoesBackToTheFirstBlockOfARecording)
{
    BlockRing ring;
    for (int i = 1; i <= 10; ++i)
        ring.write(blockOf(i).data());
    EXPECT_EQ(drain(ring), range(1, 10));
    // Blocks that were read stay in their slots until overwritten, so going back makes all ten
    // readable again.
    ring.rewind();
    EXPECT_EQ(drain(ring), range(1, 10));
}

TEST(VoicePacket, PaddingAndTheEndPacket)
{
    const QByteArray one(70, 'x');
    const QByteArray packet = tv::voice::packetOf(one);
    // A packet holds seven blocks, 7 * 70 = 490 bytes; a single block is followed by 420 zero
    // bytes.
    ASSERT_EQ(packet.size(), 490);
    EXPECT_EQ(packet.left(70), one);
    EXPECT_EQ(packet.mid(70), QByteArray(420, '\0'));
    const QByteArray end = tv::voice::endPacket();
    EXPECT_EQ(end, QByteArray("end") + QByteArray(487, '\0'));
    EXPECT_TRUE(tv::voice::isEndPacket(end));
    QByteArray speech = end;
    // One non-zero byte after the "end" is enough to make it speech, so the check has to cover the
    // whole packet and its length, not just the first three bytes.
    speech[400] = 1; // speech that happens to begin with "end"
    EXPECT_FALSE(tv::voice::isEndPacket(speech));
    EXPECT_FALSE(tv::voice::isEndPacket(end.left(489)));
}

// A connected pair on loopback: `near` goes to a stream, the test reads `far`.
struct Pair {
    QTcpServer server;
    QTcpSocket* near = new QTcpSocket;
    QTcpSocket* far = nullptr;
    Pair()
    {
        // No port is given, so the system picks a free one, which serverPort() then reports.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        near->connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(near->waitForConnected(5000));
        EXPECT_TRUE(server.waitForNewConnection(5000));
        far = server.nextPendingConnection();
    }
};

// Gives up after five seconds and returns what has come so far, possibly less or more than asked,
// so callers check the size.
QByteArray readUntil(QTcpSocket* socket, qsizetype bytes)
{
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += socket->readAll();
            return got.size() >= bytes;
        },
        5000);
    return got;
}

// Eight blocks of talk make one full packet and one with one block and six zero blocks;
// the end of the call sends the end packet.
TEST(SpeechSender, EightBlocksMakeAFullAndAPaddedPacket)
{
    Pair pair;
    BlockRing ring;
    QObject context;
    bool ended = false;
    tv::voice::SpeechSender sender(pair.near, ring, &context, [&] { ended = true; });
    ASSERT_TRUE(sender.start());
    for (int i = 1; i <= 8; ++i) {
        ring.write(blockOf(i).data());
        sender.wake();
    }
    // Seven blocks fill the first packet; the eighth would wait for six more, and flush() sends it
    // padded with zeros.
    sender.flush();
    const QByteArray two = readUntil(pair.far, 980);
    ASSERT_EQ(two.size(), 980);
    // Byte 1 of each block is compared because byte 0 is the high half of the number, zero for 1
    // to 8.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(static_cast<unsigned char>(two[i * 70 + 1]), i + 1) << "block " << i;
    // The second packet starts at 490 and its one real block ends at 560, which leaves 420 zero
    // bytes.
    EXPECT_EQ(two.mid(490 + 70), QByteArray(420, '\0'));
    sender.stop();
    const QByteArray end = readUntil(pair.far, 490);
    EXPECT_TRUE(tv::voice::isEndPacket(end));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
}

// Packets split by the network still arrive whole; the end packet ends the stream.
TEST(SpeechReceiver, ReassemblesSplitPacketsUntilTheEnd)
{
    Pair pair;
    BlockRing ring;
    QObject context;
    // Atomic so that the arrival callback may count from a different thread than the one that
    // reads it here.
    std::atomic<int> arrivals{0};
    bool ended = false;
    tv::voice::SpeechReceiver receiver(
        pair.near, ring, [&] { ++arrivals; }, &context, [&] { ended = true; });
    ASSERT_TRUE(receiver.start());
    QByteArray blocks;
    for (int i = 1; i <= 7; ++i)
        blocks += QByteArray(reinterpret_cast<const char*>(blockOf(i).data()), 70);
    const QByteArray stream = blocks + tv::voice::endPacket();
    // The 980 bytes go out in pieces of 100 that ignore packet borders: the fifth carries the last
    // 90 bytes of the first packet and 10 of the end packet.
    for (qsizetype at = 0; at < stream.size(); at += 100) {
        pair.far->write(stream.mid(at, 100));
        pair.far->waitForBytesWritten(1000);
        pair.far->flush();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    // Arrival is reported once for the packet of seven blocks, and the end packet neither counts
    // nor lands in the ring.
    EXPECT_EQ(arrivals.load(), 1);
    EXPECT_EQ(drain(ring), range(1, 7));
}

} // namespace
