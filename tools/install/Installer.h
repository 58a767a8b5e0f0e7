#pragma once
// Putting the suite on the machine and taking it off again, without windows: the folders,
// the files of the list files, the installation record and the shortcuts.

#include "FileList.h"

#include <QString>
#include <QStringList>

namespace tv::inst
{

// Where an installation goes. Tests give their own places.
struct InstallPlaces {
    QString root;       // the install root
    QString desktopDir; // the desktop folder
    QString menuDir;    // the applications menu's Tovera folder
    QString recordPath; // the installation record (settings file)
};

// The user's places: the install root, the desktop folder, <applications>/Tovera and
// <config>/Tovera/Installation.conf.
InstallPlaces userPlaces();

struct Shortcut {
    QString name;   // file name without its extension: "Address Book"
    QString target; // relative to the install root: "Tv_Address", "Help/help11.htm"
    bool program = true;
};
// The applications menu's shortcuts, in the order they are made; the first one also goes on
// the desktop.
const std::vector<Shortcut>& menuShortcuts();

// The text of a desktop entry that starts `target` (or opens it, for a document) with the
// install root as its working folder.
QByteArray desktopEntry(const Shortcut& shortcut, const QString& root);

// What an installation did (the user is told success either way).
struct InstallReport {
    bool listFound = false;
    int copied = 0;
    int kept = 0;    // an existing file the category leaves alone
    int skipped = 0; // library files where the platform has no library folder
    int failed = 0;
    QStringList shortcuts; // the files made
};

struct UninstallReport {
    bool listFound = false;
    int removed = 0;
    int failed = 0;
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

    // Record, folders, the files of <medium>/Files.tvr copied from the medium, shortcuts.
    // Without a list file it stops after the folders: no files, no shortcuts.
    InstallReport install(const QString& mediumDir) const;
    // The files of <root>/UFiles.tvr, the shortcuts, the record. Folders and the data the
    // programs made stay. Without a list file it stops at once.
    UninstallReport uninstall() const;

    bool writeRecord() const;
    bool removeRecord() const;

private:
    bool copyReplacing(const QString& source, const QString& target) const;
    QStringList makeShortcuts() const;
    void removeShortcuts() const;

    InstallPlaces places_;
};

} // namespace tv::inst
