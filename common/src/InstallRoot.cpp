/*
 * Finds the install root, names its subfolders and maps paths written for the suite's Windows
 * layout onto it. The root is worked out anew at each call and the other functions build on it, so
 * a change of TOVERA_ROOT shows in the next call.
 */
#include "tv/InstallRoot.h"

#include <QUrl>

#include <QDir>
#include <QStringList>

namespace tv
{

QString installRoot()
{
    // A variable that is set but empty counts as not set.
    const QString env = qEnvironmentVariable("TOVERA_ROOT");
    QString root;
    if (!env.isEmpty()) {
        root = QDir::fromNativeSeparators(env);
    } else {
#ifdef Q_OS_WIN
        root = QStringLiteral("C:/Tovera");
#else
        root = QDir::homePath() + QStringLiteral("/Tovera");
#endif
    }
    // Callers append "/Data" and the like, so ending slashes go; a root of "/" alone is kept.
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    return root;
}

QString dataDir()
{
    return installRoot() + QStringLiteral("/Data");
}
QString wwwDir()
{
    return installRoot() + QStringLiteral("/Www");
}
QString messageDir()
{
    return installRoot() + QStringLiteral("/Message");
}
QString helpDir()
{
    return installRoot() + QStringLiteral("/Help");
}

bool ensureInstallFolders()
{
    QDir dir;
    bool ok = true;
    // mkpath stands before the &&, so one folder that fails does not keep the others from being
    // made.
    for (const QString& p : {installRoot(), dataDir(), wwwDir(), messageDir(), helpDir()})
        ok = dir.mkpath(p) && ok;
    return ok;
}

namespace
{

// Gives a known folder its exact spelling, which matters where file names are case-sensitive;
// other names come back unchanged.
QString canonicalSubfolder(const QString& name)
{
    static const char* const known[] = {"Data", "Www", "Message", "Help"};
    for (const char* k : known) {
        if (name.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QLatin1String(k);
    }
    return name;
}

} // namespace

QString localPath(QStringView systemPath)
{
    QString p = systemPath.toString();
    p.replace(u'\\', u'/');
    const bool trailing = p.endsWith(u'/');

    // Skipping empty parts folds doubled slashes; a slash at the end is remembered in `trailing`.
    QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    bool underRoot = false;
    if (!parts.isEmpty() && parts.front().size() == 2 && parts.front().at(1) == u':') {
        // "c:/Tovera/..." names the install folder; any other drive or folder is not ours.
        if (parts.front().at(0).toLower() == u'c' && parts.size() >= 2 &&
            parts.at(1).compare(u"Tovera", Qt::CaseInsensitive) == 0) {
            parts.remove(0, 2);
            underRoot = true;
        }
    } else if (!p.startsWith(u'/')) {
        underRoot = true; // relative to the install folder, the working folder of the suite
    }
    // A foreign path is returned with its backslashes turned and nothing else changed.
    if (!underRoot)
        return p;

    // Only the first folder is respelled: "c:\tovera\DATA\a.bmp" becomes the root plus
    // "/Data/a.bmp".
    if (!parts.isEmpty())
        parts.front() = canonicalSubfolder(parts.front());
    QString out = installRoot();
    for (const QString& part : parts)
        out += u'/' + part;
    if (trailing)
        out += u'/';
    return out;
}

QString helpPageAddress()
{
    return QUrl::fromLocalFile(helpDir() + QStringLiteral("/help11.htm")).toString();
}

} // namespace tv
