#include "Sounds.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace tvskin
{

namespace
{

void putLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putLe16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

qint16 toSample(double v)
{
    return qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
}

// A struck note: a few harmonics under an exponential decay with a 2 ms attack.
void addNote(std::vector<double>& buffer, double at, double frequency, double decay, double level)
{
    const auto start = size_t(at * kSoundRate);
    const double twoPi = 2 * std::numbers::pi;
    for (size_t i = start; i < buffer.size(); ++i) {
        const double t = double(i - start) / kSoundRate;
        const double envelope = level * std::min(1.0, t / 0.002) * std::exp(-t / decay);
        if (envelope < 1e-5 && t > 0.01)
            break;
        buffer[i] += envelope * (std::sin(twoPi * frequency * t) +
                                 0.35 * std::sin(twoPi * 2 * frequency * t) * std::exp(-t / 0.04) +
                                 0.12 * std::sin(twoPi * 3 * frequency * t));
    }
}

} // namespace

QByteArray wavFile(const std::vector<qint16>& samples, int rate)
{
    const auto dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF");
    putLe32(out, 36 + dataBytes);
    out.append("WAVE");
    out.append("fmt ");
    putLe32(out, 16);
    putLe16(out, 1); // PCM
    putLe16(out, 1); // mono
    putLe32(out, quint32(rate));
    putLe32(out, quint32(rate * 2)); // bytes per second
    putLe16(out, 2);                 // block align
    putLe16(out, 16);                // bits per sample
    out.append("data");
    putLe32(out, dataBytes);
    for (qint16 s : samples)
        putLe16(out, quint16(s));
    return out;
}

std::vector<qint16> clickSound()
{
    // 60 ms: a bright tick over a breath of noise, both gone within a few milliseconds.
    const size_t n = kSoundRate * 60 / 1000;
    std::vector<qint16> out(n);
    quint32 seed = 0x1234567u;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / kSoundRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1u << 24)) * 2 - 1;
        const double attack = std::min(1.0, t / 0.0005);
        const double v =
            attack * (0.45 * std::sin(2 * std::numbers::pi * 2400 * t) * std::exp(-t / 0.006) +
                      0.15 * noise * std::exp(-t / 0.002));
        out[i] = toSample(v);
    }
    out.back() = 0;
    return out;
}

std::vector<qint16> busyLoopSound()
{
    // 2.6 s: a soft two-note figure twice, the last note dying out before the loop restarts.
    std::vector<double> buffer(size_t(kSoundRate * 2.6), 0.0);
    const double notes[][2] = {{0.00, 659.26}, {0.22, 880.00}, {1.30, 659.26}, {1.52, 987.77}};
    for (const auto& note : notes)
        addNote(buffer, note[0], note[1], 0.16, 0.22);
    std::vector<qint16> out(buffer.size());
    for (size_t i = 0; i < buffer.size(); ++i)
        out[i] = toSample(buffer[i]);
    return out;
}

} // namespace tvskin
