#pragma once
// The address book program's entries: loaded once from Ad.tvr, edited in memory, written
// back on "Update". Keys are the line numbers the entries were read from and never change
// while the program runs.

#include "tv/AddressBook.h"

#include <QSet>
#include <QString>

#include <vector>

namespace tv::address
{

// The 13 rows of the card list, in order, and the field each row shows.
constexpr int kCardRows = 13;
QString cardRowLabel(int row);
AddressField cardRowField(int row);

class AddressList
{
public:
    explicit AddressList(QString path = addressBookPath());

    // Reads the file; a missing file is an empty book.
    AddressBookStatus load();
    AddressBookStatus status() const { return status_; }

    const std::vector<AddressRecord>& entries() const { return entries_; }
    const AddressRecord* find(int key) const;

    // Stores a typed value into the entry's card row (0 "First" .. 12 "Country"): cut to 258
    // characters, every "^" turned into "~", then to the field's width. False for an unknown
    // key or row.
    bool setValue(int key, int row, const QString& typed);

    // Forgets the entry; the file changes only on save().
    bool erase(int key);

    enum class SaveResult { Saved, Failed, Refused };
    // Writes every entry in order. Records that another program (the ID viewer) added to the
    // file since it was read are taken in first, at their place in name order, so they are
    // not lost; their keys follow the highest key so far. Refused when the file was there
    // but could not be read: writing would wipe what it holds.
    SaveResult save();

private:
    QString path_;
    AddressBookStatus status_ = AddressBookStatus::Missing;
    std::vector<AddressRecord> entries_;
    QSet<QString> known_; // Tovlet numbers (lower case) read or erased so far
    int nextKey_ = 1;
};

} // namespace tv::address
