// Tv_Answering: the messages center ("A") or a send window ("S<number>^<nickname>").
#include "CenterWindow.h"
#include "MessageCenter.h"
#include "MessageSender.h"
#include "SendWindow.h"
#include "tv/AudioDevices.h"
#include "tv/CodePage.h"
#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QDateTime>

using namespace tv::messages;

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Answering", [](tv::Program& program) {
        const QString commandLine = program.commandLine();
        // Without an identity there is no window and nothing is said.
        const auto identity = tv::IdentityStore().read();
        if (!identity)
            return 0;
        const bool sendMode = commandLine.startsWith(u'S');
        // One messages center per user (a second start brings it forward); send windows may
        // be opened any number of times beside it, each found among the windows of the
        // class (the main client closes them all when it ends).
        if (!program.claim({QStringLiteral("MyAnswering32WClass")},
                           sendMode ? tv::SecondStart::AllowedBeside
                                    : tv::SecondStart::BringsFirstForward))
            return 0;

        tv::ensureInstallFolders();
        const tv::ServiceSettings settings = tv::ServiceSettings::load();
        const FtpAccount account{tv::toWire(settings.ftpHost), tv::toWire(settings.ftpUser),
                                 tv::toWire(settings.ftpPassword)};
        const tv::Skin skin = tv::Skin::load({"Voice_V", "Voice_V_In", "Voice_V_dIn", "Voice_V_Out",
                                              "Voice_V_dOut", "Voice_V_tnew", "Voice_V_vnew",
                                              "Voice_V_t", "Voice_V_v", "POP_MEM1", "POP_MEM8"});
        const std::unique_ptr<tv::AudioDevices> devices = tv::AudioDevices::fromEnvironment();
        const QString messageDir = tv::messageDir();

        if (sendMode) {
            auto sender = std::make_unique<MessageSender>(
                messageDir, account, tv::toWire(identity->nickname), tv::toWire(identity->number),
                parseSendCommandLine(commandLine), QDateTime::currentDateTimeUtc().date());
            auto* window = new SendWindow(std::move(sender), *devices, skin);
            program.serve(window, {});
            tv::cascade(window, QStringLiteral("send"));
            window->show();
            return program.exec();
        }

        MessageCenter center(messageDir, account, tv::toWire(identity->number));
        auto* window = new CenterWindow(
            center, *devices, skin, messageBoxes(),
            [](const QString& program, const QString& line) { return tv::launch(program, line); });
        // The main client closes the center as by its close button.
        program.serve(window, {});
        window->show();
        window->check();
        return program.exec();
    });
}
