#pragma once
// Each user's install root made from a shared installation.
//
// A shared installation (the system package, under /opt/tovera) is an install root that
// holds "Shared.tvr" and belongs to no user: its programs are started by everyone, and each
// user's own root (TOVERA_ROOT, default ~/Tovera) is made from it when any program of the
// suite first starts: the folders, a link to each of its programs, libraries and the skin,
// and copies of its Data pictures, Www pages and Help. Nothing the user has is replaced but
// the Help pages, which follow the installation.

#include <QString>
#include <QStringList>

namespace tv
{

// The marker of a shared installation, in its root.
inline constexpr const char* sharedMarker = "Shared.tvr";

// The folder of the running program when it is a shared installation; empty otherwise.
QString sharedInstallation();

// When `shared` names a shared installation that is not `root` itself: makes `root` (its
// folders) and fills it from there as above. Anything else is left alone. Returns what could
// not be made (paths under `root`); empty when all went.
QStringList makeUserRoot(const QString& shared, const QString& root);

// At the start of every program: makeUserRoot(sharedInstallation(), installRoot()).
void prepareUserRoot();

} // namespace tv
