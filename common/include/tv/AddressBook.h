#pragma once
// The address book file Ad.tvr in the Data folder: one record a line, ":" and 15 fields each
// ended by "^". The address book program and the ID viewer both read and rewrite it.

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tv
{

enum class AddressField {
    Nickname,
    First,
    Last,
    Email,
    WebSite,
    HomePhone,
    CellularPhone,
    Fax,
    WorkPhone,
    Address,
    City,
    State,
    Zip,
    Country,
    Number,
};
constexpr int kAddressFieldCount = 15;

// The most characters a field keeps; longer values are cut to it.
int addressFieldWidth(AddressField field);

struct AddressRecord {
    // The sequence number of its line in the file when it was read; never written.
    int key = 0;
    std::array<QString, kAddressFieldCount> fields;

    const QString& operator[](AddressField f) const { return fields[size_t(f)]; }
    // Stores the value cut to the field's width.
    void set(AddressField f, const QString& value);
    bool hasEmail() const { return !(*this)[AddressField::Email].isEmpty(); }
    bool hasWeb() const { return !(*this)[AddressField::WebSite].isEmpty(); }
};

// The address book program takes every line as a record; the ID viewer only lines that
// begin with ":". Either way the first character of a taken line is the ":" and is skipped,
// and each field runs to the next "^" or the end of the line.
enum class AddressReader { Book, Viewer };

// Records in file order. Keys count every line (Book) or the taken lines (Viewer), from 1.
// Fields missing from a short line are empty; text after the 15th field is ignored; a long
// line stays one record. Values are kept as read, so what nobody changed is written back as
// it was loaded.
std::vector<AddressRecord> parseAddressBook(QByteArrayView bytes, AddressReader reader);

// Every record as ":f1^...^f15^" and a line feed, in order.
QByteArray formatAddressBook(const std::vector<AddressRecord>& records);

// <root>/Data/Ad.tvr
QString addressBookPath();

enum class AddressBookStatus {
    Loaded,
    Missing,    // no file: an empty book
    Unreadable, // there, but cannot be read: an empty book that must not overwrite it
};

struct AddressBookFile {
    AddressBookStatus status = AddressBookStatus::Missing;
    std::vector<AddressRecord> records;
};

AddressBookFile loadAddressBook(const QString& path, AddressReader reader);
// Rewrites the whole file (CRLF line ends) through a temporary file; false when it cannot
// be written, the old file then stays as it was.
bool saveAddressBook(const QString& path, const std::vector<AddressRecord>& records);

// The record with that Tovlet number, compared without regard to letter case.
std::optional<size_t> findAddressByNumber(const std::vector<AddressRecord>& records,
                                          const QString& number);

// Where a new record with these names goes to keep the book in name order: before the first
// record whose Last name sorts after `last`, or whose Last name is equal and whose First name
// sorts equal to or after `first` (without regard to letter case); else at the end.
size_t addressInsertPosition(const std::vector<AddressRecord>& records, const QString& last,
                             const QString& first);

} // namespace tv
