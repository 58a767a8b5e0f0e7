// Tv_Install: installs the suite from the medium in the current folder; with any command
// line ("UU" from the uninstall entry) it takes the installation off again.
#include "InstallWindow.h"
#include "Installer.h"
#include "ResultWindow.h"
#include "tv/CodePage.h"
#include "tv/FlatButton.h"
#include "tv/ProgramFrame.h"
#include "tv/ServiceSettings.h"
#include "tv/Skin.h"
#include "tv/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace
{

// The medium is the current folder; started from elsewhere (a file manager), the program's
// own folder when that is where the list is.
QString mediumFolder()
{
    const QString current = QDir::currentPath();
    if (QFileInfo::exists(current + QStringLiteral("/Files.tvr")))
        return current;
    const QString own = QCoreApplication::applicationDirPath();
    if (QFileInfo::exists(own + QStringLiteral("/Files.tvr")))
        return own;
    return current;
}

int install(tv::Program& program)
{
    const tv::inst::Mode mode =
        QApplication::arguments().size() > 1 ? tv::inst::Mode::Uninstall : tv::inst::Mode::Install;
    const QString medium = mediumFolder();
    const tv::Skin skin =
        tv::Skin::loadFrom(mode == tv::inst::Mode::Install ? medium + QStringLiteral("/Tv_Skin.rcc")
                                                           : tv::skinModulePath(),
                           {QStringLiteral("bmp040_MAIN")});
    const QString license =
        tv::fromWire(tv::readFile(medium + QStringLiteral("/License.txt")).value_or(QByteArray()));
    // The site's host comes from an installation's settings when there is one; installing
    // never writes settings of its own.
    tv::ServiceSettings defaults;
    const QString settingsPath = tv::ServiceSettings::defaultPath();
    const QString host = QFileInfo::exists(settingsPath)
                             ? tv::ServiceSettings::load(settingsPath).webSiteHost
                             : defaults.webSiteHost;

    const tv::inst::Installer installer(tv::inst::userPlaces());
    tv::inst::InstallWindow window(mode, skin, license, host);
    QObject::connect(&window, &tv::inst::InstallWindow::accepted, [&] {
        // The result names whatever did not go; success only when everything went.
        const QStringList problems = mode == tv::inst::Mode::Install
                                         ? installer.install(medium).problems
                                         : installer.uninstall().problems;
        window.hide();
        auto* result = new tv::inst::ResultWindow(mode, skin, problems);
        QObject::connect(result, &QObject::destroyed, qApp, &QApplication::quit,
                         Qt::QueuedConnection);
        result->show();
    });
    QObject::connect(window.cancelButton(), &QAbstractButton::clicked, qApp, &QApplication::quit);
    window.show();
    return program.exec();
}

} // namespace

int main(int argc, char** argv)
{
    return tv::runProgram(argc, argv, "Tv_Install", install);
}
