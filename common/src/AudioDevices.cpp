/*
 * Chooses the sound backend from the TOVERA_AUDIO environment variable and supplies the one
 * without any devices. The variable is read at each call of fromEnvironment, so a change affects
 * later calls only.
 */
#include "tv/AudioDevices.h"

#include <QByteArray>

namespace tv
{

namespace
{

// No sound hardware at all: every open fails as a missing device.
class NoAudioDevices final : public AudioDevices
{
public:
    bool hasInput() const override { return false; }
    bool hasOutput() const override { return false; }
    std::unique_ptr<AudioInput> openInput() override { return nullptr; }
    std::unique_ptr<AudioOutput> openOutput() override { return nullptr; }
};

} // namespace

std::unique_ptr<AudioDevices> AudioDevices::none()
{
    return std::make_unique<NoAudioDevices>();
}

std::unique_ptr<AudioDevices> AudioDevices::fromEnvironment()
{
    const QString choice = QString::fromLocal8Bit(qgetenv("TOVERA_AUDIO"));
    if (choice == QLatin1String("none"))
        return none();
    // "file:/tmp/a" uses the folder /tmp/a. A bare "file:" names no folder and ends at the Qt
    // backend, like an unset or unknown value.
    if (choice.startsWith(QLatin1String("file:")) && choice.size() > 5)
        return fileBacked(choice.mid(5));
    return qtMultimedia();
}

} // namespace tv
