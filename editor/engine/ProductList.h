#pragma once
// The user's product list: records in list order (new ones at the front), the record and
// advertised counters, and the dirty flag that tells whether Pra.tvr is behind. Also the
// two text files that carry it: Www/Pra.tvr and Www/Pron.tvr.

#include "Locations.h"
#include "ProductRecord.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace tv::editor
{

enum class PraRead {
    Ok,    // read (damaged single records may have been dropped)
    Error, // the structure broke off; the records read before stay
};

// The field a validation problem points at.
enum class ProductField { None, Name, Price, WebSite };

struct Problem {
    QString message;
    QString title;
    ProductField field = ProductField::None;
};

class ProductList
{
public:
    const std::vector<ProductRecord>& records() const { return records_; }
    std::vector<ProductRecord>& recordsForSync() { return records_; }
    int count() const { return int(records_.size()); }
    int advertisedCount() const;
    const ProductRecord& at(int i) const { return records_.at(size_t(i)); }
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty = true) { dirty_ = dirty; }

    void add(const ProductRecord& record); // at the front
    void replace(int i, const ProductRecord& record);
    void remove(int i);
    void clear();
    // First record with this category id and this name ignoring case, other than `except`.
    int find(const QString& name, int category, int except = -1) const;

    // The checks before a commit; `except` is the record being changed (-1 for a new one).
    std::optional<Problem> validate(const ProductRecord& record, int except) const;

    // Moves every record located as `matches` says to `to`; advertised ones get the
    // record-changed bit. Returns how many moved.
    template <typename Pred> int relocate(Pred matches, Location to)
    {
        int moved = 0;
        for (ProductRecord& r : records_) {
            if (!matches(Location{r.countryKey, r.cityId}))
                continue;
            r.countryKey = to.countryKey;
            r.cityId = to.cityId;
            if (r.advertised())
                r.flags |= flag::RecordChanged;
            ++moved;
        }
        if (moved)
            dirty_ = true;
        return moved;
    }
    bool refersTo(int countryKey, int cityId = -1) const;

    // Pra.tvr. Records go to the front as they are read (a load reverses the file's order);
    // locations not in `locations` become its default. An absent file is Ok and empty.
    PraRead parsePra(QByteArrayView bytes, const Locations& locations);
    PraRead loadPra(const QString& path, const Locations& locations);
    QByteArray serializePra(const QString& nickname) const;
    // After a successful write the list is no longer dirty.
    bool savePra(const QString& path, const QString& nickname);

private:
    std::vector<ProductRecord> records_;
    bool dirty_ = false;
};

// Pron.tvr: the count of distinct category ids among `published`, then each id in
// ascending order, each after CR LF; no line end after the last.
QByteArray pronBytes(const std::vector<ProductRecord>& published);
bool writePron(const QString& path, const std::vector<ProductRecord>& published);

// The texts the user sees for validation problems and limits.
namespace text
{
QString reservedChars();  // "The character(s) \"^#\" are reserved ..."
QString advertiseLimit(); // "Sorry! but no more than 20 items may be advertised."
inline const char* kEditorTitle = "Product List Editor";
} // namespace text

} // namespace tv::editor
