// Tv_Address: the user's list of fellow Tovlets' ID cards.
#include "AddressList.h"
#include "AddressWindow.h"
#include "tv/Identity.h"
#include "tv/ProgramFrame.h"
#include "tv/Skin.h"

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Address", [](tv::Program& program) {
        // One address book per user: a second start brings the open one forward.
        if (!program.claim({QStringLiteral("Main32AddressClass")},
                           tv::SecondStart::BringsFirstForward))
            return 0;
        const tv::Skin skin = tv::Skin::load({"POP_MEM8", "POP_MEM9", "POP_MEM10"});
        tv::address::AddressList list;
        list.load();
        auto* window = new tv::address::AddressWindow(list, skin, tv::IdentityStore().read());
        if (program.commandLine().startsWith(u'I'))
            window->setWindowFlag(Qt::WindowStaysOnTopHint);
        const auto run = [window](int id) { window->runCommand(id); };
        program.serve(window, tv::CommandTable().commands({149, 150, 151, 303, 304, 305}, run));
        window->show();
        return program.exec();
    });
}
