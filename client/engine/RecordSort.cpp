/*
 * Orders member and product records by a view column, with text compared regardless of case and
 * numbers by value. The products view's price column ranks by currency first, then by numeric
 * value, and by text where a price is not a number. sortProducts() reads each price once up front
 * and sorts light keys in place of whole records.
 */
#include "RecordSort.h"

#include <algorithm>

namespace tv::client
{

namespace
{

bool lessText(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

template <typename T> int compareNumbers(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int comparePrice(const ProductRecord& a, const ProductRecord& b)
{
    // three passes, the last decisive one wins: text, value, currency
    int result = QString::compare(a.price, b.price, Qt::CaseInsensitive);
    const auto va = priceValue(a.price), vb = priceValue(b.price);
    // Value replaces text only if both prices are numbers: as text "9" comes after "10", as a
    // value before it.
    if (va && vb)
        result = compareNumbers(*va, *vb);
    // Different currencies override the amounts, so records of one currency stay together.
    if (a.currency != b.currency)
        result = compareNumbers(a.currency, b.currency);
    return result;
}

} // namespace

std::optional<double> priceValue(const QString& price)
{
    if (price.isEmpty())
        return std::nullopt;
    double whole = 0, fraction = 0, scale = 1;
    bool afterDot = false, anyDigit = false;
    for (QChar c : price) {
        // Commas are grouping marks before the dot only: "1,250.50" gives 1250.5, while "1.2,5"
        // and "1.2.5" give nullopt.
        if (c == u',' && !afterDot)
            continue;
        if (c == u'.' && !afterDot) {
            afterDot = true;
            continue;
        }
        // isDigit() also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong value.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        anyDigit = true;
        if (afterDot) {
            scale /= 10;
            fraction += (c.unicode() - '0') * scale;
        } else {
            whole = whole * 10 + (c.unicode() - '0');
        }
    }
    // Refuses "." and ",", which pass the loop without a digit.
    if (!anyDigit)
        return std::nullopt;
    return whole + fraction;
}

bool lessMember(const MemberRecord& a, const MemberRecord& b, int column)
{
    switch (column) {
    case 0:
        return lessText(a.nickname, b.nickname);
    case 1:
        return a.country.toInt() < b.country.toInt();
    default:
        return lessText(a.city, b.city);
    }
}

bool lessProduct(const ProductRecord& a, const ProductRecord& b, int column)
{
    switch (column) {
    case 0:
        return a.status < b.status;
    case 1:
        return lessText(a.productName, b.productName);
    case 2:
        return lessText(a.ownerNickname, b.ownerNickname);
    case 3:
        return comparePrice(a, b) < 0;
    case 4:
        // Dates are compared as text, character by character, not as calendar days.
        return lessText(a.date, b.date);
    case 5:
        return a.country < b.country;
    default:
        return lessText(a.city, b.city);
    }
}

void sortProducts(std::vector<ProductRecord>& recs, int column, bool descending)
{
    if (column != 3) {
        std::stable_sort(
            recs.begin(), recs.end(), [&](const ProductRecord& a, const ProductRecord& b) {
                // Descending swaps the arguments and does not negate the result; negation would
                // make equal records count as less than each other, which std::stable_sort does
                // not allow.
                return descending ? lessProduct(b, a, column) : lessProduct(a, b, column);
            });
        return;
    }
    // the price values are read once, not at every comparison
    struct Keyed {
        std::optional<double> value;
        ProductRecord* record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(recs.size());
    // The keys point into recs, so that vector must not grow or shrink until the records are moved
    // out.
    for (ProductRecord& r : recs)
        keyed.push_back({priceValue(r.price), &r});
    auto compare = [](const Keyed& a, const Keyed& b) {
        if (a.record->currency != b.record->currency)
            return compareNumbers(a.record->currency, b.record->currency);
        if (a.value && b.value)
            return compareNumbers(*a.value, *b.value);
        return QString::compare(a.record->price, b.record->price, Qt::CaseInsensitive);
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return descending ? compare(b, a) < 0 : compare(a, b) < 0;
    });
    std::vector<ProductRecord> sorted;
    sorted.reserve(recs.size());
    // Records are moved only after sorting, because the comparison still reads their price and
    // currency.
    for (const Keyed& k : keyed)
        sorted.push_back(std::move(*k.record));
    recs = std::move(sorted);
}

} // namespace tv::client
