#pragma once
// Opening a sound device the way both windows do: "No voice device." when there is none;
// when opening fails, the busy text and one more attempt after the user's OK, then "Can't
// allocate voice device". The boxes carry the error icon and no title.

#include "Prompts.h"

#include <functional>
#include <memory>

namespace tv::messages
{

inline const QString kNoDevice = QStringLiteral("No voice device.");
inline const QString kDeviceBusy =
    QStringLiteral("Your voice device is busy.\nPlease stop all voice applications and press OK "
                   "to retry");
inline const QString kCannotAllocate = QStringLiteral("Can't allocate voice device");

template <class Device>
std::unique_ptr<Device> openDevice(bool exists,
                                   const std::function<std::unique_ptr<Device>()>& open,
                                   const Prompter& prompter, QWidget* parent)
{
    const auto tell = [&](const QString& text) {
        prompter(parent, Prompt{Prompt::Icon::Error, Prompt::Buttons::Ok, QString(), text});
    };
    if (!exists) {
        tell(kNoDevice);
        return nullptr;
    }
    if (auto device = open())
        return device;
    tell(kDeviceBusy);
    if (auto device = open())
        return device;
    tell(kCannotAllocate);
    return nullptr;
}

} // namespace tv::messages
