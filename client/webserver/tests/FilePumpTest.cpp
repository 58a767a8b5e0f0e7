/*
 * Drives pumpFile from an in-memory file into a sink whose fullness and refusals the tests
 * control. The caller owns the offset and the sent count and passes both back in on each call,
 * which is how a transfer resumes after Waiting. The tests check the piece sizes, the pause at the
 * limit on unsent bytes, and that a failed write leaves both counters alone.
 */
#include "FilePump.h"
#include "WebFixture.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tv::client;

namespace
{

// A sink that records every write and holds what it takes as unsent until told otherwise.
class RecordingSink : public QIODevice
{
public:
    // QIODevice::write fails on a device that is not open, so the sink opens itself.
    RecordingSink() { open(QIODevice::WriteOnly); }
    QList<qint64> writes;
    QByteArray taken;
    qint64 pending = 0;
    bool holdBytes = false;
    bool refuse = false;

    // The unsent count reported here is what makes the sink look full. It stays 0 unless holdBytes
    // is set, and then each write adds its size until a test resets it.
    qint64 bytesToWrite() const override { return pending; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A refused write returns before anything is recorded, so writes and taken show accepted
        // data only.
        if (refuse)
            return -1;
        writes.append(size);
        taken.append(data, size);
        if (holdBytes)
            pending += size;
        return size;
    }
};

struct PumpCase {
    const char* note;
    int fileSize;
    QList<qint64> pieces;
};

// GoogleTest finds this overload by the argument's type and prints the note, not the raw bytes of
// the struct.
void PrintTo(const PumpCase& c, std::ostream* os)
{
    *os << c.note;
}

class PumpPieces : public ::testing::TestWithParam<PumpCase>
{
};

TEST_P(PumpPieces, SendsPiecesOf1024)
{
    const PumpCase& c = GetParam();
    QByteArray content = webtest::pattern(c.fileSize, 'x');
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    RecordingSink sink;
    qint64 offset = 0, sent = 0;
    // The limit of 1 MiB is far above each file size and the sink holds nothing back, so a single
    // call has to reach the end.
    EXPECT_EQ(pumpFile(file, offset, sink, 1 << 20, sent), PumpResult::Finished);
    EXPECT_EQ(sink.writes, c.pieces);
    EXPECT_EQ(sink.taken, content);
    EXPECT_EQ(offset, c.fileSize);
    EXPECT_EQ(sent, c.fileSize);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PumpPieces,
    ::testing::Values(PumpCase{"3000 bytes go as 1024, 1024 and 952", 3000, {1024, 1024, 952}},
                      PumpCase{"an exact multiple ends on the empty read", 2048, {1024, 1024}},
                      PumpCase{"a small file is one piece", 10, {10}},
                      PumpCase{"an empty file sends nothing", 0, {}}),
    [](const ::testing::TestParamInfo<PumpCase>& info) {
        // GoogleTest allows no blanks in a test name, so the index is used and the note is left to
        // PrintTo.
        return "file" + std::to_string(info.index);
    });

TEST(FilePump, WaitsWhileTheSinkIsFullAndGoesOnFromTheOffset)
{
    QByteArray content = webtest::pattern(5000, 'q');
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    RecordingSink sink;
    sink.holdBytes = true;
    qint64 offset = 0, sent = 0;

    // Two pieces of 1024 bring the unsent bytes to 2048, which is the limit, so the third piece
    // has to wait.
    EXPECT_EQ(pumpFile(file, offset, sink, 2048, sent), PumpResult::Waiting);
    EXPECT_EQ(sink.writes, (QList<qint64>{1024, 1024}));
    EXPECT_EQ(offset, 2048);

    // Someone else moved the file position: the pump goes on from its own offset.
    file.seek(0);
    // Resetting pending plays the part of the network sending everything. The second call then
    // moves the offset from 2048 to 4096, and the third sends the last 904 bytes.
    sink.pending = 0;
    EXPECT_EQ(pumpFile(file, offset, sink, 2048, sent), PumpResult::Waiting);
    sink.pending = 0;
    EXPECT_EQ(pumpFile(file, offset, sink, 2048, sent), PumpResult::Finished);
    EXPECT_EQ(sink.writes, (QList<qint64>{1024, 1024, 1024, 1024, 904}));
    EXPECT_EQ(sink.taken, content);
    EXPECT_EQ(sent, 5000);
}

TEST(FilePump, RefusedWriteIsAnErrorAndMovesNothing)
{
    QByteArray content = webtest::pattern(100, 'q');
    QBuffer file(&content);
    file.open(QIODevice::ReadOnly);
    RecordingSink sink;
    sink.refuse = true;
    qint64 offset = 0, sent = 0;
    // Offset and sent advance only for accepted bytes, so after a refusal they still describe what
    // the sink really took.
    EXPECT_EQ(pumpFile(file, offset, sink, 4096, sent), PumpResult::WriteError);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(sent, 0);
}

TEST(FilePump, UnreadableFileIsAReadError)
{
    QBuffer file; // never opened
    RecordingSink sink;
    qint64 offset = 0, sent = 0;
    // Reading a device that is not open returns -1, which must be told apart from the empty read
    // that ends a file normally.
    EXPECT_EQ(pumpFile(file, offset, sink, 4096, sent), PumpResult::ReadError);
    EXPECT_TRUE(sink.writes.isEmpty());
}

} // namespace
