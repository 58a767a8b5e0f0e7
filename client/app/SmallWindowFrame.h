#pragma once
// What the main client's small windows (help, About) share: a framed, movable window of its
// own over the main window, with a fixed inside size, placed at a point of the main window.

#include <QPoint>
#include <QSize>
#include <Qt>

class QWidget;

namespace tv::client
{

// The window flags of such a window: a caption with a close button. Given to the widget's
// constructor, so it is a window from the start.
Qt::WindowFlags smallWindowFlags();

// Such a window ends when closed and is not resized.
void makeSmallWindow(QWidget* window, const QSize& inside);

// Puts the window's frame at `at` in the main window's inside co-ordinates; on the screen
// where that would leave the window partly off the screen it is moved back onto it.
void placeOverMain(QWidget* window, const QWidget* main, const QPoint& at);

} // namespace tv::client
