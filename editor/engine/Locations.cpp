/*
 * Keeps the list of countries and their cities in memory, reads and writes it as a compact binary
 * file, and edits it under the limits. The file starts with the default pair, followed by each
 * country's key, index and city count and then that many id and name records. A city id carries
 * its country: id / 100 is the country key, so parse, freeCityId and addCity all rely on that
 * relation. Lookups run through country and city, and the removals refuse the default so that it
 * keeps pointing at an existing city. Edits reach the disk when save is called.
 */
#include "Locations.h"

#include "tv/Caret.h"
#include "tv/TextFile.h"

#include <Tv_Countries.h>

#include <QFile>
#include <QtEndian>

namespace tv::editor
{

namespace
{

// Room for limit::CityName bytes, 31, and a terminating zero.
constexpr int kNameField = 32;

void putInt(QByteArray& out, qint32 value)
{
    char b[4];
    qToLittleEndian<qint32>(value, b);
    out.append(b, 4);
}

// Walks over the bytes with a bounds check before each read. A read that does not fit returns
// nullopt and leaves the position where it was. take returns a view into the source, so the source
// must outlive it.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : bytes_(bytes) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    qsizetype left() const { return bytes_.size() - pos_; }
    std::optional<qint32> integer()
    {
        if (left() < 4)
            return std::nullopt;
        const qint32 v = qFromLittleEndian<qint32>(bytes_.data() + pos_);
        pos_ += 4;
        return v;
    }
    std::optional<QByteArrayView> take(qsizetype n)
    {
        if (left() < n)
            return std::nullopt;
        QByteArrayView v = bytes_.sliced(pos_, n);
        pos_ += n;
        return v;
    }

private:
    QByteArrayView bytes_;
    qsizetype pos_ = 0;
};

QString cutName(const QString& name)
{
    return name.left(limit::CityName);
}

} // namespace

bool Locations::parse(QByteArrayView bytes)
{
    countries_.clear();
    Reader in(bytes);
    const auto defKey = in.integer();
    const auto defCity = in.integer();
    if (!defKey || !defCity)
        return false;
    default_ = {*defKey, *defCity};
    // A damaged file keeps what was read before the damage: a country is taken only when
    // its key is new and in range, a city only when its id belongs to its country and is
    // new. Counts are never trusted beyond the bytes that are there.
    QSet<int> seenIds;
    while (!in.atEnd()) {
        const auto key = in.integer();
        const auto index = in.integer();
        const auto count = in.integer();
        // A city record takes 36 bytes, so with 80 bytes left a count of 3 is refused, since 80 /
        // 36 is 2. Dividing the bytes left, rather than multiplying the count, cannot overflow on
        // a huge count.
        if (!key || !index || !count || *count < 0 || *count > in.left() / (4 + kNameField))
            break;
        Country c;
        c.key = *key;
        c.index = *index;
        // An unusable country is not skipped outright: its cities are still read below, so that
        // the reader stands at the next country afterwards.
        const bool usable = c.key >= 0 && c.key < limit::Countries && !country(c.key) &&
                            int(countries_.size()) < limit::Countries && c.index >= 0 &&
                            c.index < func32_Get_CountrNameNum();
        for (int i = 0; i < *count; ++i) {
            const auto id = in.integer();
            const auto name = in.take(kNameField);
            if (!id || !name)
                break;
            qsizetype end = name->indexOf('\0');
            if (end < 0 || end > limit::CityName)
                end = limit::CityName;
            City city{*id, tv::fromWire(name->first(end))};
            // Id 305 belongs to key 3. The test for negative ids is needed because division rounds
            // toward zero: -5 / 100 is 0 and would pass for key 0.
            if (usable && city.id / 100 == c.key && city.id >= 0 && !seenIds.contains(city.id) &&
                int(c.cities.size()) < limit::Cities) {
                seenIds.insert(city.id);
                c.cities.push_back(std::move(city));
            }
        }
        if (usable)
            countries_.push_back(std::move(c));
    }
    repairDefault();
    return !countries_.empty();
}

// When no country has a city, the default becomes {0, 0}, which is not in the list. load checks
// for that case, and addCity ends it with the first city added.
void Locations::repairDefault()
{
    if (contains(default_))
        return;
    // The stored default is gone: the first city of the list stands in.
    for (const Country& c : countries_) {
        if (!c.cities.empty()) {
            default_ = {c.key, c.cities.front().id};
            return;
        }
    }
    default_ = {};
}

QByteArray Locations::serialize() const
{
    QByteArray out;
    putInt(out, default_.countryKey);
    putInt(out, default_.cityId);
    for (const Country& c : countries_) {
        putInt(out, c.key);
        putInt(out, c.index);
        putInt(out, qint32(c.cities.size()));
        for (const City& city : c.cities) {
            putInt(out, city.id);
            // The cut is in bytes of the converted name. Padding to 32 then gives each record the
            // same length and a zero at the end.
            QByteArray name = tv::toWire(city.name).left(limit::CityName);
            name.resize(kNameField, '\0');
            out += name;
        }
    }
    return out;
}

// The single city gets id 0 under key 0, which fits the id / 100 rule, so the result can be read
// back by parse. An index outside the country table falls back to its last entry.
void Locations::resetTo(int countryIndex, const QString& cityName)
{
    countries_.clear();
    if (countryIndex < 0 || countryIndex >= func32_Get_CountrNameNum())
        countryIndex = func32_Get_CountrNameNum() - 1; // "n/a"
    Country c;
    c.key = 0;
    c.index = countryIndex;
    c.cities.push_back(City{0, cutName(cityName)});
    countries_.push_back(std::move(c));
    default_ = {0, 0};
}

bool Locations::load(const QString& path, int identityCountry, const QString& identityCity)
{
    if (QFile::exists(path)) {
        const auto bytes = readFile(path);
        // parse also accepts countries that have no cities, and then there is no valid default.
        // The extra test sends such a file to the reset as well.
        if (bytes && parse(*bytes) && contains(default_))
            return true;
    }
    // The reset comes before the save, so the list is usable in memory even when writing fails.
    resetTo(identityCountry, identityCity);
    return save(path);
}

bool Locations::save(const QString& path) const
{
    return writeBinaryFile(path, serialize());
}

bool Locations::setDefault(Location location)
{
    if (!contains(location))
        return false;
    default_ = location;
    return true;
}

const Country* Locations::country(int key) const
{
    for (const Country& c : countries_)
        if (c.key == key)
            return &c;
    return nullptr;
}

Country* Locations::countryMut(int key)
{
    return const_cast<Country*>(country(key));
}

const City* Locations::city(Location location) const
{
    const Country* c = country(location.countryKey);
    if (!c)
        return nullptr;
    for (const City& city : c->cities)
        if (city.id == location.cityId)
            return &city;
    return nullptr;
}

// Lets a pair whose city was removed still lead to a location. The default is returned without a
// check of its own.
Location Locations::resolve(Location location) const
{
    return contains(location) ? location : default_;
}

QString Locations::text(Location location) const
{
    const City* city = this->city(location);
    const Country* c = country(location.countryKey);
    if (!city || !c)
        return {};
    // Both values go in with one arg call, so a city name that itself contains "%2" is not
    // expanded a second time.
    return QStringLiteral("%1, %2").arg(city->name, tv::fromWire(func32_Get_CountrName(c->index)));
}

std::optional<int> Locations::freeCountryKey(const QSet<int>& usedKeys) const
{
    for (int key = 0; key < limit::Countries; ++key)
        if (!country(key) && !usedKeys.contains(key))
            return key;
    return std::nullopt;
}

std::optional<int> Locations::freeCityId(int key, const QSet<int>& usedIds) const
{
    const Country* c = country(key);
    if (!c)
        return std::nullopt;
    // Key 3 covers ids 300 to 399. An id in usedIds is passed over even when no city in the list
    // has it.
    for (int id = key * 100; id < key * 100 + 100; ++id) {
        if (usedIds.contains(id))
            continue;
        bool taken = false;
        for (const City& city : c->cities)
            taken = taken || city.id == id;
        if (!taken)
            return id;
    }
    return std::nullopt;
}

// The index is stored as given; hasCountryIndex tells a caller beforehand whether the list already
// has it. Inserting at the front moves the other countries, so pointers from country or city do
// not survive this call.
std::optional<int> Locations::addCountry(int countryIndex, const QSet<int>& usedKeys)
{
    if (int(countries_.size()) >= limit::Countries)
        return std::nullopt;
    const auto key = freeCountryKey(usedKeys);
    if (!key)
        return std::nullopt;
    Country c;
    c.key = *key;
    c.index = countryIndex;
    countries_.insert(countries_.begin(), std::move(c));
    return key;
}

bool Locations::hasCountryIndex(int countryIndex) const
{
    for (const Country& c : countries_)
        if (c.index == countryIndex)
            return true;
    return false;
}

CityNameCheck Locations::checkCityName(int key, const QString& text, int exceptId,
                                       QString* trimmed) const
{
    qsizetype b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    const QString name = text.mid(b, e - b);
    // Set before any verdict, so the caller gets the name for a refused one too, and not yet cut
    // to 31 characters.
    if (trimmed)
        *trimmed = name;
    if (name.isEmpty() || name.compare(u"New City", Qt::CaseInsensitive) == 0)
        return CityNameCheck::Cancel;
    if (hasReservedChars(name))
        return CityNameCheck::Reserved;
    if (const Country* c = country(key)) {
        // Compared in the cut form because that is how names are stored: two names that differ
        // only after the 31st character would end up equal. With an unknown key there is nothing
        // to compare, and the answer is Ok.
        const QString cut = cutName(name);
        for (const City& city : c->cities)
            if (city.id != exceptId && city.name.compare(cut, Qt::CaseInsensitive) == 0)
                return CityNameCheck::Duplicate;
    }
    return CityNameCheck::Ok;
}

// Id 412 is accepted under key 4 and refused under key 5. The name is not checked here;
// checkCityName does that separately.
bool Locations::addCity(int key, int id, const QString& name)
{
    Country* c = countryMut(key);
    if (!c || int(c->cities.size()) >= limit::Cities || id / 100 != key || city({key, id}))
        return false;
    c->cities.insert(c->cities.begin(), City{id, cutName(name)});
    // A list without cities has no valid default, so its first city takes that place.
    if (!contains(default_))
        default_ = {key, id};
    return true;
}

// The id stays the same, so pairs that refer to the city remain valid.
bool Locations::renameCity(Location location, const QString& name)
{
    City* city = const_cast<City*>(this->city(location));
    if (!city)
        return false;
    city->name = cutName(name);
    return true;
}

// The country's cities go with it. Refusing the default's country therefore also protects the
// default city.
bool Locations::removeCountry(int key)
{
    if (key == default_.countryKey)
        return false;
    for (auto it = countries_.begin(); it != countries_.end(); ++it) {
        if (it->key == key) {
            countries_.erase(it);
            return true;
        }
    }
    return false;
}

// The country stays in the list even when its last city is removed.
bool Locations::removeCity(Location location)
{
    if (location == default_)
        return false;
    Country* c = countryMut(location.countryKey);
    if (!c)
        return false;
    for (auto it = c->cities.begin(); it != c->cities.end(); ++it) {
        if (it->id == location.cityId) {
            c->cities.erase(it);
            return true;
        }
    }
    return false;
}

// The number fills %1 first, then the noun replaces each %2, so 100 and "cities" begin with "A
// limit of 100 cities encountered!".
QString limitMessage(int limit, const QString& noun)
{
    return QStringLiteral("A limit of %1 %2 encountered!\nTo add %2 you must first delete one or "
                          "more %2.")
        .arg(limit)
        .arg(noun);
}

QString limitTitle(const QString& noun)
{
    // Only the first letter changes: "countries" gives "Countries Limit".
    return noun.left(1).toUpper() + noun.mid(1) + QStringLiteral(" Limit");
}

} // namespace tv::editor
