/*
 * Turns an ID card into an address book record and stores it in the book file. cardRecord shapes
 * the values to the book's limits, and findCard and addCard both search with that shaped record,
 * so a value that was cut or had its "^" replaced still matches what an earlier run wrote. Nothing
 * is held between calls: both load the file anew, so findCard's answer can be out of date by the
 * time addCard runs, and addCard decides again for itself.
 */
#include "CardBook.h"

#include <algorithm>

namespace tv::id
{

namespace
{

const QString kAnonymous = QStringLiteral("Anonymous");

// The book's record of the card's Tovlet; without a number, one without a number that has
// the card's nickname and names, so that the same card is not added again and again.
std::optional<size_t> findKnown(const std::vector<AddressRecord>& records,
                                const AddressRecord& card)
{
    // A number decides alone: when the book lacks it, the card counts as new even if a record has
    // the same names.
    const QString& number = card[AddressField::Number];
    if (!number.isEmpty())
        return findAddressByNumber(records, number);
    for (size_t i = 0; i < records.size(); ++i) {
        const AddressRecord& r = records[i];
        if (r[AddressField::Number].isEmpty() &&
            r[AddressField::Nickname] == card[AddressField::Nickname] &&
            r[AddressField::First] == card[AddressField::First] &&
            r[AddressField::Last] == card[AddressField::Last])
            return i;
    }
    return std::nullopt;
}

QString fieldLabel(AddressField field)
{
    if (field == AddressField::Nickname)
        return QStringLiteral("Nickname");
    if (field == AddressField::Number)
        return QStringLiteral("Tovlet Number");
    // Relies on the fields from First on running in the order of the card's rows: First gives row
    // 0.
    return idCardLabel(int(field) - int(AddressField::First));
}

// ":" and every field with its "^", and the line end.
qsizetype lineLength(const AddressRecord& r)
{
    qsizetype n = 1 + kAddressFieldCount + 1;
    for (const QString& f : r.fields)
        n += f.size();
    return n;
}

} // namespace

AddressRecord cardRecord(const IdCard& card, QStringList* shortened)
{
    AddressRecord record;
    auto put = [&record](AddressField field, QString value) {
        value.replace(u'^', u'~');
        record.set(field, value);
    };
    put(AddressField::Nickname, card.nickname);
    for (int row = 0; row < kCardValues; ++row)
        put(AddressField(int(AddressField::First) + row), card.value(row));
    for (AddressField name : {AddressField::First, AddressField::Last})
        if (record[name].isEmpty())
            put(name, kAnonymous);
    put(AddressField::Number, card.number);

    // Replacing "^" keeps the length, so a stored value shorter than the card's was cut to its
    // field's width. The placeholder name is not reported.
    QList<AddressField> cut;
    for (int f = 0; f < kAddressFieldCount; ++f) {
        const QString& given = f == int(AddressField::Nickname) ? card.nickname
                               : f == int(AddressField::Number)
                                   ? card.number
                                   : card.value(f - int(AddressField::First));
        if (record.fields[size_t(f)].size() < given.size() && !given.isEmpty() &&
            record.fields[size_t(f)] != kAnonymous)
            cut << AddressField(f);
    }
    // Too long for one line of the book: the longest value gives up a character at a time.
    while (lineLength(record) > kRecordLineMax) {
        // The strict comparison leaves a tie to the earlier field, so equally long values shrink
        // in turn: 60 and 60 become 59 and 60, then 59 and 59. A line three characters over the
        // limit takes three passes.
        size_t longest = 0;
        for (size_t f = 0; f < record.fields.size(); ++f)
            if (f != size_t(AddressField::Number) &&
                record.fields[f].size() > record.fields[longest].size())
                longest = f;
        record.fields[longest].chop(1);
        if (!cut.contains(AddressField(longest)))
            cut << AddressField(longest);
    }
    if (shortened) {
        // The shortening loop appends fields as it cuts them; sorting brings the labels back into
        // field order.
        std::sort(cut.begin(), cut.end());
        for (AddressField f : cut)
            *shortened << fieldLabel(f);
    }
    return record;
}

CardInBook findCard(const QString& bookPath, const IdCard& card)
{
    const AddressBookFile book = loadAddressBook(bookPath, AddressReader::Viewer);
    if (book.status == AddressBookStatus::Unreadable)
        return CardInBook::Unreadable;
    return findKnown(book.records, cardRecord(card)) ? CardInBook::Yes : CardInBook::No;
}

AddResult addCard(const QString& bookPath, const IdCard& card, ExistingCard existing,
                  QStringList* shortened)
{
    AddressBookFile book = loadAddressBook(bookPath, AddressReader::Viewer);
    if (book.status == AddressBookStatus::Unreadable)
        return AddResult::Failed;
    AddressRecord record = cardRecord(card, shortened);
    AddResult result = AddResult::Added;
    if (const std::optional<size_t> at = findKnown(book.records, record)) {
        // Leaves before the save, so the file is untouched, though `shortened` is already filled.
        if (existing == ExistingCard::Keep)
            return AddResult::Kept;
        // The new record takes over the old one's key and place; changed names do not move it.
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
