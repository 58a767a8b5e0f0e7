#pragma once
// "Add to List": the viewer's card stored in the address book file, a new Tovlet in name
// order, a known one (same Tovlet number, any letter case) updated in place.

#include "IdCard.h"
#include "tv/AddressBook.h"

#include <QStringList>

namespace tv::id
{

// The most characters a record line of the book holds, its line end included.
constexpr int kRecordLineMax = 255;

// The address record a card becomes: an empty First or Last name is "Anonymous", a "^" in a
// value becomes "~" (it would end the field early), every value cut to its field's width,
// and the longest values shortened further until the record's line fits kRecordLineMax (the
// Tovlet number is never cut). `shortened` gets the labels of the values cut.
AddressRecord cardRecord(const IdCard& card, QStringList* shortened = nullptr);

enum class CardInBook { No, Yes, Unreadable };
// Whether the book holds a record with the card's number; a card without a number is
// known by a record without one that has its nickname and names.
CardInBook findCard(const QString& bookPath, const IdCard& card);

enum class ExistingCard { Update, Keep };
enum class AddResult { Added, Updated, Kept, Failed };
// Reads the book afresh (a missing file is an empty book), then adds or, for a known
// Tovlet, updates (or keeps) its record, and rewrites the file. Failed, writing nothing, when
// the file is there but cannot be read or cannot be written.
AddResult addCard(const QString& bookPath, const IdCard& card, ExistingCard existing,
                  QStringList* shortened = nullptr);

} // namespace tv::id
