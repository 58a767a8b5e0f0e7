// Tv_Register: gives the user an identity with the service, then starts the main client.
#include "RegisterWindow.h"
#include "tv/Display.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

// Starts the program in a fixed order: display check, single-instance check, winbus endpoint,
// settings, then the registration and its window. From then on control lies in the event loop. The
// endpoint's signals drive the window, the window's signals open the firewall page or launch the
// main client, and the window's destruction ends the loop.
int main(int argc, char** argv)
{
    // Comes before QApplication, whose constructor aborts the process when no platform plugin can
    // be loaded.
    if (!tv::requireDisplay("Tv_Register"))
        return 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tv_Register"));
    // One registration window per user.
    if (tv::winbus::find(tv::reg::kWindowClass))
        return 0;
    tv::WinbusEndpoint endpoint(tv::reg::kWindowClass);
    // Covers two starts that both passed the first look-up: the one that fails to listen and now
    // finds the other's window leaves. A failed listen with no such window is tolerated.
    if (!endpoint.listen() && tv::winbus::find(tv::reg::kWindowClass))
        return 0;

    tv::ensureInstallFolders();
    const tv::Skin skin =
        tv::Skin::load({"GP_01", "GP_02", "GP_03", "GP_04", "GP_05", "GP_06", "GP_07"});
    const tv::ServiceSettings settings = tv::ServiceSettings::load();
    tv::reg::Registration registration(settings, tv::IdentityStore());
    auto* window =
        new tv::reg::RegisterWindow(&registration, skin, settings.webSiteUrl() + "/firewall.htm");
    QObject::connect(window, &tv::reg::RegisterWindow::firewallPageRequested,
                     [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
    QObject::connect(window, &tv::reg::RegisterWindow::launchMainClient,
                     [] { tv::launch(QStringLiteral("Tovera")); });
    QObject::connect(&endpoint, &tv::WinbusEndpoint::command, window,
                     &tv::reg::RegisterWindow::command);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::textSet, window,
                     &tv::reg::RegisterWindow::setControlText);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, window, &QWidget::close);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, window, &QWidget::close);
    // Quitting hangs on destruction, and the queued call lets the destructor finish first.
    QObject::connect(window, &QObject::destroyed, &app, &QApplication::quit, Qt::QueuedConnection);
    window->show();
    return app.exec();
}
