#pragma once
// What Tv_Product reads: its command line, a fellow's product list file Pra.tvr and
// locations file Loc.tvr as that fellow's personal web server hands them out, and the error
// bodies that server answers with. Pure functions of bytes, no sockets, no widgets.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace tv::product
{

// "%s^%s^%s#": the fellow's IP, the own nickname, the own Tovlet number.
struct CommandLine {
    QString ip;
    QString nickname;
    QString number;
};
std::optional<CommandLine> parseCommandLine(const QString& text);

// The request for the product list: "TVP," nickname "^" number CR LF.
QByteArray productListRequest(const CommandLine& own);

// One record of Pra.tvr.
struct Product {
    quint32 flags = 0;
    QString name;
    int category = 0;
    QString price;
    int currency = 0;
    QString webSite;
    QString page;
    QString picture;
    QString updated;
    int countryKey = 0;
    int cityId = 0;

    // 0 to buy, 1 for sale, 2 buy or swap, 3 sale or swap.
    int status() const { return int((flags >> 1) & 3u); }
    bool advertised() const { return flags & 0x08u; }
    bool hasPage() const { return !page.isEmpty(); }
};

enum class ListRead {
    Ok,       // every record line read (damaged single records may have been dropped)
    Broken,   // the structure broke off; the records before the break are kept
    Empty,    // nothing at all
    NoHeader, // no nickname line: not a product list
};

struct ProductList {
    QString nickname;              // the owner, from the first line
    std::vector<Product> products; // in file order
    ListRead read = ListRead::Ok;
    int dropped = 0; // damaged records left out
};

// Reads Pra.tvr the way the editor that writes it reads it back: the nickname line, then
// records ":" flags ^ name ^ category ^ price ^ currency ^ web site ^ page ^ picture ^ updated
// ^ country key ^ city id "#", each ":" at most four characters after the previous "#".
// A record without exactly ten carets, or without its "#", is dropped.
ProductList parseProductList(QByteArrayView bytes);

// The personal web server's refusals: "<body><h1>%s</h1></body>" with a status text.
// The status text, or nullopt when the bytes are something else.
std::optional<QString> serverRefusal(QByteArrayView bytes);

// Loc.tvr: the owner's countries (by key) and cities (by id).
struct Locations {
    int defaultKey = 0;
    int defaultCity = 0;
    QHash<int, int> countryIndexByKey;
    QHash<int, QString> cityById;
    QHash<int, int> keyOfCity;
    bool valid = false;

    // "City, Country" for a product's pair; the default location when the pair is not in
    // the list; empty when even that is missing.
    QString text(int countryKey, int cityId) const;
};
Locations parseLocations(QByteArrayView bytes);

// The texts shown for a product.
QString categoryText(int id);
QString priceText(const Product& p);
QString currencyLongName(const Product& p);
QString statusText(int status);
QString countryName(int index);

// "http://IP:1360/page^nickname^number": the product's page through its owner's server.
QString pageAddress(const CommandLine& own, const QString& page, quint16 port = 1360);

} // namespace tv::product
