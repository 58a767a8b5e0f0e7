/*
 * Holds the user's products in memory, checks them before they are taken in, and reads and writes
 * them as text: a nickname line, then records from ":" to "#" with their fields split by "^".
 * Those separators are not escaped, which is why validate refuses them in typed fields. loadPra
 * needs Locations to be loaded already, because each record's location is resolved against it. A
 * second, smaller output lists the distinct categories of the published products.
 */
#include "ProductList.h"

#include "tv/Caret.h"
#include "tv/TextFile.h"

#include <Tv_Category.h>

#include <QFile>

#include <algorithm>

namespace tv::editor
{

namespace
{

constexpr qsizetype kPiece = 1024; // the nickname line must end within it
// A record's "#" must come within this many bytes of its ":". The longest record the editor
// writes (all fields full) is about 1,450 bytes, so the bound leaves room for every record
// it can write itself.
constexpr qsizetype kMaxRecord = 2048;
constexpr qsizetype kLookahead = 4; // ":" must open a record this soon after the last end
constexpr qsizetype kMaxFile = 64LL * 1024 * 1024;

QString text(QByteArrayView field, int max)
{
    // Cuts the field to at most max bytes, one character each in Latin-1, so an overlong field is
    // shortened rather than refused.
    return QString::fromLatin1(field.first(std::min<qsizetype>(field.size(), max)));
}

// One record's bytes between ":" and "#"; false when it does not have exactly ten carets.
bool parseRecord(QByteArrayView body, ProductRecord& r)
{
    // Ten carets separate eleven fields. The loop fills 0 to 9 and the rest after the last caret
    // becomes field 10.
    QByteArrayView fields[11];
    int n = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != '^')
            continue;
        // An eleventh caret is refused here, before it could write past the array. The record r is
        // not touched until the count is known to be right.
        if (n == 10)
            return false;
        fields[n++] = body.sliced(start, i - start);
        start = i + 1;
    }
    if (n != 10)
        return false;
    fields[10] = body.sliced(start);
    r.flags = quint32(qint32(decimalValue(fields[0])));
    r.name = text(fields[1], 103);
    r.category = int(decimalValue(fields[2]));
    r.price = text(fields[3], 15);
    r.currency = quint32(qint32(decimalValue(fields[4])));
    r.webSite = text(fields[5], 260);
    r.page = text(fields[6], 512);
    r.picture = text(fields[7], 512);
    r.updated = text(fields[8], 8);
    r.countryKey = int(decimalValue(fields[9]));
    r.cityId = int(decimalValue(fields[10]));
    return true;
}

} // namespace

int ProductList::advertisedCount() const
{
    return int(std::count_if(records_.begin(), records_.end(),
                             [](const ProductRecord& r) { return r.advertised(); }));
}

void ProductList::add(const ProductRecord& record)
{
    records_.insert(records_.begin(), record);
}

void ProductList::replace(int i, const ProductRecord& record)
{
    // The index must belong to an existing record; the -1 that find returns for no match must not
    // be passed, and the same holds for remove.
    records_.at(size_t(i)) = record;
}

void ProductList::remove(int i)
{
    records_.erase(records_.begin() + i);
}

void ProductList::clear()
{
    records_.clear();
}

// The same name may appear again under another category; only the pair counts as a match. except
// is the index to pass over, and -1 passes over none.
int ProductList::find(const QString& name, int category, int except) const
{
    for (int i = 0; i < count(); ++i)
        if (i != except && records_[size_t(i)].category == category &&
            sameName(records_[size_t(i)].name, name))
            return i;
    return -1;
}

// Reports the first problem found, with the field it belongs to, or nullopt when the record may be
// stored. except is the index of the record being edited, so that it does not count as its own
// duplicate. add and replace do not call this themselves.
std::optional<Problem> ProductList::validate(const ProductRecord& r, int except) const
{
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
    if (find(r.name, r.category, except) >= 0)
        return Problem{QStringLiteral("A product by that name and category already exists!\n"
                                      "Please choose a different name/category."),
                       QStringLiteral("Duplicate Product Error"), ProductField::Name};
    return std::nullopt;
}

bool ProductList::refersTo(int countryKey, int cityId) const
{
    return std::any_of(records_.begin(), records_.end(), [&](const ProductRecord& r) {
        // A negative cityId asks about the whole country, whichever city the product names.
        return r.countryKey == countryKey && (cityId < 0 || r.cityId == cityId);
    });
}

// Adds to the records already held, so a caller that wants only the file's products must start
// from an empty list. On Error, the records read up to that point stay in the list.
PraRead ProductList::parsePra(QByteArrayView bytes, const Locations& locations)
{
    if (bytes.isEmpty())
        return PraRead::Error;
    // The line end must be among the first 1024 bytes. The nickname before it is skipped, not
    // returned.
    const qsizetype header = bytes.first(std::min(bytes.size(), kPiece)).indexOf('\n');
    if (header < 0)
        return PraRead::Error;
    qsizetype pos = header + 1;
    while (pos < bytes.size()) {
        // ":" opens the next record within the next four characters; fewer than four
        // characters left without one is the file's end (its last line end).
        qsizetype colon = -1;
        // After a "#" the position is on the line end, so the next ":" is one character on, or two
        // after a carriage return and line feed.
        const qsizetype look = std::min(kLookahead, bytes.size() - pos);
        for (qsizetype i = 0; i < look; ++i) {
            if (bytes[pos + i] == ':') {
                colon = pos + i;
                break;
            }
        }
        // A single line end left after the last "#" gives Ok, while four characters without a ":"
        // give Error.
        if (colon < 0)
            return look < kLookahead ? PraRead::Ok : PraRead::Error;
        const qsizetype start = colon + 1;
        // The record ends at "#". A line end before it means the line was cut: that record
        // is dropped and the next line is read, so one damaged line costs one record.
        qsizetype end = start;
        const qsizetype stop = std::min(bytes.size(), colon + kMaxRecord);
        while (end < stop && bytes[end] != '#' && bytes[end] != '\n')
            ++end;
        // Must come before the test against stop: near the end of the file stop equals
        // bytes.size(), and a record cut off there is dropped without an error.
        if (end >= bytes.size())
            return PraRead::Ok; // the last line without its "#" is dropped
        if (end == stop)
            return PraRead::Error; // a record longer than any the editor writes
        if (bytes[end] == '\n') {
            pos = end + 1;
            continue;
        }
        ProductRecord r;
        // A record with the wrong number of carets is skipped and reading goes on after its "#".
        if (parseRecord(bytes.sliced(start, end - start), r)) {
            // A product whose country or city is no longer in the list is moved to the default
            // location.
            const Location at = locations.resolve({r.countryKey, r.cityId});
            r.countryKey = at.countryKey;
            r.cityId = at.cityId;
            add(r);
        }
        pos = end + 1;
    }
    return PraRead::Ok;
}

PraRead ProductList::loadPra(const QString& path, const Locations& locations)
{
    QFile f(path);
    // No file yet means no products, which is not an error.
    if (!f.exists())
        return PraRead::Ok;
    if (!f.open(QIODevice::ReadOnly))
        return PraRead::Error;
    const QByteArray bytes = f.read(kMaxFile);
    const PraRead result = parsePra(bytes, locations);
    // Bytes left over after kMaxFile mean the list is incomplete, so the result is Error even if
    // the part that was read parsed well.
    return f.atEnd() ? result : PraRead::Error;
}

QByteArray ProductList::serializePra(const QString& nickname) const
{
    QByteArray out = nickname.toLatin1() + '\n';
    for (const ProductRecord& r : records_) {
        out += ':';
        // Written as a signed number, so a value with its top bit set comes out negative:
        // 0xFFFFFFFF is written as -1. parseRecord casts through qint32 to get the same bits back.
        out += QByteArray::number(qint32(r.flags)) + '^';
        out += r.name.toLatin1() + '^';
        out += QByteArray::number(r.category) + '^';
        out += r.price.toLatin1() + '^';
        out += QByteArray::number(qint32(r.currency)) + '^';
        out += r.webSite.toLatin1() + '^';
        out += r.page.toLatin1() + '^';
        out += r.picture.toLatin1() + '^';
        out += r.updated.toLatin1() + '^';
        out += QByteArray::number(r.countryKey) + '^';
        out += QByteArray::number(r.cityId) + "#\n";
    }
    return out;
}

bool ProductList::savePra(const QString& path, const QString& nickname)
{
    if (!writeTextFile(path, serializePra(nickname)))
        return false;
    // Cleared only after a successful write, so a failed save still counts as unsaved changes.
    dirty_ = false;
    return true;
}

QByteArray pronBytes(const std::vector<ProductRecord>& published)
{
    const int maxId = func32_Get_MaxIDOfCat();
    // One more than maxId, so that an id can be used directly as the index; place 0 stays unused.
    std::vector<bool> seen(size_t(maxId) + 1, false);
    int count = 0;
    for (const ProductRecord& r : published) {
        if (r.category < 1 || r.category > maxId || seen[size_t(r.category)])
            continue;
        seen[size_t(r.category)] = true;
        ++count;
    }
    QByteArray out = QByteArray::number(count);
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
    return QStringLiteral("The character(s) \"%1\" are reserved for internal use!\n"
                          "Please avoid using them.")
        .arg(QStringLiteral("^#"));
}
QString advertiseLimit()
{
    return QStringLiteral("Sorry! but no more than %1 items may be advertised.")
        .arg(limit::MaxAdvertised);
}
} // namespace text

} // namespace tv::editor
