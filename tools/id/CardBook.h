#pragma once
// "Add to List": the viewer's card stored in the address book file, a new Tovlet in name
// order, a known one (same Tovlet number, any letter case) updated in place.

#include "IdCard.h"
#include "tv/AddressBook.h"

namespace tv::id
{

// The address record a card becomes: an empty First or Last name is "Anonymous", a "^" in a
// value becomes "~" (it would end the field early), every value cut to its field's width.
AddressRecord cardRecord(const IdCard& card);

enum class CardInBook { No, Yes, Unreadable };
// Whether the book holds a record with the card's number. A card without a number is never
// found.
CardInBook findCard(const QString& bookPath, const IdCard& card);

enum class ExistingCard { Update, Keep };
enum class AddResult { Added, Updated, Kept, Failed };
// Reads the book afresh (a missing file is an empty book), then adds or, for a known
// Tovlet, updates (or keeps) its record, and rewrites the file. Failed, writing nothing, when
// the file is there but cannot be read or cannot be written.
AddResult addCard(const QString& bookPath, const IdCard& card, ExistingCard existing);

} // namespace tv::id
