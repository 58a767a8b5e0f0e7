#pragma once
// What the main window's sounds go through: the click when the pointer passes over a left
// column item, the loop while a presence exchange runs, and the beep of an announcement.

namespace tv::client
{

class SoundPlayer
{
public:
    enum class Sound { Hover, Busy };

    virtual ~SoundPlayer() = default;
    // Hover plays once; Busy loops until stopped.
    virtual void play(Sound sound) = 0;
    virtual void stop(Sound sound) = 0;
    virtual void beep() = 0;
};

} // namespace tv::client
