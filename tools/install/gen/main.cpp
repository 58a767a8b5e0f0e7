// tvinstallgen: the files an installation carries that the suite's own code writes.
//   tvinstallgen page <file>                 the default page MyPage.htm
//   tvinstallgen system <folder> <programs>  a shared installation's desktop entries and
//                                            menu folder, under <folder>/applications,
//                                            <folder>/desktop-directories and
//                                            <folder>/menus/applications-merged, starting
//                                            the programs in <programs>
#include "Installer.h"
#include "ProductPage.h"
#include "tv/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace
{

bool write(const QString& path, const QByteArray& bytes)
{
    if (QDir().mkpath(QFileInfo(path).absolutePath()) && tv::writeBinaryFile(path, bytes))
        return true;
    std::fprintf(stderr, "tvinstallgen: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == u"page")
        return write(args.at(2), tv::editor::defaultPageBytes()) ? 0 : 1;
    if (args.size() == 4 && args.at(1) == u"system") {
        using namespace tv::inst;
        const QString out = args.at(2);
        const QString programs = args.at(3);
        bool ok = true;
        for (const Shortcut& s : menuShortcuts())
            ok = write(out + QStringLiteral("/applications/") + desktopFileName(s),
                       desktopEntry(s, programs, EntryRoot::EachUser)) &&
                 ok;
        ok = write(out + QStringLiteral("/desktop-directories/") + menuDirectoryFile(),
                   menuDirectoryEntry()) &&
             ok;
        ok =
            write(out + QStringLiteral("/menus/applications-merged/") + menuFile(), mergedMenu()) &&
            ok;
        return ok ? 0 : 1;
    }
    std::fprintf(stderr, "usage: tvinstallgen page <file> | system <folder> <programs>\n");
    return 2;
}
