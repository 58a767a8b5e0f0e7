// Tovera: the main client.

#include "MainWindow.h"
#include "ProgramIcons.h"
#include "tv/DescriptorLimit.h"
#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/Winbus.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tovera", [](tv::Program& program) {
        // Listeners, visitors and files share one table of descriptors: room for all of them.
        tv::raiseDescriptorLimit();
        QApplication::setWindowIcon(tv::client::buyIcon());
        // one main client per user; the window holds its name itself (below)
        if (tv::winbus::find(QStringLiteral("TheMain32WClass")))
            return 0;
        const auto identity = tv::IdentityStore().read();
        if (!identity) {
            tv::launch(QStringLiteral("Tv_Register"));
            return 0;
        }
        tv::ensureInstallFolders();
        tv::client::MainWindow window(*identity, tv::ServiceSettings::load(), tv::Skin::load());
        // two starts at the same moment both pass the check above; the one that cannot take
        // the window's name ends here
        if (!window.soleInstance())
            return 0;
        QObject::connect(&window, &tv::client::MainWindow::ended, qApp, &QApplication::quit);
        const QRect screen = window.screen() ? window.screen()->geometry() : QRect(0, 0, 1024, 768);
        window.setGeometry(screen.width() / 20, screen.height() / 20, 9 * screen.width() / 10,
                           9 * screen.height() / 10);
        // several users' main windows on one desktop do not open on one another
        tv::cascade(&window, QStringLiteral("main"));

        // a missing He file tells a first run
        const bool firstRun = !QFileInfo::exists(tv::dataDir() + QStringLiteral("/He.tvr"));
        const bool help = tv::client::MainWindow::readHeFlag(true);
        window.show();
        window.arrangeWindows(false);
        // opened once the main window stands, so it comes up over it
        if (firstRun)
            window.openMyId(QStringLiteral(
                " To let other Tovlets reach you easily, please fill in your details below"));
        if (help)
            window.openHelpWindow();
        window.startBackground();
        tv::launch(QStringLiteral("Tv_Voice"));
        return program.exec();
    });
}
