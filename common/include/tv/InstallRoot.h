#pragma once
// The install root: every program, library and data folder of the suite lives under it.

#include <QString>
#include <QStringView>

namespace tv
{

// TOVERA_ROOT when set, else C:\Tovera on Windows and ~/Tovera elsewhere. No trailing slash.
QString installRoot();

QString dataDir();    // <root>/Data
QString wwwDir();     // <root>/Www
QString messageDir(); // <root>/Message
QString helpDir();    // <root>/Help
// The help page's address as the user sees it: a file: address under the real root.
QString helpPageAddress();

// Creates the root and its four subfolders when they are missing.
bool ensureInstallFolders();

// Turns any of the system's spellings of a path under the fixed install folder
// ("c:/Tovera/www/", "C:\\Tovera\\Data\\He.tvr", "C:/Tovera/Message/", "Www\\Id.tvr")
// into the local path under installRoot(). The subfolder names are matched without regard
// to case and spelled as on disk ("Data", "Www", "Message", "Help"); the rest keeps its
// spelling with "/" separators. A trailing separator is kept. A path that does not name the
// install folder and is not relative is returned with its separators turned to "/".
QString localPath(QStringView systemPath);

} // namespace tv
