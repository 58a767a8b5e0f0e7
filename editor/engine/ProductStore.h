#pragma once
// Everything the editor keeps on disk, in one place: the product list (Www/Pra.tvr), the
// locations (Data/Loc.tvr) and the two logs of what the service holds (Data/sitemz.dat,
// Data/sfilez.dat), with the rules that tie them together. No windows: questions to the
// user go through a callback, messages come back as results.

#include "FilesLog.h"
#include "Locations.h"
#include "ProductList.h"
#include "PublishedLog.h"

#include <QList>
#include <QString>

#include <functional>

namespace tv::editor
{

// Questions the store may ask while checking a product for publication.
enum class Question {
    PageMissing,    // "Invalid Product Page"
    PictureMissing, // "Invalid Product Page Image"
};
QString questionText(Question q);
QString questionTitle(Question q);
// True for Yes.
using Asker = std::function<bool(Question)>;

enum class ToggleResult {
    Unadvertised,
    Advertised,
    LimitReached, // text::advertiseLimit(), title text::kEditorTitle
    Refused,      // the user said No to a question
};

struct StoreLoad {
    PraRead pra = PraRead::Ok; // Error: "An error occurred when reading data" ("File Read Error")
    bool locationsOk = true;
};

class ProductStore
{
public:
    // The folders the files live in (the install root's Www and Data by default).
    ProductStore();
    ProductStore(QString wwwDir, QString dataDir);

    QString wwwDir() const { return www_; }
    QString dataDir() const { return data_; }
    QString praPath() const;
    QString pronPath() const;
    QString locationsPath() const;
    QString publishedLogPath() const;
    QString filesLogPath() const;
    // Data/sfinal.dat: present while a synchronisation that began has not finished its
    // final uploads (Id.tvr, index.htm, Pron.tvr), so the next run makes them.
    QString finalOwedPath() const;
    bool finalUploadsOwed() const;
    bool setFinalUploadsOwed(bool owed);

    // Logs, locations (created from the identity when missing), then Pra.tvr.
    StoreLoad load(const QString& nickname, int identityCountry, const QString& identityCity);
    const QString& nickname() const { return nickname_; }

    ProductList& list() { return list_; }
    const ProductList& list() const { return list_; }
    Locations& locations() { return locations_; }
    const Locations& locations() const { return locations_; }
    PublishedLog& publishedLog() { return published_; }
    const PublishedLog& publishedLog() const { return published_; }
    FilesLog& filesLog() { return files_; }
    const FilesLog& filesLog() const { return files_; }

    // A new product: for sale, advertised while fewer than 20 are, at the default location.
    ProductRecord newProduct() const;

    // Validates, and when the record is new or differs from the stored one (`index`, -1 for
    // new) stamps the date and change bits, stores it and rewrites Pra.tvr. Returns the
    // problem that stopped it, if any; `*stored` receives the record's index.
    std::optional<Problem> commit(ProductRecord record, int index, int* stored = nullptr);

    ToggleResult toggleAdvertised(int index, const Asker& ask);
    // Clears bits 4-6 and sets them again as the service's state asks; false when the
    // user refused. Page and picture of a missing file are cleared from the record.
    bool publicationCheck(ProductRecord& record, const Asker& ask) const;

    // Removes the records (store indexes, any order) and rewrites Pra.tvr once.
    void remove(QList<int> indexes);
    // The list changed (a commit, a toggle, a delete, a synchronisation's flags): Pra.tvr
    // is rewritten at once, whole, through a new file and a rename, so that a crash loses
    // at most the change under way. False when it could not be written (then the list
    // stays dirty and the save-failure callback has been told).
    bool listChanged();
    // Writes Pra.tvr when the list differs from it.
    bool saveIfDirty();
    bool savePra();
    // Told the path of Pra.tvr whenever writing it fails (read-only folder, full disk).
    void onSaveFailed(std::function<void(const QString& path)> callback)
    {
        saveFailed_ = std::move(callback);
    }
    bool saveLocations() const;

    // Whether a file of Www is the one the service holds.
    bool published(const QString& file) const;
    bool fileExists(const QString& file) const;

    // Locations: removing moves the products there to the default location.
    bool removeCountry(int key);
    bool removeCity(Location city);
    std::optional<int> addCountry(int countryIndex);
    std::optional<int> newCityId(int key) const;

private:
    QString www_, data_;
    QString nickname_;
    ProductList list_;
    Locations locations_;
    PublishedLog published_;
    FilesLog files_;
    std::function<void(const QString&)> saveFailed_;
};

} // namespace tv::editor
