// The codec held to its reference: spandsp's LPC-10 run directly in the test, with 8-bit
// samples turned into 16-bit ones by (s - 128) * 256 and back by rounding to the nearest
// step of 256 within 0-255. Every block byte and every decoded sample must be the same.

#include "SpeechSample.h"
#include "Tv_EncDec.h"

#include <gtest/gtest.h>

#include <spandsp.h>

#include <QByteArray>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kPcm = TV_LPC10_PCM_BYTES;
constexpr int kBlock = TV_LPC10_BLOCK_BYTES;

// The reference: spandsp's own encoder and decoder with the error protection of unvoiced
// frames switched on, as the published standard carries it.
class Reference
{
public:
    Reference()
        : enc_(lpc10_encode_init(nullptr, 1), lpc10_encode_free),
          dec_(lpc10_decode_init(nullptr, 1), lpc10_decode_free)
    {
    }

    QByteArray encode(QByteArrayView pcm)
    {
        std::vector<int16_t> linear(size_t(pcm.size()));
        for (qsizetype i = 0; i < pcm.size(); ++i)
            linear[size_t(i)] = int16_t((int(static_cast<unsigned char>(pcm[i])) - 128) * 256);
        QByteArray code(kBlock, '\0');
        const int made = lpc10_encode(enc_.get(), reinterpret_cast<uint8_t*>(code.data()),
                                      linear.data(), int(linear.size()));
        EXPECT_EQ(made, kBlock);
        return code;
    }

    // The decoder's own 16-bit output.
    std::vector<int16_t> decodeLinear(QByteArrayView block)
    {
        std::vector<int16_t> linear(kPcm, 0);
        const int made = lpc10_decode(dec_.get(), linear.data(),
                                      reinterpret_cast<const uint8_t*>(block.data()), kBlock);
        EXPECT_EQ(made, kPcm);
        return linear;
    }

    static unsigned char toByte(int16_t v)
    {
        const double nearest = std::floor(double(v) / 256.0 + 0.5) + 128.0;
        return static_cast<unsigned char>(nearest < 0 ? 0 : (nearest > 255 ? 255 : nearest));
    }

    QByteArray decode(QByteArrayView block)
    {
        QByteArray pcm(kPcm, '\0');
        const std::vector<int16_t> linear = decodeLinear(block);
        for (int i = 0; i < kPcm; ++i)
            pcm[i] = char(toByte(linear[size_t(i)]));
        return pcm;
    }

private:
    std::unique_ptr<lpc10_encode_state_t, int (*)(lpc10_encode_state_t*)> enc_;
    std::unique_ptr<lpc10_decode_state_t, int (*)(lpc10_decode_state_t*)> dec_;
};

QByteArray compress(QByteArrayView pcm)
{
    QByteArray block(kBlock, '\0');
    lpc10compress(reinterpret_cast<const unsigned char*>(pcm.data()),
                  reinterpret_cast<unsigned char*>(block.data()));
    return block;
}

QByteArray decompress(QByteArrayView block)
{
    QByteArray pcm(kPcm, '\0');
    lpc10decompress(reinterpret_cast<const unsigned char*>(block.data()),
                    reinterpret_cast<unsigned char*>(pcm.data()));
    return pcm;
}

// The first sample where two buffers differ, for a readable failure.
std::string firstDifference(const QByteArray& got, const QByteArray& want)
{
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        if (got[i] != want[i])
            return "sample " + std::to_string(i) + ": " +
                   std::to_string(static_cast<unsigned char>(got[i])) + " instead of " +
                   std::to_string(static_cast<unsigned char>(want[i]));
    return got.size() == want.size() ? "equal" : "sizes differ";
}

// ---- signals at the edges of the sample range

struct SignalCase {
    const char* name;
    unsigned char (*sample)(int i);
};

unsigned char speechAt(int i)
{
    static const QByteArray s = tvtest::speechSample(
        QStringLiteral("Good morning. The red bicycle is for sale, call me after five o'clock."));
    return static_cast<unsigned char>(s[i % s.size()]);
}

const SignalCase kSignals[] = {
    {"Silence", [](int) -> unsigned char { return 128; }},
    {"OneStepBelowSilence", [](int) -> unsigned char { return 127; }},
    {"OneStepAboveSilence", [](int) -> unsigned char { return 129; }},
    {"Lowest", [](int) -> unsigned char { return 0; }},
    {"Highest", [](int) -> unsigned char { return 255; }},
    {"FullScaleSquare", [](int i) -> unsigned char { return (i / 8) % 2 ? 255 : 0; }},
    {"FullScaleSine",
     [](int i) -> unsigned char {
         return static_cast<unsigned char>(127.5 + 127.5 * std::sin(i * 2 * M_PI * 440 / 8000));
     }},
    {"Speech", speechAt},
};

class CodecMatchesReference : public testing::TestWithParam<SignalCase>
{
};

// Twelve buffers of the signal through the library and through the reference, from a fresh
// state each: the same blocks, and the same samples out of those blocks.
TEST_P(CodecMatchesReference, BlockForBlockAndSampleForSample)
{
    lpc10init();
    Reference ref;
    int sample = 0;
    for (int buffer = 0; buffer < 12; ++buffer) {
        QByteArray pcm(kPcm, '\0');
        for (int i = 0; i < kPcm; ++i)
            pcm[i] = char(GetParam().sample(sample++));
        const QByteArray block = compress(pcm);
        ASSERT_EQ(block, ref.encode(pcm)) << "block " << buffer;
        const QByteArray out = decompress(block);
        const QByteArray want = ref.decode(block);
        ASSERT_EQ(out, want) << "buffer " << buffer << ", " << firstDifference(out, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, CodecMatchesReference, testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// Silence decodes to silence exactly: every one of the samples is 128, not one step off.
TEST(CodecReference, DecodedSilenceIsExactly128)
{
    lpc10init();
    Reference ref;
    const QByteArray silence(kPcm, char(128));
    for (int buffer = 0; buffer < 8; ++buffer) {
        const QByteArray block = compress(silence);
        const std::vector<int16_t> linear = ref.decodeLinear(block);
        const QByteArray out = decompress(block);
        for (int i = 0; i < kPcm; ++i) {
            // The reference's output stays within half a step of zero, so 128 is the answer.
            ASSERT_LT(std::abs(int(linear[size_t(i)])), 128) << "reference sample " << i;
            ASSERT_EQ(static_cast<unsigned char>(out[i]), 128)
                << "buffer " << buffer << " sample " << i;
        }
    }
}

// Blocks that no encoder made (any bytes can arrive from the network) decode exactly as the
// reference decodes them; among them are outputs that reach both ends of the 8-bit range,
// so the limits of the range are held as well as the rounding.
TEST(CodecReference, AnyBlockDecodesAsTheReferenceDecodesIt)
{
    lpc10init();
    Reference ref;
    std::mt19937 random(35);
    bool reachedTop = false;
    bool reachedBottom = false;
    bool sawHalfStep = false;
    for (int n = 0; n < 200; ++n) {
        QByteArray block(kBlock, '\0');
        for (char& c : block)
            c = char(random());
        const std::vector<int16_t> linear = ref.decodeLinear(block);
        QByteArray want(kPcm, '\0');
        for (int i = 0; i < kPcm; ++i) {
            const int16_t v = linear[size_t(i)];
            want[i] = char(Reference::toByte(v));
            reachedTop = reachedTop || v >= 32640;
            reachedBottom = reachedBottom || v < -32640;
            sawHalfStep = sawHalfStep || (v & 0xff) == 0x80;
        }
        const QByteArray out = decompress(block);
        ASSERT_EQ(out, want) << "block " << n << ", " << firstDifference(out, want);
    }
    EXPECT_TRUE(reachedTop) << "no output clipped at 255: the table proves no upper bound";
    EXPECT_TRUE(reachedBottom) << "no output clipped at 0: the table proves no lower bound";
    EXPECT_TRUE(sawHalfStep) << "no output on a half step: rounding not proved";
}

} // namespace
