/*
 * Connects an endpoint's signals to the browser window, which decides what they do. Close requests
 * only close the window, while destroy requests and the window's own closeAsked run quit.
 */
#include "BrowserBus.h"

#include "BrowserWindow.h"
#include "tv/Winbus.h"

namespace tv::browser
{

void connectBrowserEndpoint(WinbusEndpoint& endpoint, BrowserWindow& window,
                            std::function<void()> quit)
{
    QObject::connect(&endpoint, &WinbusEndpoint::textSet, &window, &BrowserWindow::setControlText);
    QObject::connect(&endpoint, &WinbusEndpoint::command, &window, &BrowserWindow::handleCommand);
    QObject::connect(&endpoint, &WinbusEndpoint::geometryRequested, &window, &BrowserWindow::place);
    QObject::connect(&endpoint, &WinbusEndpoint::closeRequested, &window, &QWidget::close);
    QObject::connect(&endpoint, &WinbusEndpoint::destroyRequested, &window, quit);
    QObject::connect(&window, &BrowserWindow::closeAsked, &window, quit);
    // The lambda keeps a reference to the window, so the window must exist whenever the endpoint
    // asks for visibility.
    endpoint.setVisibilityProvider([&window] { return window.isVisible(); });
}

} // namespace tv::browser
