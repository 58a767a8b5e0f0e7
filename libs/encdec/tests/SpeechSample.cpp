/*
 * Scores how alike two recordings sound by loudness alone: energyEnvelope reduces samples to one
 * value per frame, and bestCorrelation compares two such envelopes, allowing the second a delay.
 */
#include "SpeechSample.h"

#include "Speech.h"

#include <algorithm>
#include <cmath>

namespace tvtest
{

QByteArray speechSample(const QString& text)
{
    return tv::speech::speak(text);
}

std::vector<double> energyEnvelope(const QByteArray& samples)
{
    std::vector<double> envelope;
    // A tail shorter than 180 samples is dropped: 1979 samples give 10 values, 179 give none.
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
        // Testing the size first keeps the unsigned subtraction from wrapping; two envelopes of 10
        // values at lag 3 leave 7 pairs.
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
        // A constant stretch has zero variance and would divide by zero; if no lag qualifies, the
        // result stays -1.
        if (va > 0 && vb > 0)
            best = std::max(best, cov / std::sqrt(va * vb));
    }
    return best;
}

} // namespace tvtest
