#pragma once
// The order of the messages center's list when a column header is clicked. The first click on
// a column sorts Type with read messages before new ones and, within a status, voice before
// text; Name by nickname without regard to case from Z to A; Date by year, month and day as
// numbers, oldest first. Every further click on the same column reverses its direction.

#include "MessageList.h"

#include <vector>

namespace tv::messages
{

enum class SortColumn { Type = 0, Name = 1, Date = 2 };

// Sorts the entries by the column; `reversed` flips the first-click direction.
void sortEntries(std::vector<const MessageEntry*>& entries, SortColumn column, bool reversed);

// Remembers each column's next direction.
class SortState
{
public:
    // The direction for this click on the column (false: the first-click direction), and flips
    // it for the next click.
    bool click(SortColumn column);

private:
    bool reversed_[3] = {false, false, false};
};

} // namespace tv::messages
