// Tv_Voice: the hidden voice program the main client starts once and ends when it ends.
#include "VoiceWindow.h"
#include "tv/AudioDevices.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Voice", [](tv::Program& program) {
        QApplication::setQuitOnLastWindowClosed(false);
        const tv::Skin skin =
            tv::Skin::load({"Voice_V", "Voice_V_In", "Voice_V_dIn", "Voice_V_Out", "Voice_V_dOut"});
        const std::unique_ptr<tv::AudioDevices> devices = tv::AudioDevices::fromEnvironment();
        // The window opens its own endpoint (the main client drives it through winbus).
        tv::voice::VoiceWindow window(*devices, tv::ServiceSettings::load().bindHostAddress(),
                                      skin);
        // No window a user could close: it ends with its main client, however that ends (also
        // while it tells the user that it cannot run).
        bool running = false;
        const tv::WindowWatch mainClient(QStringLiteral("TheMain32WClass"), [&window, &running] {
            if (!running) {
                QApplication::exit(1);
                return;
            }
            window.hide();
            window.engine().shutdown([] { QApplication::quit(); });
        });
        switch (window.start()) {
        case tv::voice::VoiceWindow::Start::Ok:
            break;
        case tv::voice::VoiceWindow::Start::AlreadyRunning:
            return 0;
        case tv::voice::VoiceWindow::Start::NoSoundDriver: {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Tovera Info"),
                            QStringLiteral("Can't detect sound driver on your system. You will "
                                           "not be able to use the Voice Chat feature"));
            tv::showInFront(box);
            return 1;
        }
        case tv::voice::VoiceWindow::Start::ListenFailed: {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                            QStringLiteral("Internet Connection Error. You will not be able to "
                                           "use the Tovera Voice Chat"));
            tv::showInFront(box);
            return 1;
        }
        }
        QObject::connect(&window, &tv::voice::VoiceWindow::finished, qApp, &QApplication::quit,
                         Qt::QueuedConnection);
        running = true;
        return program.exec();
    });
}
