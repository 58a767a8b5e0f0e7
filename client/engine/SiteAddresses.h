#pragma once
// Addresses of pages on the service web site, all built from [Hosts] WebSite and
// [Ports] WebSite (the port is written only when it is not 80).

#include "tv/ServiceSettings.h"

#include <QString>
#include <QStringList>

namespace tv::client
{

// The names of the links box, in order. The "Help" row opens the local help page instead.
QStringList siteLinkNames();

// The address of link `index` of the links box; empty for the help row or an index outside
// the box.
QString siteLinkAddress(const ServiceSettings& settings, int index);

// The web site's home page.
QString siteHomePage(const ServiceSettings& settings);

// A member's product page kept on the web site while the member is offline.
QString siteProductPage(const ServiceSettings& settings, int ownerNumber, const QString& page);

// A member's product list kept on the web site while the member is offline.
QString siteProductList(const ServiceSettings& settings, int ownerNumber);

} // namespace tv::client
