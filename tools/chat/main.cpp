// Tv_Chat: calls a fellow Tovlet's main client for a private chat.
#include "ChatIcon.h"
#include "TvChat.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Chat", [](tv::Program& program) {
        QApplication::setQuitOnLastWindowClosed(false);
        QApplication::setWindowIcon(tv::chat::chatIcon());
        const tv::Skin skin = tv::Skin::load({"Nail1", "Nail2", "Nail3", "Nail4"});
        tv::chat::TvChat chat(tv::chat::parseChatCommandLine(program.commandLine()), skin,
                              tv::ServiceSettings::load().bindHostAddress());
        QObject::connect(&chat, &tv::chat::TvChat::finished, qApp, &QApplication::quit,
                         Qt::QueuedConnection);
        chat.start(); // the chat serves its own windows on winbus
        return program.exec();
    });
}
