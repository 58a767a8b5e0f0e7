#pragma once
// Window titles that fit their title bars. A window manager draws the title in its own font,
// bold more often than not, beside the window's icon and its buttons; a window whose title
// is one of the system's texts is made wide enough for it.

#include <QString>

class QWidget;

namespace tv
{

// What a title bar keeps for the icon, the three buttons and its margins.
inline constexpr int kTitleBarReserve = 100;

// Width of a title as a title bar draws it (its blanks at either end left out).
int titleTextWidth(const QString& title);
// The narrowest window width, at least `least`, whose title bar shows `title` whole.
int widthForTitle(const QString& title, int least);

} // namespace tv
