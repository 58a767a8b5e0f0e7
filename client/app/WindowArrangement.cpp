#include "WindowArrangement.h"

#include "tv/ShowInBrowser.h"
#include "tv/Winbus.h"

namespace tv::client
{

WindowArrangement arrangementFor(const QSize& screen)
{
    const int w = screen.width(), h = screen.height();
    WindowArrangement a;
    a.main = QRect(w / 20, h / 20, 9 * w / 10, 9 * h / 10);
    a.visitors = QRect(w - 224, h - 231, 220, 200);
    a.categories = QRect(w / 20 + 100, h / 20 + 50, 240, 410);
    // On a screen less than 361 pixels high the browser still gets a line to show.
    a.browser = QRect(0, 330, w, std::max(1, h - 360));
    return a;
}

bool placeBrowser(const QRect& frame)
{
    return winbus::postGeometry(browser::windowClass, frame);
}

} // namespace tv::client
