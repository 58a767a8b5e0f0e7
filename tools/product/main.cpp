// Tv_Product: a fellow Tovlet's product list. Started by the main client with
// "IP^own nickname^own number#"; ends when the main client destroys its window.
#include "ProductWindow.h"

#include "tv/Display.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Product"))
        return 1;
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tv_Product"));

    const auto own = tv::product::parseCommandLine(app.arguments().value(1));
    const tv::Skin skin = tv::Skin::load({QStringLiteral("Prod1"), QStringLiteral("Prod2"),
                                          QStringLiteral("Prod3"), QStringLiteral("Prod4")});
    tv::product::ProductWindow window(skin, own);
    window.setLocalAddress(tv::ServiceSettings::load().bindHostAddress());

    // One window per fellow: each is found by its fellow's address, the first also by class.
    tv::WinbusEndpoint endpoint(tv::product::windowClass, own ? own->ip : QString());
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, &app, &QApplication::quit);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, &window, &QWidget::close);
    endpoint.setVisibilityProvider([&window] { return window.isVisible(); });
    endpoint.listen();

    window.show();
    window.refresh();
    return app.exec();
}
