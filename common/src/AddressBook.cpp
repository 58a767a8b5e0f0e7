/*
 * Turns the address book's text, one line per record with a leading ':' and a '^' after each
 * field, into AddressRecord values and back. loadAddressBook reads the file and hands its bytes to
 * parseAddressBook; saveAddressBook goes the other way through formatAddressBook and
 * writeTextFile, which supplies the CRLF. The searches run over the parsed vector in its order and
 * ignore case, and addressInsertPosition expects that vector to be sorted by last name, then first
 * name.
 */
#include "tv/AddressBook.h"

#include "tv/Caret.h"
#include "tv/InstallRoot.h"
#include "tv/TextFile.h"

#include <QFileInfo>

namespace tv
{

namespace
{

// Indexed by the AddressField value, so the widths must stay in the order of that enum.
constexpr int kWidths[kAddressFieldCount] = {127, 127, 127, 51,  255, 19,  19, 19,
                                             19,  254, 127, 127, 49,  127, 14};

} // namespace

int addressFieldWidth(AddressField field)
{
    return kWidths[size_t(field)];
}

void AddressRecord::set(AddressField f, const QString& value)
{
    // Cuts in UTF-16 units. Values set here keep to their field's width, while those from
    // parseAddressBook may be longer.
    fields[size_t(f)] = value.left(addressFieldWidth(f));
}

std::vector<AddressRecord> parseAddressBook(QByteArrayView bytes, AddressReader reader)
{
    std::vector<AddressRecord> records;
    int lineNumber = 0;
    int taken = 0;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // A last line without a line end still counts as a line.
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        start = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        ++lineNumber;
        if (reader == AddressReader::Viewer && !line.startsWith(':'))
            continue;
        ++taken;

        AddressRecord record;
        // For the lines ":a^", "x" and ":b^" the Viewer skips "x" and gives keys 1 and 2; the Book
        // reader takes all three and gives 1, 2 and 3.
        record.key = reader == AddressReader::Book ? lineNumber : taken;
        // Skips the first character whatever it is; only the Viewer has checked that it is a
        // colon.
        qsizetype pos = line.isEmpty() ? 0 : 1;
        for (int f = 0; f < kAddressFieldCount && pos < line.size(); ++f) {
            qsizetype stop = line.indexOf('^', pos);
            if (stop < 0)
                stop = line.size();
            // kept as read: a value that is wider than its field goes back unchanged
            record.fields[size_t(f)] = fromWire(line.sliced(pos, stop - pos));
            // With ":Doe^Ann^" the first field ends at 4, the second starts at 5, and 9 equals the
            // size, so the loop ends and the other fields stay empty.
            pos = stop + 1;
        }
        records.push_back(std::move(record));
    }
    return records;
}

QByteArray formatAddressBook(const std::vector<AddressRecord>& records)
{
    QByteArray out;
    for (const AddressRecord& r : records) {
        out += ':';
        for (const QString& field : r.fields) {
            out += toWire(field);
            out += '^';
        }
        out += '\n';
    }
    return out;
}

QString addressBookPath()
{
    return dataDir() + QStringLiteral("/Ad.tvr");
}

AddressBookFile loadAddressBook(const QString& path, AddressReader reader)
{
    AddressBookFile book;
    if (!QFileInfo::exists(path)) {
        book.status = AddressBookStatus::Missing;
        return book;
    }
    const std::optional<QByteArray> bytes = readFile(path);
    // A folder exists too, so it is reported as Unreadable and not as Missing.
    if (!bytes || !QFileInfo(path).isFile()) {
        book.status = AddressBookStatus::Unreadable;
        return book;
    }
    book.status = AddressBookStatus::Loaded;
    book.records = parseAddressBook(*bytes, reader);
    return book;
}

bool saveAddressBook(const QString& path, const std::vector<AddressRecord>& records)
{
    return writeTextFile(path, formatAddressBook(records));
}

std::optional<size_t> findAddressByNumber(const std::vector<AddressRecord>& records,
                                          const QString& number)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i][AddressField::Number].compare(number, Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

size_t addressInsertPosition(const std::vector<AddressRecord>& records, const QString& last,
                             const QString& first)
{
    for (size_t i = 0; i < records.size(); ++i) {
        const int byLast = records[i][AddressField::Last].compare(last, Qt::CaseInsensitive);
        if (byLast > 0)
            return i;
        // An equal name goes in front of the one already there. With Doe/Ann and Doe/Cid, a new
        // Doe/Bob gets position 1.
        if (byLast == 0 && records[i][AddressField::First].compare(first, Qt::CaseInsensitive) >= 0)
            return i;
    }
    return records.size();
}

} // namespace tv
