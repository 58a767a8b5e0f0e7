// Tv_Register: gives the user an identity with the service, then starts the main client.
#include "RegisterWindow.h"
#include "tv/InstallRoot.h"
#include "tv/Launcher.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QDesktopServices>
#include <QUrl>

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Register", [](tv::Program& program) {
        namespace ids = tv::reg::ids;
        // One registration window per user: a second start brings it forward.
        if (!program.claim({tv::reg::kWindowClass}, tv::SecondStart::BringsFirstForward))
            return 0;
        tv::ensureInstallFolders();
        const tv::Skin skin =
            tv::Skin::load({"GP_01", "GP_02", "GP_03", "GP_04", "GP_05", "GP_06", "GP_07"});
        const tv::ServiceSettings settings = tv::ServiceSettings::load();
        tv::reg::Registration registration(settings, tv::IdentityStore());
        auto* window = new tv::reg::RegisterWindow(&registration, skin,
                                                   settings.webSiteUrl() + "/firewall.htm");
        QObject::connect(window, &tv::reg::RegisterWindow::firewallPageRequested,
                         [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); });
        QObject::connect(window, &tv::reg::RegisterWindow::launchMainClient,
                         [] { tv::launch(QStringLiteral("Tovera")); });
        tv::CommandTable table;
        table.commands(
            {ids::newUser, ids::registeredUser, ids::registerButton, ids::cancel, ids::ok},
            [window](int id) { window->command(id); });
        for (int control : {ids::nickname, ids::email, ids::country, ids::city, ids::password,
                            ids::number, ids::registeredPassword})
            table.text(control, [window, control](const QString& text) {
                window->setControlText(control, text);
            });
        program.serve(window, std::move(table));
        window->show();
        return program.exec();
    });
}
