#pragma once
// Putting the suite on the machine and taking it off again, without windows: the folders,
// the files of the list files, the installation record, the desktop entries, the "Tovera"
// applications-menu folder and the icons.

#include "FileList.h"

#include <QString>
#include <QStringList>

namespace tv::inst
{

// Where an installation goes. Tests give their own places.
struct InstallPlaces {
    QString root;            // the install root
    QString desktopDir;      // the desktop folder
    QString applicationsDir; // <data>/applications: the desktop entries
    QString directoriesDir;  // <data>/desktop-directories: the menu folder's .directory file
    QString mergedMenusDir;  // <config>/menus/applications-merged: the menu file
    QString iconsDir;        // <data>/icons/hicolor: the icon theme's folder
    QString recordPath;      // the installation record (settings file)
};

// The user's places: the install root, the desktop folder, the user's data and
// configuration folders (XDG_DATA_HOME, XDG_CONFIG_HOME) and <config>/Tovera/Installation.conf.
InstallPlaces userPlaces();

struct Shortcut {
    QString name;       // as the menu shows it: "Address Book"
    QString id;         // the desktop entry's file name without ".desktop"
    QString program;    // the program started, relative to the install root
    QString document;   // a file of the root handed to the program, or empty
    QString icon;       // the icon's name in the icon theme
    QString categories; // the menu categories
};
// The menu folder's entries, in the order they are made; the first one also goes on the
// desktop.
const std::vector<Shortcut>& menuShortcuts();

// The names of the menu folder's files.
QString menuDirectoryFile(); // "tovera-tovera.directory"
QString menuFile();          // "tovera-tovera.menu"
QString desktopFileName(const Shortcut& shortcut);

// How an entry starts its program. A per-user installation names its root (TOVERA_ROOT and
// the working folder) since a desktop starts entries with its own environment; a shared
// installation leaves the root to each user (~/Tovera), made at the first start.
enum class EntryRoot { Named, EachUser };

// The text of a desktop entry that starts the shortcut's program from `programs`.
QByteArray desktopEntry(const Shortcut& shortcut, const QString& programs,
                        EntryRoot root = EntryRoot::Named);
// The menu folder: its .directory file and its merged menu file (freedesktop menus).
QByteArray menuDirectoryEntry();
QByteArray mergedMenu();

// What an installation did. `problems` names everything that did not go, one line each;
// the installation is complete when it is empty.
struct InstallReport {
    bool listFound = false;
    int copied = 0;
    int kept = 0;          // an existing file the category leaves alone
    int skipped = 0;       // library files where the platform has no library folder
    QStringList failed;    // listed files that could not be copied
    QStringList shortcuts; // the desktop entries made
    QStringList problems;
    bool complete() const { return problems.isEmpty(); }
};

struct UninstallReport {
    bool listFound = false;
    int removed = 0;
    QStringList failed; // files that could not be removed
    QStringList problems;
    bool complete() const { return problems.isEmpty(); }
};

class Installer
{
public:
    explicit Installer(InstallPlaces places);

    const InstallPlaces& places() const { return places_; }

    // The folder of a category in the install root; empty for library files, which have no
    // folder on this platform.
    QString installFolder(Category category) const;
    // Where a listed file is removed from.
    QString removalFolder(Category category) const;

    // Record, folders, the files of <medium>/Files.tvr copied from the medium, the icons of
    // <medium>/icons, the desktop entries and the menu folder. Without a list file it stops
    // after the folders: no files, no shortcuts.
    InstallReport install(const QString& mediumDir) const;
    // The files of <root>/UFiles.tvr, the desktop entries, the menu folder, the icons, the
    // record. Folders and the data the programs made stay. Without a list file it stops at
    // once.
    UninstallReport uninstall() const;

    bool writeRecord() const;
    bool removeRecord() const;

private:
    void makeShortcuts(InstallReport& report) const;
    void copyIcons(const QString& mediumDir, InstallReport& report) const;
    void removeShortcuts(UninstallReport& report) const;

    InstallPlaces places_;
};

} // namespace tv::inst
