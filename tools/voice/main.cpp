// Tv_Voice: the hidden voice program the main client starts once and ends when it ends.
#include "VoiceWindow.h"
#include "tv/AudioDevices.h"
#include "tv/Display.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    // Checked before QApplication is built, because that constructor aborts the process when it
    // cannot reach a display.
    if (!tv::requireDisplay("Tv_Voice"))
        return 1;
    QApplication app(argc, argv);
    // The window is hidden while idle, so closing a message box could otherwise count as the last
    // window closing and end the program.
    app.setQuitOnLastWindowClosed(false);
    const tv::Skin skin =
        tv::Skin::load({"Voice_V", "Voice_V_In", "Voice_V_dIn", "Voice_V_Out", "Voice_V_dOut"});
    const tv::ServiceSettings settings = tv::ServiceSettings::load();
    const std::unique_ptr<tv::AudioDevices> devices = tv::AudioDevices::fromEnvironment();
    // The window keeps references to the skin and the devices; declared after them, it is
    // destroyed first.
    tv::voice::VoiceWindow window(*devices, settings.bindHostAddress(), skin);
    // A second instance is no error and exits with 0. The two failures show a blocking box, which
    // runs its own event loop, and exit with 1.
    switch (window.start()) {
    case tv::voice::VoiceWindow::Start::Ok:
        break;
    case tv::voice::VoiceWindow::Start::AlreadyRunning:
        return 0;
    case tv::voice::VoiceWindow::Start::NoSoundDriver:
        QMessageBox::information(nullptr, QStringLiteral("Tovera Info"),
                                 QStringLiteral("Can't detect sound driver on your system. You "
                                                "will not be able to use the Voice Chat feature"));
        return 1;
    case tv::voice::VoiceWindow::Start::ListenFailed:
        QMessageBox::critical(nullptr, QStringLiteral("Error"),
                              QStringLiteral("Internet Connection Error. You will not be able to "
                                             "use the Tovera Voice Chat"));
        return 1;
    }
    // Queued, so the quit is carried out by the event loop after the emitting code has returned.
    QObject::connect(&window, &tv::voice::VoiceWindow::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    return app.exec();
}
