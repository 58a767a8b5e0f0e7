/*
 * Turns winbus messages for the browser window into calls on it: the listed commands go to
 * handleCommand(), text for the address control to setControlText().
 */
#include "BrowserBus.h"

#include "BrowserWindow.h"

#include "tv/ProgramFrame.h"
#include "tv/ShowInBrowser.h"

namespace tv::browser
{

void connectBrowserEndpoint(WinbusEndpoint& endpoint, BrowserWindow& window,
                            std::function<void()> quit)
{
    BrowserWindow* w = &window;
    const auto run = [w](int id) { w->handleCommand(id); };
    serveWindow(endpoint, w,
                CommandTable()
                    .commands({cmdClose, cmdHide, cmdShow, cmdGo, cmdPresenceStarted}, run)
                    .text(addressControl,
                          [w](const QString& text) { w->setControlText(addressControl, text); }),
                {.close = {}, .destroy = quit});
    // cmdClose reaches quit through this signal, which handleCommand() emits after closing the
    // window.
    QObject::connect(w, &BrowserWindow::closeAsked, w, quit);
}

} // namespace tv::browser
