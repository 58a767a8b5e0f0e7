/*
 * Turns the bytes a fellow's server sends into products and locations, and builds what goes the
 * other way: the request and the page address. For the list, pra::read splits the records and a
 * callback here converts, filters and counts them; its end state then becomes the ListRead value.
 * Locations are read separately, and a product's two ids are matched against them when its text is
 * asked for. The remaining functions turn stored numbers into display texts.
 */
#include "ProductList.h"
#include "tv/CodePage.h"

#include "PraFile.h"

#include "tv/Names.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <limits>

#include <Tv_Category.h>
#include <Tv_Countries.h>

namespace tv::product
{

namespace
{

constexpr int kMaxProducts = 5000;
constexpr int kMaxCountries = 20;
constexpr int kMaxCities = 100;

// Numbers of a record held to the range of an int.
int clampInt(qint64 v)
{
    return int(
        std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Texts from another computer: single-byte, control characters out, cut to what the field
// holds.
QString text(QByteArrayView bytes, qsizetype max)
{
    // The cut comes before decoding, so max counts bytes. Control characters become spaces, which
    // keeps the length; callers trim where outer spaces don't matter.
    QString s = tv::fromWire(bytes.first(std::min(bytes.size(), max)));
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    return s;
}

qint32 le32(QByteArrayView b, qsizetype at)
{
    // No bounds check here: the caller must have made sure that four bytes follow at.
    return qFromLittleEndian<qint32>(b.data() + at);
}

} // namespace

std::optional<CommandLine> parseCommandLine(const QString& line)
{
    QString t = line.trimmed();
    if (t.endsWith(u'#'))
        t.chop(1);
    const QStringList f = t.split(u'^');
    // A caret inside the nickname makes a fourth field, so such a line is refused as well.
    if (f.size() != 3)
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(f[0].trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;
    // The number stays a string, so leading zeros and ten-digit values beyond an int survive.
    static const QRegularExpression digits(QStringLiteral("^\\d{1,10}$"));
    if (!digits.match(f[2]).hasMatch())
        return std::nullopt;
    CommandLine c{address.toString(), sanitizeNickname(f[1]), f[2]};
    // Tested after sanitizing, which may have left nothing of the nickname.
    if (c.nickname.isEmpty())
        return std::nullopt;
    return c;
}

QByteArray productListRequest(const CommandLine& own)
{
    return "TVP," + tv::toWire(own.nickname) + '^' + tv::toWire(own.number) + "\r\n";
}

ProductList parseProductList(QByteArrayView bytes)
{
    ProductList list;
    const pra::Read read = pra::read(bytes, [&list](const pra::Record& f) {
        Product p;
        // Flags 10 (binary 1010) give status (10 >> 1) & 3 = 1, for sale, with the advertised bit
        // set.
        p.flags = quint32(clampInt(f.flags));
        p.name = text(f.name, 100).trimmed();
        p.category = clampInt(f.category);
        p.price = text(f.price, 12).trimmed();
        p.currency = clampInt(f.currency);
        p.webSite = text(f.webSite, 260).trimmed();
        p.page = text(f.page, 512).trimmed();
        p.picture = text(f.picture, 512).trimmed();
        p.updated = text(f.updated, 8);
        p.countryKey = clampInt(f.countryKey);
        p.cityId = clampInt(f.cityId);
        if (p.name.isEmpty()) {
            ++list.dropped;
            return true;
        }
        list.products.push_back(std::move(p));
        // Tested after the push, so product number 5000 is still kept. Nameless records don't
        // count towards the limit.
        return int(list.products.size()) < kMaxProducts;
    });
    list.nickname = text(read.nickname, kNicknameMax).trimmed();
    // Added, not assigned: the callback has already counted the nameless records in dropped.
    list.dropped += read.dropped;
    switch (read.end) {
    case pra::End::Clean:
        list.read = ListRead::Ok;
        break;
    case pra::End::ShortTail:
    case pra::End::NoRecord:
    case pra::End::TooLong:
        list.read = ListRead::Broken;
        break;
    case pra::End::Empty:
        list.read = ListRead::Empty;
        break;
    case pra::End::NoHeader:
        list.read = ListRead::NoHeader;
        break;
    }
    return list;
}

std::optional<QString> serverRefusal(QByteArrayView bytes)
{
    static const QRegularExpression body(
        QStringLiteral("^\\s*<body><h1>([^<]{1,60})</h1></body>\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    // The tags take 22 characters and the text at most 60, so 200 bytes leave ample room for white
    // space around them.
    if (bytes.size() > 200)
        return std::nullopt;
    const auto m = body.match(tv::fromWire(bytes));
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1);
}

Locations parseLocations(QByteArrayView b)
{
    Locations loc;
    if (b.size() < 8)
        return loc;
    loc.defaultKey = le32(b, 0);
    loc.defaultCity = le32(b, 4);
    qsizetype at = 8;
    int countries = 0;
    // A country is 12 bytes (key, index, city count) followed by 36 bytes per city (id, 32-byte
    // name). With two cities it takes 12 + 72 = 84 bytes.
    while (b.size() - at >= 12 && countries < kMaxCountries) {
        const int key = le32(b, at);
        const int index = le32(b, at + 4);
        const int cities = le32(b, at + 8);
        at += 12;
        // With an impossible count the start of the next country is unknown, so reading ends;
        // countries already stored stay.
        if (cities < 0 || cities > kMaxCities)
            break;
        loc.countryIndexByKey.insert(key, index);
        ++countries;
        for (int c = 0; c < cities && b.size() - at >= 36; ++c) {
            const int id = le32(b, at);
            QByteArrayView name = b.sliced(at + 4, 32);
            if (const qsizetype zero = name.indexOf('\0'); zero >= 0)
                name = name.first(zero);
            // Both city tables are written together, so an id in one is in the other. A repeated
            // id replaces the earlier city.
            loc.cityById.insert(id, text(name, 31).trimmed());
            loc.keyOfCity.insert(id, key);
            at += 36;
        }
    }
    loc.valid = !loc.countryIndexByKey.isEmpty();
    return loc;
}

QString Locations::text(int countryKey, int cityId) const
{
    // The city must also belong to the country: if city 7 is filed under key 3, the pair (4, 7)
    // gives nothing even when both are known.
    auto pair = [this](int key, int city) -> QString {
        if (!countryIndexByKey.contains(key) || !cityById.contains(city) ||
            keyOfCity.value(city) != key)
            return {};
        return cityById.value(city) + QStringLiteral(", ") +
               countryName(countryIndexByKey.value(key));
    };
    QString t = pair(countryKey, cityId);
    if (t.isEmpty())
        t = pair(defaultKey, defaultCity);
    return t;
}

QString countryName(int index)
{
    return tv::fromWire(func32_Get_CountrName(index)).trimmed();
}

QString categoryText(int id)
{
    const int ordinal = func32_Get_IDToOrd(id);
    if (ordinal < 0)
        return QObject::tr("Unknown category (%1)").arg(id);
    return tv::fromWire(func32_Get_FullName(ordinal));
}

QString priceText(const Product& p)
{
    if (p.price.isEmpty())
        return QStringLiteral("n/a");
    return p.price + u' ' + tv::fromWire(func32_Get_MoneyName(p.currency));
}

QString currencyLongName(const Product& p)
{
    if (p.price.isEmpty())
        return QStringLiteral("n/a");
    return tv::fromWire(func32_Get_MoneyNameL(p.currency));
}

QString statusText(int status)
{
    switch (status) {
    case 0:
        return QObject::tr("To buy");
    case 1:
        return QObject::tr("For sale");
    case 2:
        return QObject::tr("Buy or swap");
    default:
        return QObject::tr("Sale or swap");
    }
}

QString pageAddress(const CommandLine& own, const QString& page, quint16 port)
{
    QString name = page;
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    // The last three values go in with one arg() call, so a "%4" inside a page name is left as
    // text and not taken for a placeholder.
    return QStringLiteral("http://%1:%2/%3^%4^%5")
        .arg(own.ip)
        .arg(port)
        .arg(name, own.nickname, own.number);
}

} // namespace tv::product
