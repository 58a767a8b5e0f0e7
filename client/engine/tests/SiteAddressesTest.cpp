/*
 * Checks the web addresses built from ServiceSettings, using a table whose rows pair a port and a
 * builder function with the exact text expected. One parameterized test feeds each row's port into
 * siteAt, calls the builder and compares the results. A separate test ties the names of the link
 * rows to the addresses by index, so the two lists cannot drift apart unnoticed.
 */
#include "SiteAddresses.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tv;
using namespace tv::client;

namespace
{

ServiceSettings siteAt(const QString& host, quint16 port)
{
    ServiceSettings s;
    s.webSiteHost = host;
    s.webSitePort = port;
    // The other hosts differ on purpose: no address may be built from them.
    s.presenceHost = QStringLiteral("10.9.9.1");
    s.requestHost = QStringLiteral("10.9.9.2");
    return s;
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `build` is a std::function so that plain and capturing lambdas fit in one table.
struct AddressRow {
    const char* name;
    quint16 port;
    std::function<QString(const ServiceSettings&)> build;
    const char* expected;
};

class WebSiteAddress : public ::testing::TestWithParam<AddressRow>
{
};

TEST_P(WebSiteAddress, CarriesTheWebSiteHostAndItsPort)
{
    const AddressRow& row = GetParam();
    // An expected "" matches a null QString as well, since QString's comparison treats null and
    // empty alike.
    EXPECT_EQ(row.build(siteAt(QStringLiteral("site.example"), row.port)),
              QString::fromLatin1(row.expected));
}

const auto homePage = [](const ServiceSettings& s) { return siteHomePage(s); };
const auto productPage = [](const ServiceSettings& s) {
    return siteProductPage(s, 5120, QStringLiteral("lamp.htm"));
};
const auto productList = [](const ServiceSettings& s) { return siteProductList(s, 5120); };
// Captures the index by value because the returned lambda outlives this call.
auto link(int index)
{
    return [index](const ServiceSettings& s) { return siteLinkAddress(s, index); };
}

INSTANTIATE_TEST_SUITE_P(
    Everywhere, WebSiteAddress,
    ::testing::Values(
        AddressRow{"HomePageCommand8080", 8080, homePage, "http://site.example:8080/"},
        AddressRow{"HomePageCommand80", 80, homePage, "http://site.example/"},
        AddressRow{"OfflineProductPage8080", 8080, productPage,
                   "http://site.example:8080/fenno/5120/lamp.htm"},
        AddressRow{"OfflineProductPage80", 80, productPage,
                   "http://site.example/fenno/5120/lamp.htm"},
        AddressRow{"OfflineProductList8080", 8080, productList,
                   "http://site.example:8080/Tovlets/5120/index.htm"},
        AddressRow{"OfflineProductList80", 80, productList,
                   "http://site.example/Tovlets/5120/index.htm"},
        AddressRow{"LinkHomePage8080", 8080, link(0), "http://site.example:8080/"},
        AddressRow{"LinkSearch8080", 8080, link(1), "http://site.example:8080/search.htm"},
        AddressRow{"LinkVision80", 80, link(2), "http://site.example/frame_about.htm"},
        AddressRow{"LinkFaq8080", 8080, link(3), "http://site.example:8080/frame_faq.htm"},
        AddressRow{"LinkHelpIsNotOnTheSite", 8080, link(4), ""},
        AddressRow{"LinkTeenZone8080", 8080, link(5), "http://site.example:8080/teenzone.htm"},
        AddressRow{"LinkZumble8080", 8080, link(6), "http://site.example:8080/zumble.htm"},
        AddressRow{"LinkUpdates8080", 8080, link(7), "http://site.example:8080/download.htm"},
        AddressRow{"LinkBeforeTheBox", 8080, link(-1), ""},
        AddressRow{"LinkAfterTheBox", 8080, link(8), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WebSiteLinks, EveryNamedRowButHelpOpensAnAddress)
{
    const QStringList names = siteLinkNames();
    ASSERT_EQ(names.size(), 8);
    // Compares emptiness with the name in both directions: Help must have no address, and a row
    // with any other name must have one.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(siteLinkAddress(siteAt(QStringLiteral("h"), 8080), i).isEmpty(),
                  names[i] == QLatin1String("Help"))
            << names[i].toStdString();
}

} // namespace
