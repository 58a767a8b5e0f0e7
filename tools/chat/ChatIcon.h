#pragma once
// Tv_Chat's own icon "MYchat", from its resources.

#include <QIcon>

namespace tv::chat
{

QIcon chatIcon();

} // namespace tv::chat
