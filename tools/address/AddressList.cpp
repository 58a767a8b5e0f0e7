/*
 * Holds the address book in memory between a load and a save, with entries addressed by key and
 * card row. Loading also collects the numbers it saw; saving reads the file again and merges in
 * records whose number is not among them. That is how an erased entry stays gone while another
 * program's new card survives. load() has to run before save(), or the file's own numbers would
 * all count as new.
 */
#include "AddressList.h"

#include <QFileInfo>

namespace tv::address
{

namespace
{

constexpr const char* kLabels[kCardRows] = {
    "First",      "Last",    "Email", "Web Site", "Home Phone", "Cellular Phone", "Fax",
    "Work Phone", "Address", "City",  "State",    "Zip",        "Country"};

constexpr int kTypedMax = 258;

} // namespace

QString cardRowLabel(int row)
{
    return row >= 0 && row < kCardRows ? QString::fromLatin1(kLabels[row]) : QString();
}

AddressField cardRowField(int row)
{
    // Rows are offsets from First, so the enumerators must run in the order of kLabels. The caller
    // checks the range.
    return AddressField(row + int(AddressField::First));
}

AddressList::AddressList(QString path) : path_(std::move(path))
{
}

AddressBookStatus AddressList::load()
{
    AddressBookFile book = loadAddressBook(path_, AddressReader::Book);
    status_ = book.status;
    entries_ = std::move(book.records);
    known_.clear();
    nextKey_ = 1;
    for (const AddressRecord& r : entries_) {
        known_.insert(r[AddressField::Number].toLower());
        // One past the highest key: entries 1, 2 and 3 leave 4 for the next merged card.
        nextKey_ = std::max(nextKey_, r.key + 1);
    }
    return status_;
}

// The pointer leads into entries_, so a load(), an erase() or a merging save() can make it stale.
const AddressRecord* AddressList::find(int key) const
{
    for (const AddressRecord& r : entries_)
        if (r.key == key)
            return &r;
    return nullptr;
}

bool AddressList::setValue(int key, int row, const QString& typed)
{
    if (row < 0 || row >= kCardRows)
        return false;
    for (AddressRecord& r : entries_) {
        if (r.key != key)
            continue;
        QString value = typed.left(kTypedMax);
        value.replace(u'^', u'~');
        // an untouched value (as the modify window shows it) stays as it was loaded, however
        // wide
        QString shown = r[cardRowField(row)].left(kTypedMax);
        shown.replace(u'^', u'~');
        // Both sides went through the same cut, so a loaded value of 300 characters still equals
        // its own text at 258 and set() is not reached.
        if (value != shown)
            r.set(cardRowField(row), value);
        return true;
    }
    return false;
}

bool AddressList::erase(int key)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->key == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

AddressList::SaveResult AddressList::save()
{
    if (status_ == AddressBookStatus::Unreadable)
        return SaveResult::Refused;
    // Cards added meanwhile by the ID viewer: numbers this program has never seen.
    if (QFileInfo::exists(path_)) {
        const AddressBookFile now = loadAddressBook(path_, AddressReader::Book);
        for (AddressRecord added : now.records) {
            const QString number = added[AddressField::Number].toLower();
            if (number.isEmpty() || known_.contains(number))
                continue;
            // Remembered at once, so a number that occurs twice in the file is merged once.
            known_.insert(number);
            added.key = nextKey_++;
            const size_t at = addressInsertPosition(entries_, added[AddressField::Last],
                                                    added[AddressField::First]);
            entries_.insert(entries_.begin() + qsizetype(at), std::move(added));
        }
    }
    if (!saveAddressBook(path_, entries_))
        return SaveResult::Failed;
    status_ = AddressBookStatus::Loaded;
    return SaveResult::Saved;
}

} // namespace tv::address
