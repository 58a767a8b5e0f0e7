#pragma once
// The user's locations: "My Countries" (at most 20) and under each its cities (at most 100),
// one city being the default location. Kept in Data/Loc.tvr; products refer to a location by
// the pair (country key, city id), which also travels in Pra.tvr and sitemz.dat.

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tv::editor
{

struct City {
    int id = 0;
    QString name;
};

struct Country {
    int key = 0;
    int index = 0;            // into the country table
    std::vector<City> cities; // new cities at the front
};

namespace limit
{
constexpr int Countries = 20;
constexpr int Cities = 100;
constexpr int CityName = 31;
} // namespace limit

// A pair (country key, city id).
struct Location {
    int countryKey = 0;
    int cityId = 0;
    bool operator==(const Location&) const = default;
};

enum class CityNameCheck {
    Ok,
    Cancel,    // empty or "New City": the edit is dropped
    Reserved,  // holds "^" or "#"
    Duplicate, // another city of the country has it, ignoring case
};

class Locations
{
public:
    // Loc.tvr's bytes; false when they do not hold a usable list (the list is then empty).
    bool parse(QByteArrayView bytes);
    QByteArray serialize() const;

    // Reads the file, creating it from the identity's country index and city first when it
    // is missing or holds no usable list. False when it could neither be read nor created;
    // the list is then the identity's location in memory only.
    bool load(const QString& path, int identityCountry, const QString& identityCity);
    bool save(const QString& path) const;
    void resetTo(int countryIndex, const QString& cityName);

    const std::vector<Country>& countries() const { return countries_; }
    Location defaultLocation() const { return default_; }
    bool setDefault(Location location);

    const Country* country(int key) const;
    const City* city(Location location) const;
    bool contains(Location location) const { return city(location) != nullptr; }
    // The pair itself when it is in the list, else the default location.
    Location resolve(Location location) const;

    // "%s, %s" of city name and country name.
    QString text(Location location) const;

    // The smallest key in 0-19 that no country uses and `usedKeys` (keys the published log
    // refers to) does not hold; nullopt when there is none.
    std::optional<int> freeCountryKey(const QSet<int>& usedKeys) const;
    // The smallest id in key*100 to key*100+99 that no city of the country uses and
    // `usedIds` does not hold; nullopt when there is none.
    std::optional<int> freeCityId(int key, const QSet<int>& usedIds) const;

    // A new country at the front of the list with no cities; nullopt at the limit or when
    // no key is free.
    std::optional<int> addCountry(int countryIndex, const QSet<int>& usedKeys);
    bool hasCountryIndex(int countryIndex) const;

    // Trims blanks and tabs and checks a city name for the country with `key`; `exceptId` is
    // the city being renamed (-1 for a new one). The trimmed name goes to `trimmed`.
    CityNameCheck checkCityName(int key, const QString& text, int exceptId,
                                QString* trimmed = nullptr) const;
    // A new city at the front of its country (name cut to 31 characters).
    bool addCity(int key, int id, const QString& name);
    bool renameCity(Location location, const QString& name);

    // Removing the default country or city is refused.
    bool removeCountry(int key);
    bool removeCity(Location location);

private:
    Country* countryMut(int key);
    void repairDefault();

    std::vector<Country> countries_; // new countries at the front
    Location default_;
};

// "A limit of %u %s encountered!..." with the plural noun ("countries", "cities"), and its
// title "%s Limit" with the noun capitalised.
QString limitMessage(int limit, const QString& noun);
QString limitTitle(const QString& noun);

} // namespace tv::editor
