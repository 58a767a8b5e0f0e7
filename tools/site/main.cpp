// Tv_Siter: sends a site to a fellow Tovlet's browser.
#include "SiterWindow.h"
#include "tv/Display.h"
#include "tv/InstallRoot.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Siter"))
        return 1;
    QApplication app(argc, argv);
    const tv::Skin skin = tv::Skin::load({"SITER_B1", "SITER_B2"});
    const tv::ServiceSettings settings = tv::ServiceSettings::load();
    auto* window =
        new tv::site::SiterWindow({QApplication::arguments().value(1), settings.bindHostAddress()},
                                  tv::site::sitesFilePath(), tv::wwwDir(), skin);
    // The main client closes the tool when it ends: no send, no write.
    tv::WinbusEndpoint endpoint(QStringLiteral("MainSite32WClass"));
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, window, &QWidget::close);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, window, &QWidget::close);
    endpoint.listen();
    QObject::connect(window, &QObject::destroyed, &app, &QApplication::quit, Qt::QueuedConnection);
    window->show();
    return app.exec();
}
