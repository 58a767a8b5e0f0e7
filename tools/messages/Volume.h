#pragma once
// The messages center's device volume: left channel in the low word, right in the high word.

#include <cstdint>
#include <optional>

namespace tv::messages
{

// Slider range 0 to 255; the first playback moves the slider here.
inline constexpr int kFirstPlaySlider = 125;
// The device volume set at the first playback.
inline constexpr std::uint32_t kFirstPlayVolume = (31999u << 16) | 32000u;

// Slider position p: p * 65535 / 256 in the high word, p * 256 in the low word.
constexpr std::uint32_t volumeForSlider(int position)
{
    const auto p = static_cast<std::uint32_t>(position < 0 ? 0 : (position > 255 ? 255 : position));
    return ((p * 65535u / 256u) << 16) | (p * 256u);
}

// Remembers the device volume found before the program first changed it, to put it back
// when the window closes.
class SavedVolume
{
public:
    // Keeps `current` unless a volume is saved already.
    void saveOnce(std::uint32_t current)
    {
        if (!saved_)
            saved_ = current;
    }
    std::optional<std::uint32_t> saved() const { return saved_; }

private:
    std::optional<std::uint32_t> saved_;
};

} // namespace tv::messages
