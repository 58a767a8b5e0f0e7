#pragma once
// How the voice engine speaks to the user: plain messages, and messages that wait for OK
// before the engine goes on. The window shows them as message boxes that do not block.

#include <QString>

#include <functional>

namespace tv::voice
{

class VoicePrompts
{
public:
    virtual ~VoicePrompts() = default;
    virtual void inform(const QString& title, const QString& text) = 0;
    // `ok` runs once the user has pressed OK.
    virtual void ask(const QString& title, const QString& text, std::function<void()> ok) = 0;
};

} // namespace tv::voice
