#pragma once
// Spoken test material: a sentence read by espeak-ng, turned into the suite's audio format
// (unsigned 8-bit, 8000 samples per second, mono).

#include <QByteArray>
#include <QString>

#include <vector>

namespace tvtest
{

// Empty when espeak-ng is missing or fails.
QByteArray speechSample(const QString& text);

// The loudness of each 180-sample frame (root mean square around 128).
std::vector<double> energyEnvelope(const QByteArray& samples);

// The best Pearson correlation of two envelopes with `b` shifted 0..maxLag frames later.
double bestCorrelation(const std::vector<double>& a, const std::vector<double>& b, int maxLag);

} // namespace tvtest
