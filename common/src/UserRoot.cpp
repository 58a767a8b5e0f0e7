#include "tv/UserRoot.h"

#include "tv/InstallRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tv
{

namespace
{

// Files of a shared root that are its own business, never linked into a user's root.
bool ownListFile(const QString& name)
{
    return name == QLatin1String(sharedMarker) || name == u"Files.tvr" || name == u"UFiles.tvr";
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    return fa.readAll() == fb.readAll();
}

// Through a file beside the target and a rename, so a failed copy leaves no half file.
bool copyInto(const QString& source, const QString& target, QFile::Permissions permissions)
{
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    QFile::setPermissions(part, permissions);
    QFile::remove(target);
    if (QFile::rename(part, target))
        return true;
    QFile::remove(part);
    return false;
}

} // namespace

QString sharedInstallation()
{
#ifdef Q_OS_LINUX
    // The program's own file, links followed: a program started through a user's link is
    // still the shared installation's.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.isEmpty())
        return {};
    const QString folder = QFileInfo(self).absolutePath();
    if (QFileInfo::exists(folder + u'/' + QLatin1String(sharedMarker)))
        return folder;
#endif
    return {};
}

QStringList makeUserRoot(const QString& shared, const QString& root)
{
    QStringList failed;
    if (shared.isEmpty() || !QFileInfo::exists(shared + u'/' + QLatin1String(sharedMarker)))
        return failed;
    const QString from = QFileInfo(shared).canonicalFilePath();
    if (from.isEmpty() || from == QFileInfo(root).canonicalFilePath())
        return failed;
    QDir dir;
    for (const char* sub : {"", "/Data", "/Www", "/Message", "/Help", "/Help/himages"})
        if (!dir.mkpath(root + QLatin1String(sub)))
            failed << root + QLatin1String(sub);

    // Programs, libraries and the skin: links, so an update of the installation reaches every
    // user. Whatever already stands under the name (the user's own copy, an older link)
    // stays.
    for (const QFileInfo& f : QDir(from).entryInfoList(QDir::Files, QDir::Name)) {
        if (ownListFile(f.fileName()))
            continue;
        const QString target = root + u'/' + f.fileName();
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        if (!QFile::link(f.absoluteFilePath(), target))
            failed << target;
    }

    // Data and Www: what is missing (the user's settings and pages stay). Help: follows the
    // installation.
    struct Folder {
        const char* name;
        bool replace;
    };
    const QFile::Permissions mine = QFile::ReadOwner | QFile::WriteOwner;
    for (const Folder& sub : {Folder{"Data", false}, Folder{"Www", false}, Folder{"Help", true},
                              Folder{"Help/himages", true}}) {
        const QString source = from + u'/' + QLatin1String(sub.name);
        for (const QFileInfo& f : QDir(source).entryInfoList(QDir::Files, QDir::Name)) {
            const QString target = root + u'/' + QLatin1String(sub.name) + u'/' + f.fileName();
            if (QFileInfo::exists(target) && (!sub.replace || sameBytes(f.filePath(), target)))
                continue;
            // The service settings hold a password: the user's copy is the user's alone.
            const QFile::Permissions p =
                f.fileName() == u"Service.ini" ? mine : mine | QFile::ReadGroup | QFile::ReadOther;
            if (!copyInto(f.filePath(), target, p))
                failed << target;
        }
    }
    return failed;
}

void prepareUserRoot()
{
    makeUserRoot(sharedInstallation(), installRoot());
}

} // namespace tv
