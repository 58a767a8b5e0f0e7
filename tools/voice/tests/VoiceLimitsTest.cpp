// Both sides of every size on the speech connections: packets of 490 bytes, the end packet
// over its whole length, the ring of 100 slots, and the streams at one byte or one block
// short of a packet, at a packet, and one past it.

#include "BlockRing.h"
#include "PublicStreams.h"
#include "SpeechStreams.h"
#include "VoicePacket.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <memory>

namespace
{

using tv::voice::BlockRing;
using tv::voice::PacketBytes;

// Bytes that differ from position to position and are never zero.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(1 + i % 251);
    return bytes;
}

std::array<unsigned char, 70> blockOf(int n)
{
    std::array<unsigned char, 70> b;
    b.fill(static_cast<unsigned char>(0x40 + n % 64));
    b[0] = static_cast<unsigned char>(n >> 8);
    b[1] = static_cast<unsigned char>(n);
    return b;
}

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

// ---- packets

struct PacketCase {
    const char* name;
    qsizetype in;
};

class PacketOf : public testing::TestWithParam<PacketCase>
{
};

// Whatever goes in, a whole packet comes out: the input's first bytes up to 490, then zero
// bytes to the end.
TEST_P(PacketOf, IsTheBlocksThenZerosToAWholePacket)
{
    const QByteArray in = pattern(GetParam().in);
    const QByteArray packet = tv::voice::packetOf(in);
    ASSERT_EQ(packet.size(), PacketBytes);
    const qsizetype kept = std::min<qsizetype>(in.size(), PacketBytes);
    EXPECT_EQ(packet.left(kept), in.left(kept));
    EXPECT_EQ(packet.mid(kept), QByteArray(PacketBytes - kept, '\0'));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PacketOf,
                         testing::Values(PacketCase{"Empty", 0}, PacketCase{"OneByte", 1},
                                         PacketCase{"OneBlock", 70}, PacketCase{"SixBlocks", 420},
                                         PacketCase{"ByteShort", 489}, PacketCase{"Whole", 490},
                                         PacketCase{"BytePast", 491}, PacketCase{"Two", 980}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EndPacket, IsEndAnd487ZeroBytes)
{
    const QByteArray end = tv::voice::endPacket();
    ASSERT_EQ(end.size(), 490);
    EXPECT_EQ(end.left(3), QByteArray("end"));
    for (qsizetype i = 3; i < end.size(); ++i)
        ASSERT_EQ(end[i], '\0') << "at " << i;
    EXPECT_TRUE(tv::voice::isEndPacket(end));
}

// A single byte changed anywhere in the 490, the marker's three letters included, makes it
// speech; so does a packet one byte short or one byte long.
TEST(EndPacket, EveryByteCounts)
{
    const QByteArray end = tv::voice::endPacket();
    for (qsizetype i = 0; i < end.size(); ++i) {
        QByteArray other = end;
        other[i] = char(other[i] ^ 0x01);
        EXPECT_FALSE(tv::voice::isEndPacket(other)) << "byte " << i << " changed";
    }
    EXPECT_FALSE(tv::voice::isEndPacket(end.left(489)));
    EXPECT_FALSE(tv::voice::isEndPacket(end + QByteArray(1, '\0')));
    EXPECT_FALSE(tv::voice::isEndPacket(QByteArray("END") + QByteArray(487, '\0')));
    EXPECT_FALSE(tv::voice::isEndPacket(QByteArray(490, '\0')));
}

// ---- the ring

struct RingCase {
    const char* name;
    int written;
    int firstRead; // 0: nothing to read
    int lastRead;
};

class RingLimits : public testing::TestWithParam<RingCase>
{
};

// 100 blocks fit; the 101st overwrites the oldest unread one, and only that one. Rewinding
// goes back to the oldest block still held.
TEST_P(RingLimits, KeepsTheLastHundredBlocks)
{
    const RingCase c = GetParam();
    BlockRing ring;
    for (int i = 1; i <= c.written; ++i)
        ring.write(blockOf(i).data());
    EXPECT_EQ(ring.writeIndex(), c.written % 100);
    EXPECT_EQ(ring.wrapped(), c.written >= 100);
    EXPECT_EQ(ring.readable(), c.written > 0);
    const std::vector<int> expected =
        c.firstRead == 0 ? std::vector<int>{} : range(c.firstRead, c.lastRead);
    EXPECT_EQ(drain(ring), expected);
    EXPECT_FALSE(ring.readable());
    EXPECT_FALSE(ring.wrapped());
    ring.rewind();
    EXPECT_EQ(drain(ring), expected) << "after rewind";
}

INSTANTIATE_TEST_SUITE_P(Counts, RingLimits,
                         testing::Values(RingCase{"Empty", 0, 0, 0}, RingCase{"One", 1, 1, 1},
                                         RingCase{"SlotShort", 99, 1, 99},
                                         RingCase{"Full", 100, 1, 100},
                                         RingCase{"OnePast", 101, 2, 101},
                                         RingCase{"TwiceRound", 200, 101, 200},
                                         RingCase{"TwiceRoundAndOne", 201, 102, 201}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader that keeps pace never loses a block, however often the writer comes round.
TEST(RingLimitsPaced, ReadingBehindByAHundredLosesNothing)
{
    BlockRing ring;
    for (int i = 1; i <= 100; ++i)
        ring.write(blockOf(i).data());
    std::vector<int> got;
    std::array<unsigned char, 70> b;
    for (int i = 101; i <= 350; ++i) {
        ASSERT_TRUE(ring.read(b.data()));
        got.push_back(b[0] << 8 | b[1]);
        ring.write(blockOf(i).data());
    }
    const std::vector<int> rest = drain(ring);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, range(1, 350));
}

// ---- the streams over loopback

struct Pair {
    QTcpServer server;
    QTcpSocket* near = new QTcpSocket;
    QTcpSocket* far = nullptr;
    Pair()
    {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        near->connectToHost(QHostAddress::LocalHost, server.serverPort());
        EXPECT_TRUE(near->waitForConnected(5000));
        EXPECT_TRUE(server.waitForNewConnection(5000));
        far = server.nextPendingConnection();
    }
};

// Everything `socket` receives until the other side closes.
QByteArray readToClose(QTcpSocket* socket)
{
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += socket->readAll();
            return socket->state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    got += socket->readAll();
    return got;
}

void writeNow(QTcpSocket* socket, const QByteArray& bytes)
{
    socket->write(bytes);
    while (socket->bytesToWrite() > 0)
        ASSERT_TRUE(socket->waitForBytesWritten(2000));
}

struct SenderCase {
    const char* name;
    int blocks;
    int packets; // speech packets before the end packet
};

class SenderLimits : public testing::TestWithParam<SenderCase>
{
};

// A talk burst of n blocks goes out as n / 7 rounded up packets, the last one zero-padded,
// then the end packet, and nothing else: no empty packet after a whole one.
TEST_P(SenderLimits, PacketsForATalkBurst)
{
    const SenderCase c = GetParam();
    Pair pair;
    BlockRing ring;
    for (int i = 1; i <= c.blocks; ++i)
        ring.write(blockOf(i).data());
    QObject context;
    bool ended = false;
    tv::voice::SpeechSender sender(pair.near, ring, &context, [&] { ended = true; });
    ASSERT_TRUE(sender.start());
    sender.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ring.readable(); }, 5000));
    sender.stop();
    const QByteArray stream = readToClose(pair.far);
    ASSERT_EQ(stream.size(), (c.packets + 1) * PacketBytes);
    for (int i = 0; i < c.blocks; ++i) {
        const auto want = blockOf(i + 1);
        EXPECT_EQ(stream.mid(i * 70, 70),
                  QByteArray(reinterpret_cast<const char*>(want.data()), 70))
            << "block " << i + 1;
    }
    const qsizetype speech = qsizetype(c.packets) * PacketBytes;
    EXPECT_EQ(stream.mid(c.blocks * 70, speech - c.blocks * 70),
              QByteArray(speech - c.blocks * 70, '\0'))
        << "padding";
    EXPECT_TRUE(tv::voice::isEndPacket(stream.right(PacketBytes)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, SenderLimits,
    testing::Values(SenderCase{"Silent", 0, 0}, SenderCase{"OneBlock", 1, 1},
                    SenderCase{"BlockShort", 6, 1}, SenderCase{"WholePacket", 7, 1},
                    SenderCase{"BlockPast", 8, 2}, SenderCase{"TwoShort", 13, 2},
                    SenderCase{"TwoWhole", 14, 2}, SenderCase{"TwoAndOne", 15, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReceiverCase {
    const char* name;
    qsizetype bytes; // speech bytes sent before the connection closes
    int packets;     // whole packets taken into the ring
};

class ReceiverLimits : public testing::TestWithParam<ReceiverCase>
{
};

// Only whole packets reach the ring; the rest of a packet cut by the peer's close is
// dropped, and the player is woken once per packet, never for a part.
TEST_P(ReceiverLimits, TakesWholePacketsOnly)
{
    const ReceiverCase c = GetParam();
    Pair pair;
    BlockRing ring;
    QObject context;
    std::atomic<int> arrivals{0};
    bool ended = false;
    auto* receiver = new tv::voice::SpeechReceiver(
        pair.near, ring, [&] { ++arrivals; }, &context, [&] { ended = true; });
    std::unique_ptr<tv::voice::SpeechReceiver> owner(receiver);
    ASSERT_TRUE(receiver->start());
    QByteArray stream;
    for (int n = 1; stream.size() < c.bytes; ++n) {
        const auto b = blockOf(n);
        stream += QByteArray(reinterpret_cast<const char*>(b.data()), 70);
    }
    stream.truncate(c.bytes);
    writeNow(pair.far, stream);
    pair.far->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_EQ(arrivals.load(), c.packets);
    const std::vector<int> blocks = drain(ring);
    EXPECT_EQ(blocks, c.packets ? range(1, c.packets * 7) : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ReceiverLimits,
    testing::Values(ReceiverCase{"Nothing", 0, 0}, ReceiverCase{"ByteShort", 489, 0},
                    ReceiverCase{"Whole", 490, 1}, ReceiverCase{"BytePast", 491, 1},
                    ReceiverCase{"SecondByteShort", 979, 1}, ReceiverCase{"TwoWhole", 980, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A speech packet that begins like the end packet but differs in its last byte is speech:
// its blocks are played and the stream goes on to the real end packet.
TEST(ReceiverEnd, OnlyTheWholeEndPacketEndsTheStream)
{
    Pair pair;
    BlockRing ring;
    QObject context;
    std::atomic<int> arrivals{0};
    bool ended = false;
    tv::voice::SpeechReceiver receiver(
        pair.near, ring, [&] { ++arrivals; }, &context, [&] { ended = true; });
    ASSERT_TRUE(receiver.start());
    QByteArray almost = tv::voice::endPacket();
    almost[489] = 1;
    writeNow(pair.far, almost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrivals.load() == 1; }, 5000));
    EXPECT_FALSE(ended);
    EXPECT_EQ(pair.far->state(), QAbstractSocket::ConnectedState);
    writeNow(pair.far, tv::voice::endPacket() + pattern(490));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    // Nothing after the end packet is taken.
    EXPECT_EQ(arrivals.load(), 1);
    std::vector<int> blocks;
    std::array<unsigned char, 70> b;
    while (ring.read(b.data()))
        blocks.push_back(b[0]);
    EXPECT_EQ(blocks.size(), 7u);
}

struct PublicCase {
    const char* name;
    int packets;     // whole speech packets before the end packet
    bool lastByteOn; // the first packet is the end packet with its last byte set
};

class PublicReceiverLimits : public testing::TestWithParam<PublicCase>
{
};

// The public receiver answers "k", then one "a" per packet and one for the end packet,
// and holds exactly the packets' blocks; no "w" on a whole message.
TEST_P(PublicReceiverLimits, AnswersEachPacketOnce)
{
    const PublicCase c = GetParam();
    Pair pair;
    BlockRing ring;
    QObject context;
    bool ended = false;
    tv::voice::PublicReceiver receiver(pair.near, ring, &context, [&] { ended = true; });
    ASSERT_TRUE(receiver.start());
    QByteArray replies;
    auto waitReplies = [&](qsizetype n) {
        (void)QTest::qWaitFor(
            [&] {
                replies += pair.far->readAll();
                return replies.size() >= n;
            },
            5000);
    };
    waitReplies(1);
    ASSERT_EQ(replies, QByteArray("k"));
    for (int p = 0; p < c.packets; ++p) {
        QByteArray packet;
        if (p == 0 && c.lastByteOn) {
            packet = tv::voice::endPacket();
            packet[489] = 7;
        } else {
            packet = pattern(PacketBytes);
        }
        writeNow(pair.far, packet);
        waitReplies(2 + p);
    }
    writeNow(pair.far, tv::voice::endPacket());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    replies += readToClose(pair.far);
    EXPECT_EQ(replies, QByteArray("k") + QByteArray(c.packets + 1, 'a'));
    EXPECT_TRUE(receiver.complete());
    int blocks = 0;
    std::array<unsigned char, 70> b;
    while (ring.read(b.data()))
        ++blocks;
    EXPECT_EQ(blocks, c.packets * 7);
}

INSTANTIATE_TEST_SUITE_P(Messages, PublicReceiverLimits,
                         testing::Values(PublicCase{"EndOnly", 0, false},
                                         PublicCase{"OnePacket", 1, false},
                                         PublicCase{"AlmostEndIsSpeech", 1, true},
                                         PublicCase{"ThreePackets", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A message cut one byte short of its packet is not complete and leaves the ring without
// the cut packet's blocks.
TEST(PublicReceiverCut, AByteShortIsNotAMessage)
{
    Pair pair;
    BlockRing ring;
    QObject context;
    bool ended = false;
    tv::voice::PublicReceiver receiver(pair.near, ring, &context, [&] { ended = true; });
    ASSERT_TRUE(receiver.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pair.far->bytesAvailable() > 0; }, 5000));
    EXPECT_EQ(pair.far->readAll(), QByteArray("k"));
    writeNow(pair.far, pattern(PacketBytes) + tv::voice::endPacket().left(489));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pair.far->bytesAvailable() > 0; }, 5000));
    EXPECT_EQ(pair.far->readAll(), QByteArray("a"));
    pair.far->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 5000));
    EXPECT_FALSE(receiver.complete());
    int blocks = 0;
    std::array<unsigned char, 70> b;
    while (ring.read(b.data()))
        ++blocks;
    EXPECT_EQ(blocks, 7);
}

} // namespace
