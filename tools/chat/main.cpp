// Tv_Chat: calls a fellow Tovlet's main client for a private chat.
#include "ChatIcon.h"
#include "TvChat.h"
#include "tv/Display.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Chat"))
        return 1;
    // The application object comes after the display check, since constructing it without a
    // display would end the program.
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(tv::chat::chatIcon());
    const QStringList args = QApplication::arguments();
    // Run without an argument, value(1) gives an empty string and the call gets the parser's
    // defaults.
    const tv::chat::ChatCall call = tv::chat::parseChatCommandLine(args.value(1));
    const tv::Skin skin = tv::Skin::load({"Nail1", "Nail2", "Nail3", "Nail4"});
    const tv::ServiceSettings settings = tv::ServiceSettings::load();
    tv::chat::TvChat chat(call, skin, settings.bindHostAddress());
    // Queued, so that a finished() emitted inside start(), before exec(), still ends the program:
    // a direct quit() would find no event loop running and have no effect.
    QObject::connect(&chat, &tv::chat::TvChat::finished, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    chat.start();
    return app.exec();
}
