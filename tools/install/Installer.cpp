/*
 * Carries out an installation or its removal on the places held in places_, which stay unchanged
 * after construction. install() writes the record, makes the folders, copies the listed files and
 * ends with the shortcuts; uninstall() deletes the listed files, then the shortcuts and the
 * record. Both get their folders from a category, and both take the shortcut names from
 * menuShortcuts(), so what one makes the other can find. Failures on single files are counted and
 * the loop goes on.
 */
#include "Installer.h"

#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace tv::inst
{

namespace
{

QString programFile(const QString& root, const QString& name)
{
#ifdef Q_OS_WIN
    return root + u'/' + name + QStringLiteral(".exe");
#else
    return root + u'/' + name;
#endif
}

// One argument of a command line: in double quotes, with the characters the desktop entry
// format reserves inside quotes escaped.
QString quotedArgument(const QString& text)
{
    QString q;
    for (QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    return u'"' + q + u'"';
}

// Any other value: backslashes and line breaks escaped, so one value stays one line.
QString entryValue(const QString& text)
{
    // Backslashes must go first, or those added for line breaks and tabs would be doubled as well.
    QString v = text;
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'\n', QStringLiteral("\\n"));
    v.replace(u'\r', QStringLiteral("\\r"));
    v.replace(u'\t', QStringLiteral("\\t"));
    return v;
}

// Compares paths with links and ".." resolved. A missing file has an empty canonical path, so two
// missing files do not count as the same.
bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

InstallPlaces userPlaces()
{
    InstallPlaces p;
    p.root = tv::installRoot();
    p.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    p.menuDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) +
                QStringLiteral("/Tovera");
    p.recordPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Tovera/Installation.conf");
    return p;
}

// Built on the first call and shared from then on. The list must not be empty, because front() is
// used for the desktop. Removal finds the files by these names, so a renamed entry leaves the
// shortcut of an earlier installation behind.
const std::vector<Shortcut>& menuShortcuts()
{
    static const std::vector<Shortcut> list{
        {QStringLiteral("Tovera"), QStringLiteral("Tovera"), true},
        {QStringLiteral("Address Book"), QStringLiteral("Tv_Address"), true},
        {QStringLiteral("Messages Center"), QStringLiteral("Tv_Answering"), true},
        {QStringLiteral("Product List Editor"), QStringLiteral("Tv_Editor"), true},
        {QStringLiteral("Help"), QStringLiteral("Help/help11.htm"), false},
    };
    return list;
}

QByteArray desktopEntry(const Shortcut& s, const QString& root)
{
    QString t = QStringLiteral("[Desktop Entry]\n");
    t += QStringLiteral("Name=%1\n").arg(entryValue(s.name));
    if (s.program) {
        t += QStringLiteral("Type=Application\n");
        // Two layers of escaping, quoting first and the value rules second. A root of /opt/a$b
        // becomes "/opt/a\$b" after quoting, and entryValue then doubles the backslash:
        // "/opt/a\\$b". Swapping them would leave the added backslash single.
        t += QStringLiteral("Exec=%1\n")
                 .arg(entryValue(quotedArgument(programFile(root, s.target))));
        t += QStringLiteral("Terminal=false\n");
    } else {
        t += QStringLiteral("Type=Link\n");
        t += QStringLiteral("URL=%1\n")
                 .arg(QUrl::fromLocalFile(root + u'/' + s.target).toString(QUrl::FullyEncoded));
    }
    t += QStringLiteral("Path=%1\n").arg(entryValue(root));
    return t.toUtf8();
}

Installer::Installer(InstallPlaces places) : places_(std::move(places))
{
}

QString Installer::installFolder(Category category) const
{
    switch (category) {
    case Category::Data:
        return places_.root + QStringLiteral("/Data");
    case Category::Help:
        return places_.root + QStringLiteral("/Help");
    case Category::HelpImages:
        return places_.root + QStringLiteral("/Help/himages");
    case Category::Www:
        return places_.root + QStringLiteral("/Www");
    case Category::Library:
        // The suite's libraries live beside its programs; there is no system folder to put
        // them in.
        return {};
    case Category::Root:
        break;
    }
    return places_.root;
}

// Library entries are looked for beside the programs. The empty folder from installFolder would
// turn the path into "/name", at the top of the file system.
QString Installer::removalFolder(Category category) const
{
    return category == Category::Library ? places_.root : installFolder(category);
}

bool Installer::writeRecord() const
{
    QDir().mkpath(QFileInfo(places_.recordPath).absolutePath());
    QSettings s(places_.recordPath, QSettings::IniFormat);
    s.setValue(QStringLiteral("Tovera/DestinationPath"), places_.root + u'/');
    s.setValue(QStringLiteral("Uninstall/Tovera/DisplayName"), QStringLiteral("Tovera"));
    // The extra argument makes main() choose uninstall mode, which it does for any argument count
    // above one.
    s.setValue(QStringLiteral("Uninstall/Tovera/UninstallString"),
               quotedArgument(programFile(places_.root, QStringLiteral("Tv_Install"))) +
                   QStringLiteral(" UU"));
    // Writes the values out now, so that status() covers the actual write.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool Installer::removeRecord() const
{
    {
        // The inner block ends the life of the settings object before the file is deleted. If
        // other keys remain, the file is kept and the method returns from inside the block.
        QSettings s(places_.recordPath, QSettings::IniFormat);
        s.remove(QStringLiteral("Uninstall/Tovera"));
        s.remove(QStringLiteral("Tovera"));
        s.sync();
        if (!s.allKeys().isEmpty())
            return s.status() == QSettings::NoError;
    }
    QFile::remove(places_.recordPath);
    return true;
}

bool Installer::copyReplacing(const QString& source, const QString& target) const
{
    // Through a file beside the target and a rename: a failed copy never leaves half a file
    // in place of a good one.
    const QString part = target + QStringLiteral(".part");
    // QFile::copy refuses an existing target, so a leftover from an interrupted run would block
    // the copy.
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    // A file from a read-only medium may lack write permission; adding it for the owner lets a
    // later installation replace the file.
    QFile::setPermissions(part, QFile::permissions(source) | QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not overwrite either, so the old file has to go first.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

InstallReport Installer::install(const QString& mediumDir) const
{
    InstallReport r;
    writeRecord();
    // The empty string is the root itself. No category leads to "/Message", so it is made here
    // without receiving listed files.
    for (const char* sub : {"", "/Data", "/Message", "/Help", "/Help/himages", "/Www"})
        QDir().mkpath(places_.root + QLatin1String(sub));
    const auto list = readFileList(mediumDir + QStringLiteral("/Files.tvr"));
    if (!list)
        return r;
    r.listFound = true;
    for (const ListEntry& e : *list) {
        const QString folder = installFolder(e.category);
        // Without this check a library file would get the target "/name", outside the install
        // root.
        if (folder.isEmpty()) {
            ++r.skipped;
            continue;
        }
        const QString source = mediumDir + u'/' + e.name;
        const QString target = folder + u'/' + e.name;
        const bool keeps = e.category == Category::Data || e.category == Category::Www;
        // The first test covers a medium that is the install root itself, where source and target
        // are one file. The second applies to Data and Www: an existing Data file adds to kept
        // even if the medium lacks it, while an existing Help file is replaced.
        if (sameFile(source, target) || (keeps && QFileInfo::exists(target))) {
            ++r.kept;
            continue;
        }
        if (copyReplacing(source, target))
            ++r.copied;
        else
            ++r.failed;
    }
    r.shortcuts = makeShortcuts();
    return r;
}

// Returns the paths that were written, at most six: one on the desktop and five in the menu
// folder. A shortcut that can't be written is left out, and the rest are still tried.
QStringList Installer::makeShortcuts() const
{
    QStringList made;
    auto make = [&](const QString& folder, const Shortcut& s) {
        if (folder.isEmpty() || !QDir().mkpath(folder))
            return;
        const QString file = folder + u'/' + s.name + QStringLiteral(".desktop");
        if (!tv::writeBinaryFile(file, desktopEntry(s, places_.root)))
            return;
        // Desktops start only entries that may be executed.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ReadOther);
        made << file;
    };
    make(places_.desktopDir, menuShortcuts().front());
    for (const Shortcut& s : menuShortcuts())
        make(places_.menuDir, s);
    return made;
}

void Installer::removeShortcuts() const
{
    // An empty folder would make the path start at "/", so it is checked before a name is added.
    if (!places_.desktopDir.isEmpty())
        QFile::remove(places_.desktopDir + u'/' + menuShortcuts().front().name +
                      QStringLiteral(".desktop"));
    if (places_.menuDir.isEmpty())
        return;
    for (const Shortcut& s : menuShortcuts())
        QFile::remove(places_.menuDir + u'/' + s.name + QStringLiteral(".desktop"));
    // Only an empty folder goes; anything the user put there stays.
    QDir().rmdir(places_.menuDir);
}

UninstallReport Installer::uninstall() const
{
    UninstallReport r;
    // The names are in memory before the first deletion, so the list may name UFiles.tvr itself.
    const auto list = readFileList(places_.root + QStringLiteral("/UFiles.tvr"));
    if (!list)
        return r;
    r.listFound = true;
    for (const ListEntry& e : *list) {
        const QString file = removalFolder(e.category) + u'/' + e.name;
        const QFileInfo info(file);
        // exists() follows links and is false for a link whose target is gone. The isSymLink()
        // test keeps such a link in the run, so it is removed too.
        if (!info.exists() && !info.isSymLink())
            continue;
        // A link to a folder passes this test, and QFile::remove then deletes the link, not the
        // folder behind it.
        if (!info.isSymLink() && info.isDir()) {
            ++r.failed; // a folder is never taken for a file
            continue;
        }
        if (QFile::remove(file))
            ++r.removed;
        else
            ++r.failed;
    }
    removeShortcuts();
    removeRecord();
    return r;
}

} // namespace tv::inst
