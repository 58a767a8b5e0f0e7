// Tv_MessagerS: whispers one line to a fellow Tovlet.
#include "WhisperWindow.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_MessagerS", [](tv::Program& program) {
        // Several whispers may be open at once; the main client closes every one when it ends.
        program.claim({QStringLiteral("MainWhisper32WClass")}, tv::SecondStart::Allowed);
        const tv::ServiceSettings settings = tv::ServiceSettings::load();
        auto* window = new tv::peer::WhisperWindow(
            tv::peer::parseWhisperCommandLine(program.commandLine()),
            {settings.bindHostAddress(), settings.localIpText()}, tv::Skin::load({}));
        program.serve(window, {});
        tv::cascade(window, QStringLiteral("whisper"));
        window->show();
        return program.exec();
    });
}
