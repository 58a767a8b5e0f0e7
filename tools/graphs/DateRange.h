#pragma once
// The chosen date range: a start and an end day number, both inclusive.

namespace tv::graphs
{

struct DateRange {
    int start = 0;
    int end = 0;

    // The range between two dates in whichever order they were picked: an end before the
    // start swaps the two.
    static DateRange ordered(int first, int second)
    {
        return first <= second ? DateRange{first, second} : DateRange{second, first};
    }
    bool swapped(int first, int second) const { return first > second; }

    bool contains(int dayNumber) const { return dayNumber >= start && dayNumber <= end; }
    // What the window shows as "%d days".
    int interval() const { return end - start; }

    friend bool operator==(const DateRange&, const DateRange&) = default;
};

} // namespace tv::graphs
