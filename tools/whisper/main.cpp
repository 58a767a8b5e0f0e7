// Tv_MessagerS: whispers one line to a fellow Tovlet.
#include "WhisperWindow.h"
#include "tv/Display.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_MessagerS"))
        return 1;
    QApplication app(argc, argv);
    const tv::peer::WhisperArgs args =
        tv::peer::parseWhisperCommandLine(QApplication::arguments().value(1));
    const tv::Skin skin = tv::Skin::load({});
    const tv::ServiceSettings settings = tv::ServiceSettings::load();
    auto* window = new tv::peer::WhisperWindow(
        args, {settings.bindHostAddress(), settings.localIpText()}, skin);
    // The main client closes the tool when it ends.
    tv::WinbusEndpoint endpoint(QStringLiteral("MainWhisper32WClass"));
    QObject::connect(&endpoint, &tv::WinbusEndpoint::closeRequested, window, &QWidget::close);
    QObject::connect(&endpoint, &tv::WinbusEndpoint::destroyRequested, window, &QWidget::close);
    endpoint.listen();
    // A tool window does not end the program by closing: its end does.
    QObject::connect(window, &QObject::destroyed, &app, &QApplication::quit, Qt::QueuedConnection);
    window->show();
    return app.exec();
}
