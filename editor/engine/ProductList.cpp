/*
 * Holds the product records in memory, checks a record before it is committed, and converts the
 * list to and from its text form. Loading passes the file's bytes to pra::read, whose callback
 * trims the fields, resolves the location and adds the record. It does not clear the list first,
 * so loaded records join those already there. Saving writes the records from front to back. add,
 * replace, remove and clear leave the dirty flag alone, so their caller sets it; relocate sets it
 * and a successful savePra clears it.
 */
#include "ProductList.h"

#include "PraFile.h"

#include "tv/Caret.h"
#include "tv/TextFile.h"

#include <Tv_Category.h>

#include <QFile>

#include <algorithm>

namespace tv::editor
{

namespace
{

// loadPra reads no more than this, 64 MB, into memory.
constexpr qsizetype kMaxFile = 64LL * 1024 * 1024;

QString fieldText(QByteArrayView field, int max)
{
    // The limit counts bytes before decoding, not characters. The min is needed because first()
    // must not be asked for more than the field holds.
    return tv::fromWire(field.first(std::min<qsizetype>(field.size(), max)));
}

} // namespace

int ProductList::advertisedCount() const
{
    return int(std::count_if(records_.begin(), records_.end(),
                             [](const ProductRecord& r) { return r.advertised(); }));
}

void ProductList::add(const ProductRecord& record)
{
    // Every record already in the list moves up by one, so an index held from before the call now
    // points one record too early.
    records_.insert(records_.begin(), record);
}

void ProductList::replace(int i, const ProductRecord& record)
{
    // at() throws on an index out of range; the list does not grow here.
    records_.at(size_t(i)) = record;
}

void ProductList::remove(int i)
{
    // Unlike at(), erase does no range check: `i` must lie between 0 and count() - 1. Later
    // records move down by one.
    records_.erase(records_.begin() + i);
}

void ProductList::clear()
{
    records_.clear();
}

int ProductList::find(const QString& name, int category, int except) const
{
    // An `except` of -1 equals no index, so then no record is skipped.
    for (int i = 0; i < count(); ++i)
        if (i != except && records_[size_t(i)].category == category &&
            sameName(records_[size_t(i)].name, name))
            return i;
    return -1;
}

std::optional<Problem> ProductList::validate(const ProductRecord& r, int except) const
{
    // The first problem found is returned, in the order of the tests below. "^" and "#" are
    // refused because serializePra writes them as field separator and record end without any
    // escaping.
    const QString reservedTitle = QStringLiteral("Illegal Characters");
    if (hasReservedChars(r.name))
        return Problem{text::reservedChars(), reservedTitle, ProductField::Name};
    if (r.name.isEmpty())
        return Problem{QStringLiteral("The product name is mandatory!\nPlease fill it in."),
                       QStringLiteral("Missing Input"), ProductField::Name};
    if (hasReservedChars(r.price))
        return Problem{text::reservedChars(), reservedTitle, ProductField::Price};
    if (hasReservedChars(r.webSite))
        return Problem{text::reservedChars(), reservedTitle, ProductField::WebSite};
    // `except` lets a record being edited keep its own name and category.
    if (find(r.name, r.category, except) >= 0)
        return Problem{QStringLiteral("A product by that name and category already exists!\n"
                                      "Please choose a different name/category."),
                       QStringLiteral("Duplicate Product Error"), ProductField::Name};
    return std::nullopt;
}

bool ProductList::refersTo(int countryKey, int cityId) const
{
    // A negative `cityId` matches any city of the country.
    return std::any_of(records_.begin(), records_.end(), [&](const ProductRecord& r) {
        return r.countryKey == countryKey && (cityId < 0 || r.cityId == cityId);
    });
}

PraRead ProductList::parsePra(QByteArrayView bytes, const Locations& locations)
{
    const pra::Read read = pra::read(bytes, [&](const pra::Record& f) {
        ProductRecord r;
        // serializePra writes the flags as a signed number, so a set top bit gives a negative one.
        // Going through qint32 restores the bits: -1 becomes 0xFFFFFFFF.
        r.flags = quint32(qint32(f.flags));
        r.name = fieldText(f.name, 103);
        r.category = int(f.category);
        r.price = fieldText(f.price, 15);
        r.currency = quint32(qint32(f.currency));
        r.webSite = fieldText(f.webSite, 260);
        r.page = fieldText(f.page, 512);
        r.picture = fieldText(f.picture, 512);
        r.updated = fieldText(f.updated, 8);
        const Location at = locations.resolve({int(f.countryKey), int(f.cityId)});
        r.countryKey = at.countryKey;
        r.cityId = at.cityId;
        add(r);
        return true;
    });
    // A short tail still counts as a good read. The other ends give Error, yet records added
    // before the break stay in the list.
    switch (read.end) {
    case pra::End::Clean:
    case pra::End::ShortTail:
        return PraRead::Ok;
    case pra::End::NoRecord:
    case pra::End::TooLong:
    case pra::End::Empty:
    case pra::End::NoHeader:
        break;
    }
    return PraRead::Error;
}

PraRead ProductList::loadPra(const QString& path, const Locations& locations)
{
    QFile f(path);
    // With no file the list is left as it stands.
    if (!f.exists())
        return PraRead::Ok;
    if (!f.open(QIODevice::ReadOnly))
        return PraRead::Error;
    const QByteArray bytes = f.read(kMaxFile);
    const PraRead result = parsePra(bytes, locations);
    // A file longer than kMaxFile is not at its end here, so it gives Error even if the part read
    // parsed well.
    return f.atEnd() ? result : PraRead::Error;
}

QByteArray ProductList::serializePra(const QString& nickname) const
{
    // The nickname takes the first line, then each record is ":", eleven fields parted by "^", and
    // "#". Flags 1, Lamp, category 7, price 10, currency 2, four empty texts, country 1 and city 5
    // give ":1^Lamp^7^10^2^^^^^1^5#".
    QByteArray out = tv::toWire(nickname) + '\n';
    for (const ProductRecord& r : records_) {
        out += ':';
        out += QByteArray::number(qint32(r.flags)) + '^';
        out += tv::toWire(r.name) + '^';
        out += QByteArray::number(r.category) + '^';
        out += tv::toWire(r.price) + '^';
        out += QByteArray::number(qint32(r.currency)) + '^';
        out += tv::toWire(r.webSite) + '^';
        out += tv::toWire(r.page) + '^';
        out += tv::toWire(r.picture) + '^';
        out += tv::toWire(r.updated) + '^';
        out += QByteArray::number(r.countryKey) + '^';
        out += QByteArray::number(r.cityId) + "#\n";
    }
    return out;
}

bool ProductList::savePra(const QString& path, const QString& nickname)
{
    // A failed write leaves the dirty flag as it was, so unsaved changes stay marked.
    if (!writeTextFile(path, serializePra(nickname)))
        return false;
    dirty_ = false;
    return true;
}

QByteArray pronBytes(const std::vector<ProductRecord>& published)
{
    const int maxId = func32_Get_MaxIDOfCat();
    // One slot more than the highest id, so that an id can serve as the index; slot 0 stays
    // unused.
    std::vector<bool> seen(size_t(maxId) + 1, false);
    int count = 0;
    for (const ProductRecord& r : published) {
        // The range tests must come before the lookup in `seen`. Unknown ids and repeats are
        // skipped, which keeps `count` equal to the number of ids written below.
        if (r.category < 1 || r.category > maxId || seen[size_t(r.category)])
            continue;
        seen[size_t(r.category)] = true;
        ++count;
    }
    QByteArray out = QByteArray::number(count);
    // Walking the ids rather than the records gives the ascending order. Categories 5, 2, 5 yield
    // "2", then "2" and "5" on their own lines.
    for (int id = 1; id <= maxId; ++id)
        if (seen[size_t(id)])
            out += "\r\n" + QByteArray::number(id);
    return out;
}

bool writePron(const QString& path, const std::vector<ProductRecord>& published)
{
    return writeBinaryFile(path, pronBytes(published));
}

namespace text
{
QString reservedChars()
{
    return illegalCharsText(QStringLiteral("^#"));
}
QString advertiseLimit()
{
    return QStringLiteral("Sorry! but no more than %1 items may be advertised.")
        .arg(limit::MaxAdvertised);
}
} // namespace text

} // namespace tv::editor
