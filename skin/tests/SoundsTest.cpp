/*
 * Checks the WAV container byte by byte on five known samples, then the generated sounds by their
 * length and loudness. The generated sounds are tested as raw samples, before any header is added,
 * with limits derived from kSoundRate so that they stay durations.
 */
#include "Sounds.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstdlib>

namespace
{

// Reads through a byte pointer, so `at` needs no alignment, and gives the same value on a
// big-endian machine.
quint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

TEST(Sounds, WavHeaderDescribesTheSamples)
{
    const std::vector<qint16> samples{0, 1000, -1000, 32767, -32767};
    const QByteArray wav = tvskin::wavFile(samples, 22050);
    // Five samples of two bytes follow the 44-byte header.
    ASSERT_EQ(wav.size(), 44 + 10);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(le32(wav, 4), quint32(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1); // PCM
    EXPECT_EQ(le16(wav, 22), 1); // mono
    EXPECT_EQ(le32(wav, 24), 22050u);
    // Bytes per second: 22050 samples of 2 bytes each.
    EXPECT_EQ(le32(wav, 28), 44100u);
    EXPECT_EQ(le16(wav, 32), 2);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 10u);
    // Sample 2 starts 2 * 2 bytes into the data.
    EXPECT_EQ(qint16(le16(wav, 44 + 4)), -1000);
}

TEST(Sounds, ClickIsShortAndAudible)
{
    const auto click = tvskin::clickSound();
    EXPECT_LT(click.size(), size_t(tvskin::kSoundRate / 10));
    // Widened to int before abs(), since 32768 does not fit in a qint16.
    int peak = 0;
    for (qint16 s : click)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 6000);
}

TEST(Sounds, BusyLoopLastsSecondsAndJoinsWithoutAClick)
{
    const auto loop = tvskin::busyLoopSound();
    EXPECT_GE(loop.size(), size_t(tvskin::kSoundRate * 2));
    EXPECT_LE(loop.size(), size_t(tvskin::kSoundRate * 4));
    // The end has died away and the start rises from silence, so the seam is inaudible.
    for (size_t i = loop.size() - 200; i < loop.size(); ++i)
        ASSERT_LT(std::abs(int(loop[i])), 60) << i;
    EXPECT_EQ(loop.front(), 0);
    int peak = 0;
    for (qint16 s : loop)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 4000);
    EXPECT_LT(peak, 32767); // never clipped
}

} // namespace
