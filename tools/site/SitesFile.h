#pragma once
// The user's list of sites with notes, kept in Data/Wsite.tvr: one line ":%d^%s^%s#" (type,
// site, note) per entry.

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tv::site
{

enum SiteType { WebSite = 1, LocalSite = 2 };

constexpr int kFieldMax = 249;

struct SiteEntry {
    int type = WebSite;
    QString site;
    QString note;
    friend bool operator==(const SiteEntry&, const SiteEntry&) = default;
};

// <install root>/Data/Wsite.tvr
QString sitesFilePath();

// One line: it must begin with ":" and hold exactly two "^"; the type is the number of the
// first field, the site the second, the note the text up to "#".
std::optional<SiteEntry> parseSiteLine(QByteArrayView line);
QByteArray siteLine(const SiteEntry& entry);

// Lines of up to 255 characters; other lines are ignored; a missing file is an empty list.
std::vector<SiteEntry> readSitesFile(const QString& path);
bool writeSitesFile(const QString& path, const std::vector<SiteEntry>& entries);

// Browse: the name of the page to send goes into the Site field. A file from another folder
// than `wwwDir` is copied into it under its name with every blank replaced by "_" (replacing
// a file of that name), and that copy is what is sent: receivers drop names with blanks.
// Returns the name in `wwwDir`; nullopt when the copy fails.
std::optional<QString> importLocalSite(const QString& chosenPath, const QString& wwwDir);

} // namespace tv::site
