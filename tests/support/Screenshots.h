#pragma once
// Pictures of windows for a person to look at: the folder named by TOVERA_SCREENSHOTS_DIR,
// else the build folder's screenshots/.

#include <QString>

class QWidget;

namespace tvtest
{

QString screenshotsDir();

// Saves `window` as drawn by itself (<name>.png) and, on a real X server (xcb), as the screen
// shows it with its window manager's frame (<name>-x11.png). True when the pictures were
// written.
bool saveScreenshots(QWidget* window, const QString& name);

} // namespace tvtest
