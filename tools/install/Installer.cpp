/*
 * Carries out an installation and its removal on disk and reports the outcome without showing
 * anything. install() writes the record, makes the folders and copies the listed files before it
 * makes desktop entries, because an entry is made only when its program is already in the root.
 * uninstall() works from the list kept in the root, then takes away shortcuts and record. Both
 * directions build file names from the same shortcut table and helpers, so what one writes the
 * other finds. An item that fails is noted in the report and the work goes on; a missing list file
 * ends the run early.
 */
#include "Installer.h"

#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QDirIterator>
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
    // A backslash goes in front of each reserved character, so a$b becomes "a\$b" with the quotes
    // included. Spaces need nothing, since the surrounding quotes hold them.
    QString q;
    for (QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    return u'"' + q + u'"';
}

// An argument of an Exec line: quoted, and "%" doubled so that no part of it reads as a
// field code.
QString execArgument(const QString& text)
{
    // Quoting leaves "%" alone, so the doubling can follow it: a folder named 50% comes out as
    // "50%%", which the desktop reads back as a single percent sign.
    QString q = quotedArgument(text);
    q.replace(u'%', QStringLiteral("%%"));
    return q;
}

// Any other value: backslashes and line breaks escaped, so one value stays one line.
QString entryValue(const QString& text)
{
    QString v = text;
    // Backslashes must go first. Done later, this step would double the backslashes that the next
    // three replacements add, and a line break would be read back as a backslash and an "n".
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'\n', QStringLiteral("\\n"));
    v.replace(u'\r', QStringLiteral("\\r"));
    v.replace(u'\t', QStringLiteral("\\t"));
    return v;
}

// True when both paths lead to one existing file, also through symbolic links or "..". The
// canonical path of a missing file is empty, so two missing files don't count as the same.
bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Through a file beside the target and a rename: a failed copy never leaves half a file in
// place of a good one.
bool copyReplacing(const QString& source, const QString& target)
{
    // QFile::copy refuses to overwrite, so a ".part" file left by an interrupted run has to go
    // first or each later copy would fail.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    // The source's permissions are kept, so programs stay executable, but the owner always gets
    // read and write: files from a read-only medium could otherwise not be rewritten later.
    QFile::setPermissions(part, QFile::permissions(source) | QFile::ReadOwner | QFile::WriteOwner);
    // QFile::rename does not replace an existing file, so the old target is removed first. This
    // happens only once the new copy is complete beside it.
    QFile::remove(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return false;
    }
    return true;
}

// Writes a small generated file, making its folder when needed. The permissions are set outright
// instead of added to the present ones: 0644, or 0744 for an executable entry. False if any of the
// steps fails.
bool writeEntry(const QString& file, const QByteArray& bytes, bool executable)
{
    if (!QDir().mkpath(QFileInfo(file).absolutePath()) || !tv::writeBinaryFile(file, bytes))
        return false;
    QFile::Permissions p =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    // Desktops start only entries that may be executed.
    if (executable)
        p |= QFile::ExeOwner;
    return QFile::setPermissions(file, p);
}

QString xmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

InstallPlaces userPlaces()
{
    InstallPlaces p;
    p.root = tv::installRoot();
    p.desktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    p.applicationsDir = data + QStringLiteral("/applications");
    p.directoriesDir = data + QStringLiteral("/desktop-directories");
    p.mergedMenusDir = config + QStringLiteral("/menus/applications-merged");
    p.iconsDir = data + QStringLiteral("/icons/hicolor");
    p.recordPath = config + QStringLiteral("/Tovera/Installation.conf");
    return p;
}

// The one table behind the desktop entries, the merged menu and their removal. The first entry
// must stay the main program, as front() is what goes on the desktop. The list is static and
// handed out by reference, so callers may compare entries by address. Changing an id or icon name
// means that uninstall() no longer finds files made under the former name.
const std::vector<Shortcut>& menuShortcuts()
{
    static const std::vector<Shortcut> list{
        {QStringLiteral("Tovera"),
         QStringLiteral("tovera-tovera"),
         QStringLiteral("Tovera"),
         {},
         QStringLiteral("tovera"),
         QStringLiteral("Network;Chat;InstantMessaging;")},
        {QStringLiteral("Address Book"),
         QStringLiteral("tovera-address-book"),
         QStringLiteral("Tv_Address"),
         {},
         QStringLiteral("tovera-address-book"),
         QStringLiteral("Network;Office;ContactManagement;")},
        {QStringLiteral("Messages Center"),
         QStringLiteral("tovera-messages-center"),
         QStringLiteral("Tv_Answering"),
         {},
         QStringLiteral("tovera-messages-center"),
         QStringLiteral("Network;Chat;")},
        {QStringLiteral("Product List Editor"),
         QStringLiteral("tovera-product-list-editor"),
         QStringLiteral("Tv_Editor"),
         {},
         QStringLiteral("tovera-product-list-editor"),
         QStringLiteral("Network;Office;")},
        {QStringLiteral("Help"), QStringLiteral("tovera-help"), QStringLiteral("Tv_Browser"),
         QStringLiteral("Help/help11.htm"), QStringLiteral("tovera-help"),
         QStringLiteral("Network;Chat;")},
    };
    return list;
}

QString menuDirectoryFile()
{
    return QStringLiteral("tovera-tovera.directory");
}

QString menuFile()
{
    return QStringLiteral("tovera-tovera.menu");
}

QString desktopFileName(const Shortcut& shortcut)
{
    return shortcut.id + QStringLiteral(".desktop");
}

QByteArray desktopEntry(const Shortcut& s, const QString& programs, EntryRoot root)
{
    QString exec;
    if (root == EntryRoot::Named)
        exec = execArgument(QStringLiteral("/usr/bin/env")) + u' ' +
               execArgument(QStringLiteral("TOVERA_ROOT=") + programs) + u' ';
    exec += execArgument(programFile(programs, s.program));
    if (!s.document.isEmpty())
        exec += u' ' +
                execArgument(
                    QUrl::fromLocalFile(programs + u'/' + s.document).toString(QUrl::FullyEncoded));
    QString t = QStringLiteral("[Desktop Entry]\n");
    t += QStringLiteral("Type=Application\n");
    t += QStringLiteral("Name=%1\n").arg(entryValue(s.name));
    // Exec is escaped twice on purpose: execArgument() covers the quoting of arguments,
    // entryValue() the string value around it. A "$" in the path thus becomes "\$" and then "\\$"
    // in the file, and the reader undoes both layers in turn.
    t += QStringLiteral("Exec=%1\n").arg(entryValue(exec));
    // The working folder must exist when the entry is started; a shared installation's
    // users' roots are made by the program itself.
    if (root == EntryRoot::Named)
        t += QStringLiteral("Path=%1\n").arg(entryValue(programs));
    t += QStringLiteral("Icon=%1\n").arg(entryValue(s.icon));
    t += QStringLiteral("Categories=%1\n").arg(entryValue(s.categories));
    t += QStringLiteral("Terminal=false\n");
    return t.toUtf8();
}

QByteArray menuDirectoryEntry()
{
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Directory\n"
                             "Name=Tovera\n"
                             "Icon=tovera\n");
}

// The outer menu bears the name of the desktop's own Applications menu, so merging adds the Tovera
// submenu to it instead of making a second top level. The Filename lines must match the names
// makeShortcuts() writes, which is why both use desktopFileName().
QByteArray mergedMenu()
{
    QString m = QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                               " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                               "<Menu>\n"
                               "  <Name>Applications</Name>\n"
                               "  <Menu>\n"
                               "    <Name>Tovera</Name>\n"
                               "    <Directory>%1</Directory>\n"
                               "    <Include>\n")
                    .arg(xmlText(menuDirectoryFile()));
    for (const Shortcut& s : menuShortcuts())
        m += QStringLiteral("      <Filename>%1</Filename>\n").arg(xmlText(desktopFileName(s)));
    m += QStringLiteral("    </Include>\n"
                        "  </Menu>\n"
                        "</Menu>\n");
    return m.toUtf8();
}

Installer::Installer(InstallPlaces places) : places_(std::move(places))
{
}

// An empty result means that the category has no folder here, and install() then counts the file
// as skipped. Callers must test for it before they append a name, or the path would start at the
// file system's root.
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

// Differs from installFolder() only for library files: install() skips them, yet a removal list
// may name them, and they are then looked for beside the programs.
QString Installer::removalFolder(Category category) const
{
    return category == Category::Library ? places_.root : installFolder(category);
}

bool Installer::writeRecord() const
{
    // The result is not checked here; if the folder can't be made, the settings file can't be
    // written and the status below tells.
    QDir().mkpath(QFileInfo(places_.recordPath).absolutePath());
    QSettings s(places_.recordPath, QSettings::IniFormat);
    s.setValue(QStringLiteral("Tovera/DestinationPath"), places_.root + u'/');
    s.setValue(QStringLiteral("Uninstall/Tovera/DisplayName"), QStringLiteral("Tovera"));
    s.setValue(QStringLiteral("Uninstall/Tovera/UninstallString"),
               quotedArgument(programFile(places_.root, QStringLiteral("Tv_Install"))) +
                   QStringLiteral(" UU"));
    // QSettings holds changes back, so status() says something about the write only after sync().
    s.sync();
    return s.status() == QSettings::NoError;
}

// Drops the two groups writeRecord() fills. If other keys remain, the file stays and the result
// tells whether the change was stored; otherwise the file itself goes. A file that is already
// absent counts as success.
bool Installer::removeRecord() const
{
    {
        // The inner block ends the life of the settings object before the file is deleted, so that
        // it can't write to the path afterwards.
        QSettings s(places_.recordPath, QSettings::IniFormat);
        s.remove(QStringLiteral("Uninstall/Tovera"));
        s.remove(QStringLiteral("Tovera"));
        s.sync();
        if (!s.allKeys().isEmpty())
            return s.status() == QSettings::NoError;
    }
    return !QFile::exists(places_.recordPath) || QFile::remove(places_.recordPath);
}

InstallReport Installer::install(const QString& mediumDir) const
{
    InstallReport r;
    if (!writeRecord())
        r.problems << QStringLiteral("Not written: %1").arg(places_.recordPath);
    // The empty string stands for the root itself. Message is made although no category leads to
    // it. An existing folder is no failure, so installing again over an old root works.
    for (const char* sub : {"", "/Data", "/Message", "/Help", "/Help/himages", "/Www"})
        if (!QDir().mkpath(places_.root + QLatin1String(sub)))
            r.problems << QStringLiteral("No folder: %1").arg(places_.root + QLatin1String(sub));
    const QString listPath = mediumDir + QStringLiteral("/Files.tvr");
    const auto list = readFileList(listPath);
    if (!list) {
        r.problems << QStringLiteral("No file list: %1").arg(listPath);
        return r;
    }
    r.listFound = true;
    for (const ListEntry& e : *list) {
        const QString folder = installFolder(e.category);
        if (folder.isEmpty()) {
            ++r.skipped;
            continue;
        }
        const QString source = mediumDir + u'/' + e.name;
        const QString target = folder + u'/' + e.name;
        const bool keeps = e.category == Category::Data || e.category == Category::Www;
        // Two cases leave the target alone: it is the very file to be copied, as when the medium
        // is the install root, or it exists in Data or Www, where a present file stays. Without
        // the second test a repeated installation would overwrite those files.
        if (sameFile(source, target) || (keeps && QFileInfo::exists(target))) {
            ++r.kept;
            continue;
        }
        if (copyReplacing(source, target)) {
            ++r.copied;
        } else {
            r.failed << e.name;
            // The source is looked at only after the failure, to tell a file absent from the
            // medium from one that could not be written.
            r.problems << (QFileInfo::exists(source)
                               ? QStringLiteral("Not copied: %1").arg(e.name)
                               : QStringLiteral("Missing on the medium: %1").arg(e.name));
        }
    }
    copyIcons(mediumDir, r);
    makeShortcuts(r);
    return r;
}

void Installer::copyIcons(const QString& mediumDir, InstallReport& report) const
{
    if (places_.iconsDir.isEmpty())
        return;
    // <medium>/icons/hicolor/<size>/apps/<name>.png, as the icon theme has them.
    const QString from = mediumDir + QStringLiteral("/icons/hicolor");
    // If the medium has no icons folder, the iterator finds nothing and no problem is reported.
    QDirIterator it(from, {QStringLiteral("*.png"), QStringLiteral("*.svg")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The path below hicolor is kept: 48x48/apps/tovera.png on the medium lands in
        // <iconsDir>/48x48/apps/tovera.png. removeShortcuts() relies on this layout.
        const QString target = places_.iconsDir + QDir(from).relativeFilePath(source).prepend(u'/');
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !copyReplacing(source, target))
            report.problems << QStringLiteral("Not written: %1").arg(target);
    }
}

void Installer::makeShortcuts(InstallReport& report) const
{
    // An empty folder in the places switches off that kind of entry without reporting a problem.
    auto make = [&](const QString& folder, const Shortcut& s) {
        if (folder.isEmpty())
            return;
        const QString file = folder + u'/' + desktopFileName(s);
        if (writeEntry(file, desktopEntry(s, places_.root), true))
            report.shortcuts << file;
        else
            report.problems << QStringLiteral("Not written: %1").arg(file);
    };
    // An entry that would start nothing is not made.
    auto present =
        [&](const Shortcut& s) {
            // Help needs both Tv_Browser and its page; the other entries have no document, so the
            // empty name is passed over. The first missing file ends the check, which gives one
            // problem line per shortcut.
            for (const QString& f : {s.program, s.document}) {
                if (!f.isEmpty() && !QFileInfo::exists(places_.root + u'/' + f)) {
                    report.problems
                        << QStringLiteral("No shortcut \"%1\": %2 is missing").arg(s.name, f);
                    return false;
                }
            }
            return true;
        };
    const Shortcut& main = menuShortcuts().front();
    // Checked once for both targets, so a missing main program is reported once and not for the
    // desktop and the menu separately.
    if (present(main)) {
        make(places_.desktopDir, main);
        make(places_.applicationsDir, main);
    }
    // The main entry is recognised by its address, not its name. This works because
    // menuShortcuts() returns the same list each time.
    for (const Shortcut& s : menuShortcuts())
        if (&s != &main && present(s))
            make(places_.applicationsDir, s);
    // The menu folder that holds them.
    if (!places_.directoriesDir.isEmpty()) {
        const QString file = places_.directoriesDir + u'/' + menuDirectoryFile();
        if (!writeEntry(file, menuDirectoryEntry(), false))
            report.problems << QStringLiteral("Not written: %1").arg(file);
    }
    if (!places_.mergedMenusDir.isEmpty()) {
        const QString file = places_.mergedMenusDir + u'/' + menuFile();
        if (!writeEntry(file, mergedMenu(), false))
            report.problems << QStringLiteral("Not written: %1").arg(file);
    }
}

void Installer::removeShortcuts(UninstallReport& report) const
{
    auto remove = [&](const QString& file) {
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // asked as well. A file that was never made or is already deleted is no problem.
        if ((QFileInfo::exists(file) || QFileInfo(file).isSymLink()) && !QFile::remove(file))
            report.problems << QStringLiteral("Not removed: %1").arg(file);
    };
    const Shortcut& main = menuShortcuts().front();
    if (!places_.desktopDir.isEmpty())
        remove(places_.desktopDir + u'/' + desktopFileName(main));
    for (const Shortcut& s : menuShortcuts())
        if (!places_.applicationsDir.isEmpty())
            remove(places_.applicationsDir + u'/' + desktopFileName(s));
    if (!places_.directoriesDir.isEmpty())
        remove(places_.directoriesDir + u'/' + menuDirectoryFile());
    if (!places_.mergedMenusDir.isEmpty())
        remove(places_.mergedMenusDir + u'/' + menuFile());
    // The icons, by name, in every size of the theme.
    if (!places_.iconsDir.isEmpty()) {
        const QDir theme(places_.iconsDir);
        // The size folders are read from disk, so no list of sizes has to be kept in step with the
        // medium. Only the shortcuts' own icon names are tried, since other programs' icons share
        // these folders.
        for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const Shortcut& s : menuShortcuts())
                for (const char* ext : {".png", ".svg"})
                    remove(places_.iconsDir + u'/' + size + QStringLiteral("/apps/") + s.icon +
                           QLatin1String(ext));
    }
}

UninstallReport Installer::uninstall() const
{
    UninstallReport r;
    // The list is read in full before anything is deleted, so it may name itself among the files
    // to remove.
    const QString listPath = places_.root + QStringLiteral("/UFiles.tvr");
    const auto list = readFileList(listPath);
    if (!list) {
        r.problems << QStringLiteral("No removal list: %1").arg(listPath);
        return r;
    }
    r.listFound = true;
    for (const ListEntry& e : *list) {
        const QString file = removalFolder(e.category) + u'/' + e.name;
        const QFileInfo info(file);
        // A listed file that is already gone is neither removed nor failed, so uninstalling after
        // a partial removal does not complain about it. A broken link still counts as present.
        if (!info.exists() && !info.isSymLink())
            continue;
        // A folder is never taken for a file.
        if ((!info.isSymLink() && info.isDir()) || !QFile::remove(file)) {
            r.failed << e.name;
            r.problems << QStringLiteral("Not removed: %1").arg(file);
            continue;
        }
        ++r.removed;
    }
    // Runs even when some files could not be removed; the report then stays incomplete, but no
    // menu entries are left pointing at removed programs.
    removeShortcuts(r);
    if (!removeRecord())
        r.problems << QStringLiteral("Not removed: %1").arg(places_.recordPath);
    return r;
}

} // namespace tv::inst
