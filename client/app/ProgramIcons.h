#pragma once
// The main client's own icons, from its resources: "MYbuy" for its windows and "MYchat" for
// its incoming chat windows.

#include <QIcon>

namespace tv::client
{

QIcon buyIcon();
QIcon chatIcon();

} // namespace tv::client
