/*
 * Reads and writes the list of sites, one line per entry, and brings a chosen page into the web
 * folder. parseSiteLine() and siteLine() are the two directions of the line format, used by
 * readSitesFile() and writeSitesFile().
 */
#include "SitesFile.h"

#include "tv/Caret.h"
#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tv::site
{

QString sitesFilePath()
{
    return dataDir() + QStringLiteral("/Wsite.tvr");
}

std::optional<SiteEntry> parseSiteLine(QByteArrayView line)
{
    if (line.isEmpty() || line[0] != ':' || line.count('^') != 2)
        return std::nullopt;
    const qsizetype c1 = line.indexOf('^');
    const qsizetype c2 = line.indexOf('^', c1 + 1);
    SiteEntry e;
    // Text that is not a number gives type 0.
    e.type = line.sliced(1, c1 - 1).toByteArray().trimmed().toInt();
    e.site = fromWire(line.sliced(c1 + 1, c2 - c1 - 1)).left(kFieldMax);
    QByteArrayView rest = line.sliced(c2 + 1);
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0)
        rest = rest.first(hash);
    e.note = fromWire(rest).left(kFieldMax);
    return e;
}

QByteArray siteLine(const SiteEntry& e)
{
    return ':' + QByteArray::number(e.type) + '^' + toWire(e.site) + '^' + toWire(e.note) + '#';
}

std::vector<SiteEntry> readSitesFile(const QString& path)
{
    std::vector<SiteEntry> out;
    const auto lines = readLines(path, 255);
    if (!lines)
        return out;
    for (const QByteArray& l : *lines)
        if (auto e = parseSiteLine(l))
            out.push_back(*e);
    return out;
}

bool writeSitesFile(const QString& path, const std::vector<SiteEntry>& entries)
{
    QByteArray text;
    for (const SiteEntry& e : entries)
        text += siteLine(e) + '\n';
    return writeTextFile(path, text);
}

std::optional<QString> importLocalSite(const QString& chosenPath, const QString& wwwDir)
{
    const QFileInfo chosen(chosenPath);
    const QString name = chosen.fileName();
    if (name.isEmpty())
        return std::nullopt;
    const QString from = QDir::cleanPath(chosen.absolutePath());
    const QString www = QDir::cleanPath(QFileInfo(wwwDir).absoluteFilePath());
    // A subfolder of the web folder counts as elsewhere, so its file is copied.
    if (from.compare(www, Qt::CaseInsensitive) == 0)
        return name;
    QString target = name;
    target.replace(u' ', u'_');
    const QString to = www + u'/' + target;
    // QFile::copy() does not overwrite an existing file.
    if (QFile::exists(to))
        QFile::remove(to);
    if (!QFile::copy(chosen.absoluteFilePath(), to))
        return std::nullopt;
    return target;
}

} // namespace tv::site
