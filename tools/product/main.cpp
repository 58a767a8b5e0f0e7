// Tv_Product: a fellow Tovlet's product list. Started by the main client with
// "IP^own nickname^own number#"; ends when the main client destroys its window.
#include "ProductWindow.h"

#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Product", [](tv::Program& program) {
        const auto own = tv::product::parseCommandLine(program.commandLine());
        // One window per fellow: each is found by its fellow's address, the first also by
        // class; the same fellow's list asked again brings its window forward.
        if (!program.claim({tv::product::windowClass, own ? own->ip : QString()},
                           tv::SecondStart::Allowed))
            return 0;
        const tv::Skin skin = tv::Skin::load({QStringLiteral("Prod1"), QStringLiteral("Prod2"),
                                              QStringLiteral("Prod3"), QStringLiteral("Prod4")});
        tv::product::ProductWindow window(skin, own);
        window.setLocalAddress(tv::ServiceSettings::load().bindHostAddress());
        program.serve(&window, {}, {.close = {}, .destroy = [] { QApplication::quit(); }}, false);
        tv::cascade(&window, QStringLiteral("product"));
        window.show();
        window.refresh();
        return program.exec();
    });
}
