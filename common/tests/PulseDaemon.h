#pragma once
// A private PulseAudio daemon for one test: a pipe source fed from a FIFO and a pipe sink
// read from a FIFO (unsigned 8-bit, 8000 Hz, mono) as the default devices, reached through
// PULSE_SERVER while the daemon lives. Speech then really goes through the Qt Multimedia
// capture and playback paths on a machine without sound hardware.

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

namespace tvtest
{

class PulseDaemon
{
public:
    PulseDaemon();
    ~PulseDaemon(); // stops the daemon, restores PULSE_SERVER
    PulseDaemon(const PulseDaemon&) = delete;
    PulseDaemon& operator=(const PulseDaemon&) = delete;

    // Whether the daemon runs and answers; the log says why not.
    bool running() const { return running_; }
    QByteArray log() const;

    // What the microphone hears next (at most a few seconds at a time).
    bool feed(const QByteArray& samples);
    // Everything the speaker played since the last call.
    QByteArray drain();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray oldServer_;
    bool hadServer_ = false;
    bool running_ = false;
    int sourceFd_ = -1;
    int sinkFd_ = -1;
};

} // namespace tvtest
