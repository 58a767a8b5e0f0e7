/*
 * Turns a sentence into 8-bit test audio and measures how alike two such recordings are.
 * speechSample runs espeak-ng, hands the WAVE output to parseWave and resamples the result to
 * bytes centred on 128. energyEnvelope reduces bytes of that kind to one loudness value per frame,
 * and bestCorrelation compares two envelopes while allowing for a delay in the second. No state is
 * kept between calls.
 */
#include "SpeechSample.h"

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tvtest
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
    while (at + 8 <= wave.size()) {
        const QByteArray id = wave.mid(at, 4);
        const std::uint32_t size = u32(at + 4);
        if (id == "fmt ") {
            // Counted from the chunk's start, the rate sits at 12 and the bit depth at 22. With
            // "fmt " as the first chunk (at = 12) they are read from bytes 24 and 34.
            rate = static_cast<int>(u32(at + 12));
            bits = static_cast<unsigned char>(wave[at + 22]);
        } else if (id == "data") {
            if (bits != 16 || rate <= 0)
                return false;
            // The stated size may be far larger than what arrived, so the stream's real end wins.
            // An odd last byte is left out by the loop's i + 1 < end.
            const qsizetype end = std::min<qsizetype>(wave.size(), at + 8 + qsizetype(size));
            for (qsizetype i = at + 8; i + 1 < end; i += 2)
                samples.push_back(
                    static_cast<std::int16_t>(static_cast<unsigned char>(wave[i]) |
                                              static_cast<unsigned char>(wave[i + 1]) << 8));
            return true;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    return false;
}

} // namespace

QByteArray speechSample(const QString& text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--stdout"), text});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return {};
    std::vector<double> in;
    int rate = 0;
    if (!parseWave(espeak.readAllStandardOutput(), in, rate))
        return {};

    // Windowed-sinc resampling to 8000 Hz with the cut-off below the new Nyquist frequency.
    constexpr int kOut = 8000;
    constexpr int kHalf = 24;
    const double ratio = double(rate) / kOut;
    // The cut-off is a fraction of the input rate: at 22050 Hz it is about 0.163, and ratio is
    // 2.75625, so 22050 input samples give 8000 output bytes.
    const double cutoff = 3600.0 / rate;
    const auto n = static_cast<qsizetype>(in.size() / ratio);
    QByteArray out(n, char(128));
    for (qsizetype i = 0; i < n; ++i) {
        const double x = i * ratio;
        const auto centre = static_cast<qsizetype>(x);
        double acc = 0;
        for (qsizetype k = centre - kHalf * 3; k <= centre + kHalf * 3; ++k) {
            // Positions before the start or past the end count as silence.
            if (k < 0 || k >= qsizetype(in.size()))
                continue;
            const double d = x - k;
            const double w = std::abs(d) >= kHalf * 3
                                 ? 0.0
                                 : 0.5 + 0.5 * std::cos(std::numbers::pi * d / (kHalf * 3));
            // At d = 0 the quotient would be 0 / 0; its limit is 2 * cutoff.
            const double s =
                d == 0 ? 2 * cutoff
                       : std::sin(2 * std::numbers::pi * cutoff * d) / (std::numbers::pi * d);
            acc += in[k] * s * w;
        }
        // 32767 / 256 rounds to 128, which gives 256 after the shift, so the clamp is needed to
        // stay within a byte.
        const int v = static_cast<int>(std::lround(acc / 256.0)) + 128;
        out[i] = char(std::clamp(v, 0, 255));
    }
    return out;
}

std::vector<double> energyEnvelope(const QByteArray& samples)
{
    std::vector<double> envelope;
    // An incomplete last frame is dropped: 400 samples give 2 values.
    for (qsizetype at = 0; at + 180 <= samples.size(); at += 180) {
        double sum = 0;
        for (qsizetype i = at; i < at + 180; ++i) {
            const double v = static_cast<unsigned char>(samples[i]) - 128.0;
            sum += v * v;
        }
        envelope.push_back(std::sqrt(sum / 180));
    }
    return envelope;
}

double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int maxLag)
{
    double best = -1;
    for (int lag = 0; lag <= maxLag; ++lag) {
        // Once the lag reaches the length of b the overlap is 0. With 10 and 12 values and a lag
        // of 5, 7 pairs are compared.
        const std::size_t n = std::min(a.size(), b.size() > std::size_t(lag) ? b.size() - lag : 0);
        if (n < 2)
            continue;
        double ma = 0, mb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ma += a[i];
            mb += b[i + lag];
        }
        ma /= n;
        mb /= n;
        double cov = 0, va = 0, vb = 0;
        for (std::size_t i = 0; i < n; ++i) {
            cov += (a[i] - ma) * (b[i + lag] - mb);
            va += (a[i] - ma) * (a[i] - ma);
            vb += (b[i + lag] - mb) * (b[i + lag] - mb);
        }
        // A constant stretch has no variance and would divide by zero. If no lag can be judged,
        // the result stays -1.
        if (va > 0 && vb > 0)
            best = std::max(best, cov / std::sqrt(va * vb));
    }
    return best;
}

} // namespace tvtest
