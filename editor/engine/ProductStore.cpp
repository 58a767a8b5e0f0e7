/*
 * Ties the product list to its files and to the logs of what the service holds. load() must run
 * first, as it fills the logs, the locations and the list that the other methods consult. Edits
 * then go through commit(), toggleAdvertised(), remove() or the removal of a location, which
 * change the list in memory and end in listChanged() to write it out. The logs are only read here,
 * to decide which change bits a record needs and which location keys are taken.
 */
#include "ProductStore.h"

#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QFile>

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace tv::editor
{

QString questionText(Question q)
{
    switch (q) {
    case Question::PageMissing:
        return QStringLiteral("The Product Page file belonging to this product is missing.\n"
                              "Program has removed the invalid entry from product.\n"
                              "Do you still want to publish this product?");
    case Question::PictureMissing:
        return QStringLiteral("The image file belonging to this product's page is missing.\n"
                              "Program has removed the invalid entry from product.\n"
                              "Do you still want to publish this product?");
    }
    return {};
}

QString questionTitle(Question q)
{
    return q == Question::PageMissing ? QStringLiteral("Invalid Product Page")
                                      : QStringLiteral("Invalid Product Page Image");
}

ProductStore::ProductStore() : ProductStore(tv::wwwDir(), tv::dataDir())
{
}

ProductStore::ProductStore(QString wwwDir, QString dataDir)
    : www_(std::move(wwwDir)), data_(std::move(dataDir))
{
}

QString ProductStore::praPath() const
{
    return www_ + QStringLiteral("/Pra.tvr");
}
QString ProductStore::pronPath() const
{
    return www_ + QStringLiteral("/Pron.tvr");
}
QString ProductStore::locationsPath() const
{
    return data_ + QStringLiteral("/Loc.tvr");
}
QString ProductStore::publishedLogPath() const
{
    return data_ + QStringLiteral("/sitemz.dat");
}
QString ProductStore::filesLogPath() const
{
    return data_ + QStringLiteral("/sfilez.dat");
}
QString ProductStore::finalOwedPath() const
{
    return data_ + QStringLiteral("/sfinal.dat");
}

bool ProductStore::finalUploadsOwed() const
{
    // Only the existence of the file counts; its content is never read.
    return QFileInfo::exists(finalOwedPath());
}

bool ProductStore::setFinalUploadsOwed(bool owed)
{
    // Asking for the state that already holds succeeds without touching the disk.
    if (!owed)
        return !QFileInfo::exists(finalOwedPath()) || QFile::remove(finalOwedPath());
    return finalUploadsOwed() || writeBinaryFile(finalOwedPath(), "1");
}

StoreLoad ProductStore::load(const QString& nickname, int identityCountry,
                             const QString& identityCity)
{
    StoreLoad result;
    nickname_ = nickname;
    published_ = PublishedLog::load(publishedLogPath());
    files_ = FilesLog::load(filesLogPath());
    // The locations come before the list because loadPra() is handed them.
    result.locationsOk = locations_.load(locationsPath(), identityCountry, identityCity);
    list_.clear();
    result.pra = list_.loadPra(praPath(), locations_);
    // Whatever loading did to the dirty mark is dropped here, so saveIfDirty() writes nothing
    // until the list changes again.
    list_.setDirty(false);
    return result;
}

ProductRecord ProductStore::newProduct() const
{
    ProductRecord r;
    // 10 is Advertised (8) plus for sale (2). With 19 advertised products the new one gets 10,
    // with 20 it gets 2.
    r.flags = list_.advertisedCount() < limit::MaxAdvertised ? 10u : 2u;
    const Location at = locations_.defaultLocation();
    r.countryKey = at.countryKey;
    r.cityId = at.cityId;
    return r;
}

bool ProductStore::published(const QString& file) const
{
    return files_.holdsFile(www_, file);
}

bool ProductStore::fileExists(const QString& file) const
{
    return !file.isEmpty() && QFileInfo(www_ + u'/' + file).isFile();
}

std::optional<Problem> ProductStore::commit(ProductRecord record, int index, int* stored)
{
    if (auto problem = list_.validate(record, index))
        return problem;
    // An index outside the list counts as new, not as an error.
    const bool isNew = index < 0 || index >= list_.count();
    if (!isNew) {
        const ProductRecord& old = list_.at(index);
        // The flags are compared as well, since sameContent() ignores the advertised and change
        // bits. An unchanged record returns before the date is stamped, so its date and the file
        // stay as they are.
        if (old.flags == record.flags && old.sameContent(record)) {
            if (stored)
                *stored = index;
            return std::nullopt;
        }
    }
    record.updated = todayUtc();
    if (record.advertised()) {
        record.flags |= flag::RecordChanged;
        // A page chosen with "Select..." (or any page the service does not hold as it is
        // now) goes up like a picture does.
        if (record.hasPage() && !published(record.page))
            record.flags |= flag::PageChanged;
        if (record.hasPicture() && !published(record.picture))
            record.flags |= flag::PictureChanged;
    }
    if (isNew) {
        list_.add(record);
        // A new record is reported at index 0, which relies on add() putting it at the front of
        // the list.
        index = 0;
    } else {
        list_.replace(index, record);
    }
    if (stored)
        *stored = index;
    // The result is dropped: nullopt means the list holds the record, while a failed write is
    // reported only through the onSaveFailed() callback.
    listChanged();
    return std::nullopt;
}

// Works directly on `r`, and fields are cleared before the question is asked, so they stay cleared
// even when the user refuses. Callers that must keep the old record pass a copy.
bool ProductStore::publicationCheck(ProductRecord& r, const Asker& ask) const
{
    r.flags &= ~flag::PublishBits;
    if (r.hasPage()) {
        if (!fileExists(r.page)) {
            r.page.clear();
            // The picture goes with the page; a picture is looked at only when the product has a
            // page.
            r.picture.clear();
            if (!ask(Question::PageMissing))
                return false;
        } else {
            if (!published(r.page))
                r.flags |= flag::PageChanged;
            if (r.hasPicture()) {
                if (!fileExists(r.picture)) {
                    r.picture.clear();
                    if (!ask(Question::PictureMissing))
                        return false;
                } else if (!published(r.picture)) {
                    r.flags |= flag::PictureChanged;
                }
            }
        }
    }
    // Compared last, so that a page or picture cleared above counts as a difference from the
    // logged record. A product the log doesn't know under this name and category is always marked
    // changed.
    const ProductRecord* logged = published_.find(r.name, r.category);
    if (!logged || !logged->sameContent(r))
        r.flags |= flag::RecordChanged;
    return true;
}

ToggleResult ProductStore::toggleAdvertised(int index, const Asker& ask)
{
    // A copy, which reaches the list only through replace(). `index` must be valid, as it is not
    // checked here.
    ProductRecord r = list_.at(index);
    if (r.advertised()) {
        r.flags &= ~(flag::Advertised | flag::PublishBits);
        list_.replace(index, r);
        listChanged();
        return ToggleResult::Unadvertised;
    }
    // Tested before publicationCheck(), so the user is asked nothing when the limit already rules
    // the product out.
    if (list_.advertisedCount() >= limit::MaxAdvertised)
        return ToggleResult::LimitReached;
    // A refusal leaves the stored record as it was, cleared fields included.
    if (!publicationCheck(r, ask))
        return ToggleResult::Refused;
    r.flags |= flag::Advertised;
    list_.replace(index, r);
    listChanged();
    return ToggleResult::Advertised;
}

void ProductStore::remove(QList<int> indexes)
{
    // Highest first, so that a removal does not shift the indexes still to come. For 2, 5, 2 the
    // order is 5, 2, 2, and `last` skips the second 2, which would otherwise delete the record
    // that moved into that place.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    int last = -1;
    for (int i : indexes) {
        if (i != last && i >= 0 && i < list_.count())
            list_.remove(i);
        last = i;
    }
    listChanged();
}

bool ProductStore::listChanged()
{
    // Marked dirty before the write, so that after a failure saveIfDirty() tries again.
    list_.setDirty();
    return savePra();
}

bool ProductStore::saveIfDirty()
{
    return !list_.dirty() || savePra();
}

bool ProductStore::savePra()
{
    if (list_.savePra(praPath(), nickname_))
        return true;
    if (saveFailed_)
        saveFailed_(praPath());
    return false;
}

bool ProductStore::saveLocations() const
{
    return locations_.save(locationsPath());
}

bool ProductStore::removeCountry(int key)
{
    if (!locations_.removeCountry(key))
        return false;
    // The default location is fetched after the removal, so it is chosen from what remains.
    // Pra.tvr is rewritten only if a product moved; saveLocations() is not called here.
    if (list_.relocate([key](Location l) { return l.countryKey == key; },
                       locations_.defaultLocation()))
        listChanged();
    return true;
}

bool ProductStore::removeCity(Location city)
{
    if (!locations_.removeCity(city))
        return false;
    if (list_.relocate([city](Location l) { return l == city; }, locations_.defaultLocation()))
        listChanged();
    return true;
}

std::optional<int> ProductStore::addCountry(int countryIndex)
{
    return locations_.addCountry(countryIndex, published_.countryKeys());
}

std::optional<int> ProductStore::newCityId(int key) const
{
    // The logged city ids are passed without regard to country, so `key` does not narrow them.
    return locations_.freeCityId(key, published_.cityIds());
}

} // namespace tv::editor
