#pragma once
// What other programs' messages do to the browser window: set-text and commands, close and
// destroy, visibility queries and placing the window.

#include <functional>

namespace tv
{
class WinbusEndpoint;
}

namespace tv::browser
{

class BrowserWindow;

// Serves the window on the endpoint; `quit` ends the program (destroy, close on 1131).
void connectBrowserEndpoint(WinbusEndpoint& endpoint, BrowserWindow& window,
                            std::function<void()> quit);

} // namespace tv::browser
