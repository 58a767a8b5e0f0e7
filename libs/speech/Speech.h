#pragma once
// Speech read by espeak-ng in the suite's audio format: unsigned 8-bit PCM, 8000 samples per
// second, mono (128 is silence).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tv::speech
{

// The program and its arguments that read `text` aloud as a RIFF/WAVE stream on standard
// output.
QString espeakProgram();
QStringList espeakArguments(const QString& text);

// A 16-bit mono RIFF/WAVE stream (espeak-ng's output) resampled to 8000 Hz, 8 bits; empty
// when the stream is not one.
QByteArray fromWave(const QByteArray& wave);

// Runs espeak-ng and waits for it (at most `timeoutMs`); empty when it is missing or fails.
QByteArray speak(const QString& text, int timeoutMs = 30000);

} // namespace tv::speech
