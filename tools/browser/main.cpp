// Tv_Browser: the suite's browser. Started without a command line by the main client, the ID
// viewer and the address book, which then drive it through winbus (class ToveraBrowsr).
#include "BrowserBus.h"
#include "BrowserWindow.h"

#include "tv/Display.h"
#include "tv/ServiceSettings.h"
#include "tv/ShowInBrowser.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Browser"))
        return 1;
    QApplication app(argc, argv);
    app.setApplicationName(tv::browser::program);

    tv::WinbusEndpoint endpoint(tv::browser::windowClass);
    if (!endpoint.listen() && tv::winbus::find(tv::browser::windowClass)) {
        // One browser per user: bring the running one forward instead.
        tv::winbus::postCommand(tv::browser::windowClass, tv::browser::cmdShow);
        return 0;
    }

    const tv::Skin skin = tv::Skin::load({QStringLiteral("Led_View")});
    tv::browser::BrowserWindow window(skin);
    tv::ExchangeLimits limits;
    limits.localAddress = tv::ServiceSettings::load().bindHostAddress();
    window.pageView()->setLimits(limits);

    tv::browser::connectBrowserEndpoint(endpoint, window, [] { QApplication::quit(); });

    // Where the main client arranges the browser: the lower part of the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        if (area.height() > 700)
            window.setGeometry(area.x(), area.y() + 330, area.width(), area.height() - 360);
        else
            window.resize(std::min(area.width(), 900), std::min(area.height(), 640));
    }
    window.show();

    const QStringList args = app.arguments();
    if (args.size() > 1) {
        window.setControlText(tv::browser::addressControl, args.at(1));
        window.go();
    }
    return app.exec();
}
