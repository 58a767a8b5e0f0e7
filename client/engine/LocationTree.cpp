/*
 * Groups product records into a two-level tree of countries and cities and carries each check back
 * into the records' visible flags. The constructor groups by country index, then by exact city
 * text, and sorts both levels. From then on a caller names a box by its position in countries_ and
 * in that country's cities, and the set methods never reorder them. The records and filter flags
 * belong to the caller and are passed in again on each change; the tree keeps no link to them, so
 * later products need a new tree.
 */
#include "LocationTree.h"
#include "tv/CodePage.h"

#include "Tv_Countries.h"

#include <algorithm>
#include <map>

namespace tv::client
{

namespace
{

bool knownCountry(int index)
{
    return index >= 0 && index < func32_Get_CountrNameNum();
}

// Byte order of the names as the country table and the product lists spell them.
bool lessBytes(const QString& a, const QString& b)
{
    // The wire bytes are compared because QString's own operator< goes by UTF-16 code units, which
    // can order non-ASCII letters differently.
    return tv::toWire(a) < tv::toWire(b);
}

void setFlag(std::vector<bool>& flags, int index, bool on)
{
    // The vector's length is the caller's choice, so an index without a flag is ignored.
    if (index >= 0 && size_t(index) < flags.size())
        flags[size_t(index)] = on;
}

} // namespace

QString LocationTree::noCityCaption()
{
    return QStringLiteral("(no city)");
}

QString LocationTree::unknownCountryCaption(int index)
{
    return QStringLiteral("(unknown country %1)").arg(index);
}

LocationTree::LocationTree(const std::vector<ProductRecord>& records)
{
    // Positions are stored rather than pointers because push_back may move the countries.
    std::map<int, size_t> byIndex; // country index -> position in countries_
    for (const ProductRecord& r : records) {
        auto found = byIndex.find(r.country);
        if (found == byIndex.end()) {
            Country c;
            c.index = r.country;
            c.caption = knownCountry(r.country) ? tv::fromWire(func32_Get_CountrName(r.country))
                                                : unknownCountryCaption(r.country);
            c.ticked = false;
            countries_.push_back(std::move(c));
            found = byIndex.emplace(r.country, countries_.size() - 1).first;
        }
        Country& country = countries_[found->second];
        auto city = std::find_if(country.cities.begin(), country.cities.end(),
                                 [&](const City& c) { return c.name == r.city; });
        if (city == country.cities.end()) {
            // The name stays empty and only the caption gets the placeholder text, so setCity can
            // still match r.city.
            country.cities.push_back({r.city, r.city.isEmpty() ? noCityCaption() : r.city, false});
            city = country.cities.end() - 1;
        }
        // Records that are hidden, shown and hidden leave the box ticked: one shown product is
        // enough.
        city->ticked = city->ticked || r.visible;
        country.ticked = country.ticked || r.visible;
    }
    for (Country& c : countries_) {
        std::stable_sort(c.cities.begin(), c.cities.end(), [](const City& a, const City& b) {
            if (a.name.isEmpty() != b.name.isEmpty())
                return a.name.isEmpty();
            return lessBytes(a.name, b.name);
        });
    }
    // Unknown indices such as -1 and -3 land after all known countries, as -3 then -1. Equal
    // captions fall back to the index, which keeps the order definite.
    std::stable_sort(countries_.begin(), countries_.end(), [](const Country& a, const Country& b) {
        const bool ka = knownCountry(a.index), kb = knownCountry(b.index);
        if (ka != kb)
            return ka;
        if (!ka)
            return a.index < b.index;
        return lessBytes(a.caption, b.caption) || (a.caption == b.caption && a.index < b.index);
    });
}

void LocationTree::setCountry(size_t country, bool on, std::vector<ProductRecord>& records,
                              std::vector<bool>& countryFilter)
{
    if (country >= countries_.size())
        return;
    Country& c = countries_[country];
    c.ticked = on;
    for (City& city : c.cities)
        city.ticked = on;
    if (knownCountry(c.index))
        setFlag(countryFilter, c.index, on);
    for (ProductRecord& r : records) {
        if (r.country == c.index)
            r.visible = on;
    }
}

void LocationTree::setCity(size_t country, size_t city, bool on,
                           std::vector<ProductRecord>& records)
{
    if (country >= countries_.size() || city >= countries_[country].cities.size())
        return;
    const Country& c = countries_[country];
    City& target = countries_[country].cities[city];
    target.ticked = on;
    for (ProductRecord& r : records) {
        // Both parts must match, since two countries may have cities of the same name.
        if (r.country == c.index && r.city == target.name)
            r.visible = on;
    }
}

void LocationTree::setAll(bool on, std::vector<ProductRecord>& records,
                          std::vector<bool>& countryFilter)
{
    for (Country& c : countries_) {
        c.ticked = on;
        for (City& city : c.cities)
            city.ticked = on;
        if (knownCountry(c.index))
            setFlag(countryFilter, c.index, on);
    }
    for (ProductRecord& r : records)
        r.visible = on;
}

} // namespace tv::client
