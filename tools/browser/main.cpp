// Tv_Browser: the suite's browser. Started without a command line by the main client, the ID
// viewer and the address book, which then drive it through winbus (class ToveraBrowsr).
#include "BrowserBus.h"
#include "BrowserWindow.h"

#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/ShowInBrowser.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Browser", [](tv::Program& program) {
        // One browser per user: a second start brings the running one forward.
        if (!program.claim({tv::browser::windowClass}, tv::SecondStart::BringsFirstForward))
            return 0;
        const tv::Skin skin = tv::Skin::load({QStringLiteral("Led_View")});
        tv::browser::BrowserWindow window(skin);
        tv::ExchangeLimits limits;
        limits.localAddress = tv::ServiceSettings::load().bindHostAddress();
        window.pageView()->setLimits(limits);
        if (program.endpoint())
            tv::browser::connectBrowserEndpoint(*program.endpoint(), window,
                                                [] { QApplication::quit(); });

        // Where the main client arranges the browser: the lower part of the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            if (area.height() > 700)
                window.setGeometry(area.x(), area.y() + 330, area.width(), area.height() - 360);
            else
                window.resize(std::min(area.width(), 900), std::min(area.height(), 640));
        }
        window.show();
        if (!program.commandLine().isEmpty()) {
            window.setControlText(tv::browser::addressControl, program.commandLine());
            window.go();
        }
        return program.exec();
    });
}
