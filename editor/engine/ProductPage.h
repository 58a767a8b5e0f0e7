#pragma once
// The HTML files the editor writes into Www: the product page (with its 44-byte trailer that
// lets the editor read the page back and tell a hand edit), the default page MyPage.htm and
// the index page index.htm.

#include "ProductRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tv::editor
{

constexpr int kTrailerSize = 44;
// The trailer's stamp counts seconds since 1970-01-01 UTC.
constexpr int kStampSlack = 5;

QString statusImage(int status); // "tobuy_big.jpg" ... ; empty outside 0-3

// What a product page is made of: the sheet's values and the owner.
struct PageFields {
    int status = -1; // 0-3; -1 none selected
    QString price;
    int currency = 0; // 0 none selected
    QString webSite;
    QString title;
    QString text; // CR (and CR LF) become "<br>"
    QString email;
    QString picture;
    QString number;   // the owner's Tovlet number
    QString nickname; // the owner's nickname
    QString webSiteHost;
};

// The page's bytes with the trailer stamped `stamp`; nullopt when no status is selected, a
// price has no currency, or a value is too long for the trailer's 16-bit lengths.
std::optional<QByteArray> productPageBytes(const PageFields& fields, quint32 stamp);
// Writes the file anew; a failed write leaves no file behind.
bool writeProductPage(const QString& path, const PageFields& fields);

// The trailer of the bytes of a page is valid against the file's write time (seconds since
// 1970) when the stamp lies within 5 s of it and the markers are in place.
bool trailerValid(QByteArrayView bytes, qint64 writeTime);
bool checkPageFile(const QString& path);

// The values a page holds, as its trailer points at them.
struct PageContent {
    QString title;
    QString text; // "<br>" turned back into CR LF
    QString email;
    QString statusImage;
    QString priceText; // "%s %s" of price and currency code, or "n/a"
    QString webSite;
    QString picture;
};

enum class PageReadError { None, Open, Invalid };

struct PageRead {
    PageReadError error = PageReadError::None;
    PageContent content;
    // The texts the user sees for the error, with title "Error!".
    QString message() const;
};

PageRead readProductPage(const QString& path);
PageRead parseProductPage(QByteArrayView bytes, qint64 writeTime);

// Conflict bits between a page and the product being edited.
namespace conflict
{
constexpr int Email = 1, Status = 2, Price = 4, WebSite = 8;
}

struct PageComparison {
    int mask = 0;
    int status = -1; // the page's status index when it differs, else the product's
    QString email, priceText, webSite; // the page's values
    QString picture;                   // the page's picture (replaces the product's)
};
// Compares ignoring case; `productPriceText` is what the product's price shows as.
PageComparison comparePage(const PageContent& page, const QString& email, int status,
                           const QString& productPriceText, const QString& webSite);

// "%s %s" of price and currency code, "n/a" for an empty price.
QString priceText(const QString& price, int currency);
// Splits "9.50 USD" back into price and currency index; "n/a" gives an empty price.
bool splitPriceText(const QString& text, QString* price, int* currency);

// The default page; its place-holder text names the file where the user finds it, under
// `root` (the install root) when given, else in the system's own spelling.
QByteArray defaultPageBytes(const QString& root = QString());

struct IndexOwner {
    QString nickname;
    quint32 number = 0;
    QString city;
    int country = 0;
    QString email; // from the ID file; empty for none
};
QByteArray indexPageBytes(const IndexOwner& owner, const std::vector<ProductRecord>& published);

// Line 4 of the ID file without its leading ":" (empty when missing).
QString idFileEmail(QByteArrayView idFile);

} // namespace tv::editor
