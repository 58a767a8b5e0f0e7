// Tv_Siter: sends a site to a fellow Tovlet's browser.
#include "SiterWindow.h"
#include "tv/InstallRoot.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Siter", [](tv::Program& program) {
        // The main client closes the tool when it ends: no send, no write.
        program.claim({QStringLiteral("MainSite32WClass")}, tv::SecondStart::Allowed);
        const tv::ServiceSettings settings = tv::ServiceSettings::load();
        auto* window = new tv::site::SiterWindow(
            {program.commandLine(), settings.bindHostAddress()}, tv::site::sitesFilePath(),
            tv::wwwDir(), tv::Skin::load({"SITER_B1", "SITER_B2"}));
        program.serve(window, {});
        tv::cascade(window, QStringLiteral("site"));
        window->show();
        return program.exec();
    });
}
