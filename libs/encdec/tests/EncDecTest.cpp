// The codec library as its callers use it: whole capture buffers in, 70-byte blocks out,
// and back.

#include "SpeechSample.h"
#include "Tv_EncDec.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <array>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace
{

constexpr int kPcm = TV_LPC10_PCM_BYTES;
constexpr int kBlock = TV_LPC10_BLOCK_BYTES;

using Block = std::array<unsigned char, kBlock>;

// The sample is made on the first call and then shared by the tests, so the speech is synthesised
// once per run.
const QByteArray& speech()
{
    static const QByteArray sample = tvtest::speechSample(
        QStringLiteral("Good morning. The red bicycle is for sale, call me after five o'clock."));
    return sample;
}

// The sample cut into whole capture buffers.
std::vector<QByteArray> buffers(const QByteArray& samples)
{
    // A remainder shorter than a buffer is dropped, because lpc10compress reads a full 1800 bytes.
    // 4000 samples give buffers at 0 and 1800, and the last 400 are left out.
    std::vector<QByteArray> out;
    for (qsizetype at = 0; at + kPcm <= samples.size(); at += kPcm)
        out.push_back(samples.mid(at, kPcm));
    return out;
}

// The encoder carries its state from one buffer to the next, so order matters. Nothing is reset
// here: callers run lpc10init first when they need a repeatable result.
std::vector<Block> encodeAll(const std::vector<QByteArray>& pcm)
{
    std::vector<Block> blocks;
    for (const QByteArray& buffer : pcm) {
        Block block{};
        lpc10compress(reinterpret_cast<const unsigned char*>(buffer.constData()), block.data());
        blocks.push_back(block);
    }
    return blocks;
}

// Continues from the decoder's current state, like encodeAll on its side, and returns 1800 samples
// per block.
QByteArray decodeAll(const std::vector<Block>& blocks)
{
    QByteArray out;
    for (const Block& block : blocks) {
        // Must have its full size beforehand, since the decoder writes through the raw pointer and
        // can't grow the array.
        QByteArray pcm(kPcm, 0);
        lpc10decompress(block.data(), reinterpret_cast<unsigned char*>(pcm.data()));
        out += pcm;
    }
    return out;
}

TEST(EncDec, SpeechKeepsItsEnergyEnvelope)
{
    ASSERT_GT(speech().size(), 8000) << "espeak-ng produced no speech";
    // The codec states belong to the whole process, so without this the history of an earlier test
    // would affect the result.
    lpc10init();
    const auto pcm = buffers(speech());
    const QByteArray decoded = decodeAll(encodeAll(pcm));
    ASSERT_EQ(decoded.size(), qsizetype(pcm.size()) * kPcm);

    // Cuts the original to the decoded length, because buffers() may have dropped its tail.
    const auto before = tvtest::energyEnvelope(speech().left(decoded.size()));
    const auto after = tvtest::energyEnvelope(decoded);
    // The codec delays its output by about six frames (135 ms); syllables and pauses must
    // still line up, and the speech must come out about as loud as it went in.
    EXPECT_GT(tvtest::bestCorrelation(before, after, 10), 0.85);
    // The sums compare overall loudness, which may come out between half and double the input.
    const double in = std::accumulate(before.begin(), before.end(), 0.0);
    const double out = std::accumulate(after.begin(), after.end(), 0.0);
    EXPECT_GT(out, in * 0.5);
    EXPECT_LT(out, in * 2.0);
}

TEST(EncDec, SilenceStaysQuiet)
{
    lpc10init();
    // Four buffers are 900 ms of silence. The fill must be 128: a zero byte would become (0 - 128)
    // * 256 = -32768, the lowest 16-bit sample.
    const std::vector<QByteArray> silence(4, QByteArray(kPcm, char(128)));
    const auto envelope = tvtest::energyEnvelope(decodeAll(encodeAll(silence)));
    // Each value is checked separately, so a short burst can't hide in an average.
    for (double e : envelope)
        EXPECT_LT(e, 3.0);
}

// Every byte of the output is written and nothing beyond it: run twice over outputs
// prefilled differently, with guard bytes behind them.
TEST(EncDec, WritesExactlyOneBlockAndOneBuffer)
{
    // The buffer used starts at sample 3600 and ends before 5400, well within the 7200 required
    // here.
    ASSERT_GT(speech().size(), 4 * kPcm);
    const auto* pcm = reinterpret_cast<const unsigned char*>(speech().constData()) + 2 * kPcm;

    std::array<std::array<unsigned char, kBlock + 16>, 2> blocks;
    std::array<std::array<unsigned char, kPcm + 16>, 2> decoded;
    // An output byte the codec skipped would hold 0x00 after one run and 0xff after the other, so
    // the comparisons at the end would fail.
    for (int run = 0; run < 2; ++run) {
        const unsigned char fill = run == 0 ? 0x00 : 0xff;
        blocks[run].fill(fill);
        decoded[run].fill(fill);
        // Both runs must start from the same state, or their outputs could differ for the same
        // input.
        lpc10init();
        lpc10compress(pcm, blocks[run].data());
        lpc10decompress(blocks[run].data(), decoded[run].data());
        // The 16 guard bytes, at 70 to 85 here and 1800 to 1815 below, must still hold this run's
        // fill.
        for (int i = kBlock; i < kBlock + 16; ++i)
            ASSERT_EQ(blocks[run][i], fill) << "written past the block at " << i;
        for (int i = kPcm; i < kPcm + 16; ++i)
            ASSERT_EQ(decoded[run][i], fill) << "written past the buffer at " << i;
    }
    EXPECT_TRUE(std::equal(blocks[0].begin(), blocks[0].begin() + kBlock, blocks[1].begin()));
    EXPECT_TRUE(std::equal(decoded[0].begin(), decoded[0].begin() + kPcm, decoded[1].begin()));
}

// The window thread compresses while the player thread decompresses: neither may disturb
// the other's state, and lpc10init brings both back to the start.
TEST(EncDec, EncoderAndDecoderStatesAreApart)
{
    const auto pcm = buffers(speech());
    // Eight buffers are 1.8 seconds, long enough for state to build up over many frames.
    ASSERT_GE(pcm.size(), 8u);
    // The first two passes give the reference results, with each side running by itself from a
    // fresh state.
    lpc10init();
    const auto alone = encodeAll(pcm);
    lpc10init();
    const QByteArray decodedAlone = decodeAll(alone);

    // The fixed seed repeats the same noise on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::vector<Block> noise(pcm.size());
    for (Block& b : noise)
        for (unsigned char& c : b)
            c = static_cast<unsigned char>(random());

    lpc10init();
    std::vector<Block> interleaved;
    QByteArray decodedInterleaved;
    QByteArray scratch(kPcm, 0);
    Block junk{};
    // A noise block is decoded before each buffer is encoded. If the sides shared state, the
    // blocks would differ from those encoded alone; the decoded noise itself is discarded.
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        lpc10decompress(noise[i].data(), reinterpret_cast<unsigned char*>(scratch.data()));
        Block block{};
        lpc10compress(reinterpret_cast<const unsigned char*>(pcm[i].constData()), block.data());
        interleaved.push_back(block);
    }
    EXPECT_EQ(interleaved, alone) << "decoding changed the encoder";

    lpc10init();
    // The mirrored check: the encoder takes the buffers from last to first, so that its work
    // doesn't follow the speech being decoded. With 8 buffers, i = 0 encodes buffer 7 and decodes
    // block 0.
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        lpc10compress(reinterpret_cast<const unsigned char*>(pcm[pcm.size() - 1 - i].constData()),
                      junk.data());
        QByteArray out(kPcm, 0);
        lpc10decompress(alone[i].data(), reinterpret_cast<unsigned char*>(out.data()));
        decodedInterleaved += out;
    }
    EXPECT_EQ(decodedInterleaved, decodedAlone) << "encoding changed the decoder";

    // Both at once on two threads, as the voice program runs them.
    lpc10init();
    std::vector<Block> threaded;
    QByteArray decodedThreaded;
    // The two threads write to separate results and only read alone and pcm, so the test needs no
    // lock of its own. The reset comes before the thread starts, so it can't fall in the middle of
    // either stream.
    std::thread player([&] {
        for (const Block& b : alone) {
            QByteArray out(kPcm, 0);
            lpc10decompress(b.data(), reinterpret_cast<unsigned char*>(out.data()));
            decodedThreaded += out;
        }
    });
    threaded = encodeAll(pcm);
    // decodedThreaded may be read only after the join, which ends the player's writes to it.
    player.join();
    EXPECT_EQ(threaded, alone);
    EXPECT_EQ(decodedThreaded, decodedAlone);
}

TEST(EncDec, NullPointersDoNothing)
{
    // Known contents, zeros and silence, so that a write to the valid buffer of a half-null call
    // can be noticed below.
    Block block{};
    QByteArray pcm(kPcm, char(128));
    lpc10compress(nullptr, block.data());
    lpc10compress(reinterpret_cast<const unsigned char*>(pcm.constData()), nullptr);
    lpc10decompress(nullptr, reinterpret_cast<unsigned char*>(pcm.data()));
    lpc10decompress(block.data(), nullptr);
    EXPECT_EQ(block, Block{});
    EXPECT_EQ(pcm, QByteArray(kPcm, char(128)));
}

} // namespace
