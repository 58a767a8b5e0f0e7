/*
 * Turns a fixed table of links, and member numbers, into addresses below the configured web site.
 * The position in the table ties a name from siteLinkNames to its address from siteLinkAddress, so
 * the order of rows matters to callers.
 */
#include "SiteAddresses.h"

#include <array>

namespace tv::client
{

namespace
{

struct Link {
    const char* name;
    const char* path;
};

// Paths begin with a slash because they are appended directly to webSiteUrl(). A null path marks a
// row that has a name but no web address; it still takes up an index, so "Teen Zone" is 5.
constexpr std::array<Link, 8> kLinks{{{"HomePage", "/"},
                                      {"Search", "/search.htm"},
                                      {"Our Vision", "/frame_about.htm"},
                                      {"FAQ", "/frame_faq.htm"},
                                      {"Help", nullptr},
                                      {"Teen Zone", "/teenzone.htm"},
                                      {"Zumble Us", "/zumble.htm"},
                                      {"Updates", "/download.htm"}}};

} // namespace

QStringList siteLinkNames()
{
    QStringList names;
    for (const Link& l : kLinks)
        names << QString::fromLatin1(l.name);
    return names;
}

QString siteLinkAddress(const ServiceSettings& settings, int index)
{
    if (index < 0 || index >= int(kLinks.size()) || kLinks[size_t(index)].path == nullptr)
        return {};
    return settings.webSiteUrl() + QLatin1String(kLinks[size_t(index)].path);
}

QString siteHomePage(const ServiceSettings& settings)
{
    return settings.webSiteUrl() + u'/';
}

QString siteProductPage(const ServiceSettings& settings, int ownerNumber, const QString& page)
{
    return settings.webSiteUrl() + QStringLiteral("/fenno/%1/%2").arg(ownerNumber).arg(page);
}

QString siteProductList(const ServiceSettings& settings, int ownerNumber)
{
    return settings.webSiteUrl() + QStringLiteral("/Tovlets/%1/index.htm").arg(ownerNumber);
}

} // namespace tv::client
