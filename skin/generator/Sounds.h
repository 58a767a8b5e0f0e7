#pragma once
// The main client's two sounds, synthesised: "Wave_1" a short click for hovering over the
// left column, "Wave_2" a soft pulse of a few seconds played in a loop while the client
// talks to the presence server.

#include <QByteArray>

#include <vector>

namespace tvskin
{

constexpr int kSoundRate = 22050;

// A RIFF/WAVE file of 16-bit signed mono PCM at `rate` samples per second.
QByteArray wavFile(const std::vector<qint16>& samples, int rate = kSoundRate);

std::vector<qint16> clickSound();
// Starts and ends in silence so the loop has no seam.
std::vector<qint16> busyLoopSound();

} // namespace tvskin
