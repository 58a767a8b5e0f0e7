/*
 * Converts a product between its in-memory form and the fixed binary image kept in the log, and
 * holds the small status, date and name helpers around it. toImage() starts from a zero-filled
 * buffer and puts each field at its offset; fromImage() reads the same offsets back, so the two
 * must change together. Integers are little-endian, and texts go through tv::toWire() and
 * tv::fromWire().
 */
#include "ProductRecord.h"
#include "tv/CodePage.h"

#include "PraFile.h"

#include <QDateTime>
#include <QtEndian>

#include <cstring>

namespace tv::editor
{

namespace
{

// Offsets and sizes of the image fields.
constexpr int kFlagsAt = 0;
// Each field starts where the one before it ends: 4 + 104 = 108 for the category. The city id ends
// at 1436, so the last four bytes of the image stay zero.
constexpr int kNameAt = 4, kNameSize = 104;
constexpr int kCategoryAt = 108;
constexpr int kPriceAt = 112, kPriceSize = 16;
constexpr int kCurrencyAt = 128;
constexpr int kWebAt = 132, kWebSize = 261;
constexpr int kPageAt = 393, kPageSize = 513;
constexpr int kPictureAt = 906, kPictureSize = 513;
constexpr int kUpdatedAt = 1419, kUpdatedSize = 9;
constexpr int kCountryAt = 1428;
constexpr int kCityAt = 1432;

void putText(QByteArray& image, int at, int size, const QString& text)
{
    // Cut to size - 1 bytes so that a zero of the pre-filled image always ends the text: the
    // 16-byte price field holds at most 15 bytes.
    QByteArray bytes = tv::toWire(text).left(size - 1);
    std::memcpy(image.data() + at, bytes.constData(), size_t(bytes.size()));
}

QString getText(QByteArrayView image, int at, int size)
{
    QByteArrayView field = image.sliced(at, size);
    qsizetype end = field.indexOf('\0');
    // A field without its zero keeps one byte for it, as the writer does.
    if (end < 0)
        end = size - 1;
    return tv::fromWire(field.first(end));
}

void putInt(QByteArray& image, int at, quint32 value)
{
    qToLittleEndian<quint32>(value, image.data() + at);
}

quint32 getInt(QByteArrayView image, int at)
{
    return qFromLittleEndian<quint32>(image.data() + at);
}

} // namespace

void ProductRecord::setStatus(int s)
{
    // Only two bits are kept, so -1 would become 3. Status 1 gives code 2, and status 2 gives 4 |
    // 1 = 5; bits 3 and up are untouched.
    s &= 3;
    flags &= ~flag::StatusCodeMask;
    flags |= quint32(s) << 1;
    if (s == 0 || s == 2)
        flags |= flag::BuyKind;
}

bool ProductRecord::sameContent(const ProductRecord& o) const
{
    // The date and the advertised bit are left out too, so neither makes two records differ.
    return (flags & flag::StatusCodeMask) == (o.flags & flag::StatusCodeMask) &&
           category == o.category && currency == o.currency && countryKey == o.countryKey &&
           cityId == o.cityId && name == o.name && price == o.price && webSite == o.webSite &&
           page == o.page && picture == o.picture;
}

QByteArray ProductRecord::toImage() const
{
    QByteArray image(kRecordImageSize, '\0');
    putInt(image, kFlagsAt, flags);
    putText(image, kNameAt, kNameSize, name);
    putInt(image, kCategoryAt, quint32(category));
    putText(image, kPriceAt, kPriceSize, price);
    putInt(image, kCurrencyAt, currency);
    putText(image, kWebAt, kWebSize, webSite);
    putText(image, kPageAt, kPageSize, page);
    putText(image, kPictureAt, kPictureSize, picture);
    putText(image, kUpdatedAt, kUpdatedSize, updated);
    putInt(image, kCountryAt, quint32(countryKey));
    putInt(image, kCityAt, quint32(cityId));
    return image;
}

ProductRecord ProductRecord::fromImage(QByteArrayView image)
{
    ProductRecord r;
    // A short image gives a default record without any sign of failure; bytes beyond the image
    // size are ignored.
    if (image.size() < kRecordImageSize)
        return r;
    r.flags = getInt(image, kFlagsAt);
    r.name = getText(image, kNameAt, kNameSize);
    r.category = qint32(getInt(image, kCategoryAt));
    r.price = getText(image, kPriceAt, kPriceSize);
    r.currency = getInt(image, kCurrencyAt);
    r.webSite = getText(image, kWebAt, kWebSize);
    r.page = getText(image, kPageAt, kPageSize);
    r.picture = getText(image, kPictureAt, kPictureSize);
    r.updated = getText(image, kUpdatedAt, kUpdatedSize);
    r.countryKey = qint32(getInt(image, kCountryAt));
    r.cityId = qint32(getInt(image, kCityAt));
    return r;
}

QString todayUtc()
{
    const QDate d = QDateTime::currentDateTimeUtc().date();
    return QString::asprintf("%02d/%02d/%02d", d.day(), d.month(), d.year() - 2000);
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qint64 decimalValue(QByteArrayView text)
{
    return pra::decimal(text);
}

} // namespace tv::editor
