// Tv_Id: shows a fellow Tovlet's ID card, fetched from the fellow's client ("IP^token#") or
// from the FTP host ("^number^").
#include "IdCommandLine.h"
#include "IdWindow.h"
#include "tv/AddressBook.h"
#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/ProgramFrame.h"
#include "tv/RunFolder.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#ifdef TV_ID_ASYNCFTP
#include "AsyncFtpCardSource.h"
#endif

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Id", [](tv::Program& program) {
        // Several viewers may be open at once, one card each; the main client closes all.
        program.claim({QStringLiteral("MainVekta32WClass")}, tv::SecondStart::Allowed);
        const tv::ServiceSettings settings = tv::ServiceSettings::load();

        // This run's own files: several viewers may fetch at the same moment.
        const tv::RunFolder work(tv::dataDir(), QStringLiteral("Id-"));

        tv::id::IdSetup setup;
        setup.workFolder = work.path();
        setup.bookPath = tv::addressBookPath();
        setup.bindAddress = settings.bindHostAddress();
        setup.ftp.host = settings.ftpHost;
        setup.ftp.port = settings.ftpPort;
        setup.ftp.user = settings.ftpUser;
        setup.ftp.password = settings.ftpPassword;
        setup.ftp.memberDirectory = settings.memberDirectory;
        setup.ftp.bindAddress = settings.bindHostAddress();
#ifdef TV_ID_ASYNCFTP
        setup.ftpSource = std::make_unique<tv::id::AsyncFtpCardSource>();
#endif
        auto request = tv::id::parseIdCommandLine(program.commandLine());
        if (!work.isValid())
            request.reset(); // nowhere to put the card: the window says "No Data"
        auto* window =
            new tv::id::IdWindow(std::move(request), std::move(setup), tv::Skin::load({}),
                                 tv::IdentityStore().read().value_or(tv::Identity{}));
        const auto run = [window](int id) { window->runCommand(id); };
        program.serve(window, tv::CommandTable()
                                  .commands({301, 302, 303, 304, 305}, run)
                                  .command(306, [window] { window->parseCard(); })
                                  .command(310, [window] { window->startFetch(); }));
        tv::cascade(window, QStringLiteral("id"));
        window->show();
        return program.exec();
    });
}
