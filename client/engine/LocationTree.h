#pragma once
// The location filter's model: the countries and cities of a product list, each with a
// check mark, and what a check does to the products and to the per-country filter flags.
// Countries are told apart by their index, never by their names, so countries whose names
// sort across each other ("Guinea", "Guinea Equatorial", "Guinea-Bissau") keep their own
// cities.

#include "Records.h"

#include <QString>
#include <vector>

namespace tv::client
{

class LocationTree
{
public:
    struct City {
        QString name; // empty: the products that name no city
        QString caption;
        bool ticked = true;
    };
    struct Country {
        int index = 0; // the product's country index, known to the country table or not
        QString caption;
        bool ticked = true;
        std::vector<City> cities; // in ascending byte order, the products without a city first
    };

    // The caption of products without a city and of a country index the table lacks.
    static QString noCityCaption();
    static QString unknownCountryCaption(int index);

    // Lists every country index and every (country, city) of `records`. Countries follow
    // their names in ascending byte order, unknown indices after them by number. A box is
    // ticked when one of the products it covers is shown.
    explicit LocationTree(const std::vector<ProductRecord>& records);

    const std::vector<Country>& countries() const { return countries_; }

    // A check on a country: its cities follow, every product of that index is shown or
    // hidden, and the country's filter flag (which decides for products arriving later)
    // takes the new state when the index is one of the table's.
    void setCountry(size_t country, bool on, std::vector<ProductRecord>& records,
                    std::vector<bool>& countryFilter);
    // A check on a city: the products of that country index and city are shown or hidden.
    void setCity(size_t country, size_t city, bool on, std::vector<ProductRecord>& records);
    // "Select All" / "Deselect All": every box, every product and the filter flags of the
    // listed countries.
    void setAll(bool on, std::vector<ProductRecord>& records, std::vector<bool>& countryFilter);

private:
    std::vector<Country> countries_;
};

} // namespace tv::client
