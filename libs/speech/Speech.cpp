/*
 * Turns text into 8-bit audio by running espeak-ng as a child process and converting what it
 * prints. speak() hands the program's output to fromWave(), which has parseWave() check the
 * container and extract the samples, then filters and resamples them in one pass. A failed run or
 * an unusable container comes back as an empty array.
 */
#include "Speech.h"

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace tv::speech
{

namespace
{

// The 16-bit samples and rate of a RIFF/WAVE stream (espeak-ng writes its data chunk with
// an open length, so the data runs to the end of the stream).
bool parseWave(const QByteArray& wave, std::vector<double>& samples, int& rate)
{
    if (wave.size() < 44 || !wave.startsWith("RIFF") || wave.mid(8, 4) != "WAVE")
        return false;
    auto u32 = [&](qsizetype at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(wave[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wave[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wave[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(wave[at + 3])) << 24;
    };
    qsizetype at = 12;
    int bits = 0;
    int channels = 0;
    while (at + 8 <= wave.size()) {
        const QByteArray id = wave.mid(at, 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            if (at + 24 > wave.size())
                return false;
            channels = static_cast<unsigned char>(wave[at + 10]);
            rate = static_cast<int>(u32(at + 12));
            bits = static_cast<unsigned char>(wave[at + 22]);
        } else if (id == "data") {
            // The format fields are still zero when no fmt chunk came first, so data ahead of its
            // format is refused here too.
            if (bits != 16 || channels != 1 || rate <= 0 || rate > 192000)
                return false;
            const qsizetype end =
                std::min<qsizetype>(wave.size(), at + 8 + static_cast<qsizetype>(size));
            // The i + 1 test drops half a sample when the data ends on an odd byte.
            for (qsizetype i = at + 8; i + 1 < end; i += 2)
                samples.push_back(
                    static_cast<std::int16_t>(static_cast<unsigned char>(wave[i]) |
                                              static_cast<unsigned char>(wave[i + 1]) << 8));
            return true;
        }
        if (size > static_cast<std::uint32_t>(wave.size()))
            return false;
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + static_cast<qsizetype>(size) + (size & 1);
    }
    return false;
}

} // namespace

QString espeakProgram()
{
    return QStringLiteral("espeak-ng");
}

QStringList espeakArguments(const QString& text)
{
    // "--" keeps a text that begins with "-" from being read as an option.
    return {QStringLiteral("--stdout"), QStringLiteral("--"), text};
}

QByteArray fromWave(const QByteArray& wave)
{
    std::vector<double> in;
    int rate = 0;
    if (!parseWave(wave, in, rate))
        return {};

    // Windowed-sinc resampling to 8000 Hz with the cut-off below the new Nyquist frequency.
    constexpr int kOut = 8000;
    constexpr int kHalf = 24;
    const double ratio = double(rate) / kOut;
    // In cycles per input sample. A 16000 Hz stream has ratio 2 and cutoff 0.225, and 16000
    // samples give n = 8000.
    const double cutoff = 3600.0 / rate;
    const auto n = static_cast<qsizetype>(double(in.size()) / ratio);
    QByteArray out(n, char(128));
    for (qsizetype i = 0; i < n; ++i) {
        const double x = double(i) * ratio;
        const auto centre = static_cast<qsizetype>(x);
        double acc = 0;
        for (qsizetype k = centre - kHalf * 3; k <= centre + kHalf * 3; ++k) {
            if (k < 0 || k >= qsizetype(in.size()))
                continue;
            const double d = x - double(k);
            // centre is truncated, so for x = 100.5 the first k is 28 and d is 72.5; past 72 the
            // cosine would rise again, hence the explicit zero.
            const double w = std::abs(d) >= kHalf * 3
                                 ? 0.0
                                 : 0.5 + 0.5 * std::cos(std::numbers::pi * d / (kHalf * 3));
            // At d = 0 the quotient would be 0/0; its limit is 2 * cutoff.
            const double s =
                d == 0 ? 2 * cutoff
                       : std::sin(2 * std::numbers::pi * cutoff * d) / (std::numbers::pi * d);
            acc += in[size_t(k)] * s * w;
        }
        // A full-scale 32767 rounds to 128 and becomes 256, which without the clamp would wrap to
        // 0.
        const int v = static_cast<int>(std::lround(acc / 256.0)) + 128;
        out[i] = char(std::clamp(v, 0, 255));
    }
    return out;
}

QByteArray speak(const QString& text, int timeoutMs)
{
    QProcess espeak;
    espeak.start(espeakProgram(), espeakArguments(text));
    // Also false when the program could not be started; the exit code means something only after a
    // normal exit.
    if (!espeak.waitForFinished(timeoutMs) || espeak.exitStatus() != QProcess::NormalExit ||
        espeak.exitCode() != 0) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return {};
    }
    return fromWave(espeak.readAllStandardOutput());
}

} // namespace tv::speech
