/*
 * Turns an ID card into an address book record and stores it in the book file. findCard only
 * looks, while addCard loads the whole book, replaces or inserts one record in memory and writes
 * all of it back. Both search by number and load the file anew, so nothing is held between calls.
 */
#include "CardBook.h"

namespace tv::id
{

namespace
{

const QString kAnonymous = QStringLiteral("Anonymous");

std::optional<size_t> findNumber(const std::vector<AddressRecord>& records, const QString& number)
{
    if (number.isEmpty())
        return std::nullopt;
    return findAddressByNumber(records, number);
}

} // namespace

AddressRecord cardRecord(const IdCard& card)
{
    AddressRecord record;
    auto put = [&record](AddressField field, QString value) {
        value.replace(u'^', u'~');
        record.set(field, value);
    };
    put(AddressField::Nickname, card.nickname);
    // Relies on AddressField listing the fields from First on in the order of the card's rows: row
    // 0 is First, row 12 Country.
    for (int row = 0; row < kCardValues; ++row)
        put(AddressField(int(AddressField::First) + row), card.value(row));
    // Runs after the loop, which would otherwise put the empty names back.
    for (AddressField name : {AddressField::First, AddressField::Last})
        if (record[name].isEmpty())
            put(name, kAnonymous);
    put(AddressField::Number, card.number);
    return record;
}

CardInBook findCard(const QString& bookPath, const IdCard& card)
{
    const AddressBookFile book = loadAddressBook(bookPath, AddressReader::Viewer);
    if (book.status == AddressBookStatus::Unreadable)
        return CardInBook::Unreadable;
    return findNumber(book.records, card.number) ? CardInBook::Yes : CardInBook::No;
}

AddResult addCard(const QString& bookPath, const IdCard& card, ExistingCard existing)
{
    AddressBookFile book = loadAddressBook(bookPath, AddressReader::Viewer);
    if (book.status == AddressBookStatus::Unreadable)
        return AddResult::Failed;
    AddressRecord record = cardRecord(card);
    AddResult result = AddResult::Added;
    if (const std::optional<size_t> at = findNumber(book.records, card.number)) {
        if (existing == ExistingCard::Keep)
            return AddResult::Kept;
        // The new record comes from the card alone, so the old one's key is carried over before it
        // is replaced.
        record.key = book.records[*at].key;
        book.records[*at] = std::move(record);
        result = AddResult::Updated;
    } else {
        // Placed by the names as the card has them ("Anonymous" is only what gets written).
        const size_t place = addressInsertPosition(book.records, card.value(1), card.value(0));
        book.records.insert(book.records.begin() + qsizetype(place), std::move(record));
    }
    return saveAddressBook(bookPath, book.records) ? result : AddResult::Failed;
}

} // namespace tv::id
