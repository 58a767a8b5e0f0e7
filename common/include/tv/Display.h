#pragma once
// Windows need a display. Without one Qt aborts with a message about platform plugins that
// does not tell the user what to do; the suite's programs check first and say it plainly.

#include <QProcessEnvironment>
#include <QString>

namespace tv
{

// Whether a window can be shown with this environment: a platform chosen in QT_QPA_PLATFORM
// that needs no display server (offscreen, vnc, ...), or a display server named by DISPLAY
// or WAYLAND_DISPLAY. Always true on Windows and macOS.
bool haveDisplay(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// What the user reads when there is none: the program needs a display, and how to run it
// without one (a virtual X server, or Qt's VNC platform).
QString noDisplayText(const QString& program);

// Call first in main(), before the application object: without a display, writes the text
// to standard error and returns false; the program then ends with a non-zero status. With
// one, it also makes the user's root when the program runs from a shared installation
// (tv/UserRoot.h).
bool requireDisplay(const char* program);

} // namespace tv
