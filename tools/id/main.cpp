// Tv_Id: shows a fellow Tovlet's ID card, fetched from the fellow's client ("IP^token#") or
// from the FTP host ("^number^").
#include "IdCommandLine.h"
#include "IdWindow.h"
#include "tv/AddressBook.h"
#include "tv/Display.h"
#include "tv/Identity.h"
#include "tv/InstallRoot.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#ifdef TV_ID_ASYNCFTP
#include "AsyncFtpCardSource.h"
#endif

int main(int argc, char** argv)
{
    if (!tv::requireDisplay("Tv_Id"))
        return 1;
    QApplication app(argc, argv);
    const tv::Skin skin = tv::Skin::load({});
    const tv::ServiceSettings settings = tv::ServiceSettings::load();

    // This run's own files: several viewers may fetch at the same moment.
    QDir().mkpath(tv::dataDir());
    QTemporaryDir work(tv::dataDir() + QStringLiteral("/Id-XXXXXX"));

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

    auto request = tv::id::parseIdCommandLine(QApplication::arguments().value(1));
    if (!work.isValid())
        request.reset(); // nowhere to put the card: the window says "No Data"
    auto* window = new tv::id::IdWindow(std::move(request), std::move(setup), skin,
                                        tv::IdentityStore().read().value_or(tv::Identity{}));
    QObject::connect(window, &QObject::destroyed, &app, &QApplication::quit, Qt::QueuedConnection);
    window->show();
    return app.exec();
}
