// The voice codec on this machine: how many times faster than real time it encodes and
// decodes speech (1800 samples = 225 ms per call).
#include "SpeechSample.h"
#include "Tv_EncDec.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <vector>

// The two directions are timed one after the other: the first loop fills `blocks`, and the second
// decodes those same blocks, so encoding has to run before decoding.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QByteArray speech = tvtest::speechSample(
        QStringLiteral("Good morning. The red bicycle is for sale, call me after five o'clock."));
    // At least one full buffer is needed; with none, `buffers` would be 0 and the averages below
    // would divide by zero.
    if (speech.size() < TV_LPC10_PCM_BYTES) {
        std::fprintf(stderr, "no speech sample (espeak-ng missing?)\n");
        return 1;
    }
    // Integer division drops a last piece shorter than a buffer, so the encoder does not read past
    // the end of the sample.
    const int buffers = static_cast<int>(speech.size() / TV_LPC10_PCM_BYTES);
    constexpr int rounds = 20;
    std::vector<unsigned char> blocks(std::size_t(buffers) * TV_LPC10_BLOCK_BYTES);
    // Each decoded buffer overwrites the one before, since the audio itself is not used
    // afterwards.
    std::vector<unsigned char> out(TV_LPC10_PCM_BYTES);
    const auto* pcm = reinterpret_cast<const unsigned char*>(speech.constData());

    using clock = std::chrono::steady_clock;
    // Called before the first clock reading, so the set-up does not count as encoding time.
    lpc10init();
    const auto e0 = clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < buffers; ++i)
            lpc10compress(pcm + std::size_t(i) * TV_LPC10_PCM_BYTES,
                          blocks.data() + std::size_t(i) * TV_LPC10_BLOCK_BYTES);
    const auto e1 = clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int i = 0; i < buffers; ++i)
            lpc10decompress(blocks.data() + std::size_t(i) * TV_LPC10_BLOCK_BYTES, out.data());
    const auto d1 = clock::now();

    // A sample of 30 buffers gives 20 * 30 = 600 calls each way, or 600 * 0.225 = 135 s of audio.
    const double audioSeconds = rounds * buffers * 0.225;
    const double enc = std::chrono::duration<double>(e1 - e0).count();
    const double dec = std::chrono::duration<double>(d1 - e1).count();
    std::printf("speech: %.1f s in %d calls each way\n", audioSeconds, rounds * buffers);
    std::printf("encode: %.3f s, %.0f x real time, %.1f us per 225 ms buffer\n", enc,
                audioSeconds / enc, enc * 1e6 / (rounds * buffers));
    std::printf("decode: %.3f s, %.0f x real time, %.1f us per 70-byte block\n", dec,
                audioSeconds / dec, dec * 1e6 / (rounds * buffers));
    return 0;
}
