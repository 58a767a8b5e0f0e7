#include "MessageSort.h"
#include "tv/CodePage.h"

#include <algorithm>
#include <tuple>

namespace tv::messages
{

namespace
{

// A decimal field as a number; what is not a number sorts first.
long long numeric(const QByteArray& field)
{
    bool ok = false;
    const long long v = field.toLongLong(&ok);
    return ok ? v : -1;
}

// The first-click order as "a comes before b".
bool before(const MessageEntry& a, const MessageEntry& b, SortColumn column)
{
    switch (column) {
    case SortColumn::Type:
        // Read (";") before new (":"), voice before text.
        return std::make_tuple(a.isNew(), a.isText()) < std::make_tuple(b.isNew(), b.isText());
    case SortColumn::Name:
        return tv::fromWire(a.name.nickname)
                   .compare(tv::fromWire(b.name.nickname), Qt::CaseInsensitive) > 0;
    case SortColumn::Date:
        return std::make_tuple(numeric(a.name.year), numeric(a.name.month), numeric(a.name.day)) <
               std::make_tuple(numeric(b.name.year), numeric(b.name.month), numeric(b.name.day));
    }
    return false;
}

} // namespace

void sortEntries(std::vector<const MessageEntry*>& entries, SortColumn column, bool reversed)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const MessageEntry* a, const MessageEntry* b) {
                         return reversed ? before(*b, *a, column) : before(*a, *b, column);
                     });
}

bool SortState::click(SortColumn column)
{
    bool& r = reversed_[static_cast<int>(column)];
    const bool now = r;
    r = !r;
    return now;
}

} // namespace tv::messages
