#pragma once
// One product of the user's list. Its fixed 1440-byte image is the unit of the
// published-products log (sitemz.dat), so the field sizes below are part of that format.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace tv::editor
{

namespace flag
{
constexpr quint32 BuyKind = 0x01;        // to buy, buy or swap
constexpr quint32 StatusMask = 0x06;     // 0 to buy, 1 for sale, 2 buy or swap, 3 sale or swap
constexpr quint32 Advertised = 0x08;     // to be published on the service
constexpr quint32 RecordChanged = 0x10;  // the service has not received this version
constexpr quint32 PageChanged = 0x20;    // the page file must be uploaded
constexpr quint32 PictureChanged = 0x40; // the picture file must be uploaded
constexpr quint32 SyncMark = 0x100;      // log records during a synchronisation
constexpr quint32 SyncKept = 0x200;
constexpr quint32 StatusCodeMask = 0x07; // bits 0-2: the status code the service gets
constexpr quint32 ChangeBits = 0x3F8;    // bits 3-9
constexpr quint32 PublishBits = 0x70;    // bits 4-6
} // namespace flag

namespace limit
{
constexpr int Name = 100;
constexpr int Price = 12;
constexpr int WebSite = 260;
constexpr int FileName = 512; // page and picture: a 513-byte field
constexpr int MaxAdvertised = 20;
} // namespace limit

constexpr int kRecordImageSize = 1440;
constexpr int kNewProductCategory = 1;
constexpr int kNewProductCurrency = 166; // USD

struct ProductRecord {
    quint32 flags = 0x02; // for sale
    QString name;
    int category = kNewProductCategory;
    QString price;
    quint32 currency = kNewProductCurrency;
    QString webSite;
    QString page;    // relative to the Www folder
    QString picture; // relative to the Www folder
    QString updated; // "dd/mm/yy", UTC
    int countryKey = 0;
    int cityId = 0;

    int status() const { return int((flags & flag::StatusMask) >> 1); }
    void setStatus(int status);
    // 1 to buy, 2 for sale, 5 buy or swap, 6 sale or swap.
    int statusCode() const { return int(flags & flag::StatusCodeMask); }
    bool advertised() const { return flags & flag::Advertised; }
    bool hasPage() const { return !page.isEmpty(); }
    bool hasPicture() const { return !picture.isEmpty(); }

    // Same content as the service sees it: status, category, currency, location, name,
    // price, web site, page and picture (texts compared exactly). Change bits do not count.
    bool sameContent(const ProductRecord& other) const;

    // The log image: bytes 1428-1435 hold the country key and the city id.
    QByteArray toImage() const;
    // Reads an image of kRecordImageSize bytes; text fields end at their first zero byte
    // or at the end of their field.
    static ProductRecord fromImage(QByteArrayView image);
};

// "%02d/%02d/%02d" of today's UTC day, month and year minus 2000.
QString todayUtc();

// Names are compared ignoring case, as the service does.
bool sameName(const QString& a, const QString& b);

// The decimal conversion of the caret files: optional blanks and sign, then digits; stops
// at the first other character; 0 when there are none. Saturates instead of overflowing.
qint64 decimalValue(QByteArrayView text);

} // namespace tv::editor
