// The messages center's sizes at both sides: a text message's 256 characters (a line end
// counting as one), whole 70-byte blocks up to the count asked for, and the slider's 0-255
// mapped onto the device volume words.

#include "MessageCenter.h"
#include "VoiceFile.h"
#include "Volume.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tv::messages;

namespace
{

// True only if the file opened and write() took the full byte count. The QFile closes as the
// function returns, so buffered bytes are flushed before a test reads the file back.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// `onDisk` holds the raw file bytes, `shown` the text readText must give for them. `name` becomes
// the test's suffix, so it may hold only letters, digits and underscores.
struct TextCase {
    const char* name;
    QByteArray onDisk;
    QString shown;
};

class TextWidth : public testing::TestWithParam<TextCase>
{
};

TEST_P(TextWidth, AtMost256Characters)
{
    QTemporaryDir dir;
    MessageCenter center(dir.path(), {}, "5120");
    ASSERT_TRUE(writeBytes(dir.filePath(QStringLiteral("m.tvt")), GetParam().onDisk));
    EXPECT_EQ(center.readText("m.tvt"), GetParam().shown);
}

// n line ends take 2n bytes: lines(256) is 512 bytes on disk but 256 characters once a CR LF pair
// counts as one.
QByteArray lines(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += "\r\n";
    return out;
}

// The last case has 255 + 2 + 1 = 258 bytes, or 257 characters: the line end is the 256th and the
// x after it is cut. Cutting by bytes instead would split the CR LF pair.
INSTANTIATE_TEST_SUITE_P(
    Sizes, TextWidth,
    testing::Values(TextCase{"Empty", "", QString()},
                    TextCase{"Fits", QByteArray(256, 't'), QString(256, QChar(u't'))},
                    TextCase{"OnePast", QByteArray(257, 't'), QString(256, QChar(u't'))},
                    TextCase{"LineEndsCountOnce", lines(256), QString(256, QChar(u'\n'))},
                    TextCase{"LineEndsOnePast", lines(257), QString(256, QChar(u'\n'))},
                    TextCase{"TextThenLineEnd", QByteArray(255, 't') + "\r\n" + "x",
                             QString(255, QChar(u't')) + u'\n'}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of `bytes` bytes read with the limit `maxBlocks` must give `blocks` blocks.
struct BlockCase {
    const char* name;
    int bytes;
    int maxBlocks;
    int blocks;
};

class VoiceBlocks : public testing::TestWithParam<BlockCase>
{
};

// Whole blocks only, in order, and no more than asked for.
TEST_P(VoiceBlocks, WholeBlocksUpToTheCount)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.tvv"));
    QByteArray bytes;
    // Block i is filled with the value i + 1, so a swapped or shifted block shows up in the
    // comparison below. The loop overshoots to a whole block and the truncate trims it: 139 bytes
    // are built as 140, then cut by one.
    for (int i = 0; bytes.size() < GetParam().bytes; ++i)
        bytes += QByteArray(70, char(i + 1));
    bytes.truncate(GetParam().bytes);
    ASSERT_TRUE(writeBytes(path, bytes));
    const std::vector<QByteArray> blocks = readBlocks(path, GetParam().maxBlocks);
    // An ASSERT, since the loop below indexes `blocks` up to the expected count.
    ASSERT_EQ(int(blocks.size()), GetParam().blocks);
    for (int i = 0; i < GetParam().blocks; ++i)
        EXPECT_EQ(blocks[size_t(i)], QByteArray(70, char(i + 1))) << "block " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, VoiceBlocks,
    testing::Values(BlockCase{"Empty", 0, 136, 0}, BlockCase{"ByteShort", 69, 136, 0},
                    BlockCase{"One", 70, 136, 1}, BlockCase{"SecondByteShort", 139, 136, 1},
                    BlockCase{"Two", 140, 136, 2}, BlockCase{"AllAsked", 136 * 70, 136, 136},
                    BlockCase{"OneMoreThanAsked", 137 * 70, 136, 136}),
    [](const auto& info) { return std::string(info.param.name); });

// `slider` may lie outside 0-255, where the nearest end's volume is expected.
struct VolumeCase {
    const char* name;
    int slider;
    std::uint32_t volume;
};

class SliderVolume : public testing::TestWithParam<VolumeCase>
{
};

// High word p * 65535 / 256, low word p * 256, for p within 0-255.
TEST_P(SliderVolume, BothWords)
{
    EXPECT_EQ(volumeForSlider(GetParam().slider), GetParam().volume);
}

// The high word rounds down: 128 * 65535 / 256 is 32767.5 and gives 32767, while the low word is
// exactly 32768. Positions -1 and 256 are clamped to 0 and 255.
INSTANTIATE_TEST_SUITE_P(Positions, SliderVolume,
                         testing::Values(VolumeCase{"BelowZero", -1, 0u}, VolumeCase{"Zero", 0, 0u},
                                         VolumeCase{"One", 1, (255u << 16) | 256u},
                                         VolumeCase{"Middle", 128, (32767u << 16) | 32768u},
                                         VolumeCase{"Top", 255, (65279u << 16) | 65280u},
                                         VolumeCase{"PastTheTop", 256, (65279u << 16) | 65280u}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
