#pragma once
// Handing an address to the suite browser (Tv_Browser, window class ToveraBrowsr) and
// showing, hiding and closing it from the main client.
//
// Each call returns at once. Steps that wait for a browser being started continue on the
// calling thread's event loop, so no window freezes. Hand-offs asked for by one thread run
// one after another, in the order they were asked for. `done`, when given, is called once
// the hand-off has finished (possibly before the call returns) with whether the browser
// window was there to take it.

#include <QString>

#include <functional>

namespace tv
{

namespace browser
{
inline const QString windowClass = QStringLiteral("ToveraBrowsr");
inline const QString program = QStringLiteral("Tv_Browser");
inline const QString mainWindowClass = QStringLiteral("TheMain32WClass");
constexpr int addressControl = 1010;
constexpr int cmdClose = 1131;
constexpr int cmdHide = 1132;
constexpr int cmdShow = 1133;
constexpr int cmdGo = 1135;
constexpr int cmdPresenceStarted = 1136;
constexpr int cmdBrowserShown = 911; // to the main window: flip its browser-shown flag
constexpr int startWaitMs = 2000;
} // namespace browser

using BrowserDone = std::function<void(bool browserFound)>;

// Finds the browser, starting it when absent (then tells the main window with 911); shows
// it when hidden (and tells the main window); sets its control 1010 to `address`; posts
// 1135.
void showInBrowser(const QString& address, BrowserDone done = {});

// Posts 1132 to the browser when it runs.
void hideBrowser(BrowserDone done = {});
// Starts the browser and waits for it when absent, then posts 1133 (show, bring to top).
void showBrowser(BrowserDone done = {});
// Posts 1131 to the browser when it runs.
void closeBrowser(BrowserDone done = {});

} // namespace tv
