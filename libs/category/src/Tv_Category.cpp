// The category catalogue: constant tables of roots and entries and their lookups.
//
// Ordinal 0 is "Zoth" (id 0, no root). Root r owns the ordinals S(r)+1 .. S(r)+count(r),
// S(r) being the sum of the counts of the roots before it. The entries of root 6
// ("Country Specific") are the countries 0-235 of Tv_Countries, read from that library so
// that there is one copy of those names. Names are exact, blanks and punctuation included.

#include "Tv_Category.h"

#include "Tv_Countries.h"

#include <array>
#include <cstddef>
#include <cstdio>

namespace {

constexpr int kRootCount = 22;
// Counts ordinal 0 as well, so valid ordinals run to kEntryCount - 1, and the 22 roots together
// own 433 entries.
constexpr int kEntryCount = 434;
constexpr const char* kNoSuchRoot = "No Such Root";
constexpr const char* kZoth = "Zoth";
// Size in bytes including the closing zero, so a full name holds at most 199 characters.
constexpr int kFullNameSize = 200;

// One root of the catalogue. It does not store its ordinals: they follow from its position in
// kRoots and the counts before it.
struct Root {
    const char* name;
    // Kept apart from the name list because the country root has no list here; for the other roots
    // the assertions below compare the two.
    int count;
    // Either 0 or 1; func32_Get_MaxToEdit counts the roots where it is exactly 1.
    int editable;
    const char* const* entries; // count names; nullptr for the country root
};

// root 0, ordinal 1
constexpr const char* kRoot0Entries[] = {
    "Tovera Meeting Place",
};
// root 1, ordinals 2-13
constexpr const char* kRoot1Entries[] = {
    "Art",
    "Books and Magazines",
    "Coins and Currency",
    "Entertainment Memorabilia",
    "Ethnic",
    "Furniture",
    "Miniatures",
    "Miscellaneous",
    "Models",
    "Sport Memorabilia",
    "Stamps",
    "Watches and Jewelry",
};
// root 2, ordinals 14-21
constexpr const char* kRoot2Entries[] = {
    "Babies",
    "Jewelry",
    "Kids",
    "Men",
    "Shoes",
    "Teens",
    "Wedding",
    "Women",
};
// root 3, ordinals 22-34
constexpr const char* kRoot3Entries[] = {
    "Audio Visual Equipment",
    "CD's, Records and Tapes",
    "D.J. and Karaoke Equipment",
    "DVD, Video, and Laser Disc Players",
    "DVD's, Video Cassettes and Laser Discs",
    "Hi-fi Systems and Accessories",
    "Miscellaneous",
    "Musical Instruments",
    "Photographing Accessories",
    "Recording and Studios",
    "Scopes and Binoculars",
    "Still and Video Cameras and Accessories",
    "Televisions and Satellite Equipment",
};
// root 4, ordinals 35-44
constexpr const char* kRoot4Entries[] = {
    "Biographies",
    "Business and Finance",
    "Computers and Internet",
    "Fiction",
    "Hobbies",
    "History",
    "Magazines",
    "Miscellaneous",
    "Reference",
    "Science Fiction",
};
// root 5, ordinals 45-53
constexpr const char* kRoot5Entries[] = {
    "Accessories (Modems, Printers, Scanners, etc.)",
    "Domain Names",
    "Games",
    "Hardware (Components, Desktops, Handhelds, Laptops, etc.)",
    "Hardware Support",
    "Literature",
    "Miscellaneous",
    "Software",
    "Software Support",
};
// root 7, ordinals 290-294
constexpr const char* kRoot7Entries[] = {
    "Books",
    "Distance Learning",
    "Enrichment Courses",
    "Kids' Homework",
    "Private Tutoring",
};
// root 8, ordinals 295-300
constexpr const char* kRoot8Entries[] = {
    "Ballet",
    "Concerts",
    "Festivals",
    "Movies",
    "Sports",
    "Theater",
};
// root 9, ordinals 301-305
constexpr const char* kRoot9Entries[] = {
    "Classes",
    "Workshops",
    "Events",
    "Entertainment",
    "Tech events",
};
// root 10, ordinals 306-313
constexpr const char* kRoot10Entries[] = {
    "Executive Gifts",
    "Flowers and Bouquets",
    "Gift Baskets and Sets",
    "Gift Certificates",
    "Greeting Cards",
    "Party Supplies",
    "Thematic Gifts",
    "Wedding Supplies",
};
// root 11, ordinals 314-320
constexpr const char* kRoot11Entries[] = {
    "Books",
    "Catering Services",
    "Courses",
    "Home Grown Products",
    "Recipes",
    "Supplies",
    "Wines",
};
// root 12, ordinals 321-327
constexpr const char* kRoot12Entries[] = {
    "Alternative Medicine",
    "Diet and Nutrition",
    "Equipment",
    "Services",
    "Senior Health",
    "Support Groups",
    "Training",
};
// root 13, ordinals 328-342
constexpr const char* kRoot13Entries[] = {
    "Amateur Radio",
    "Arts and Crafts",
    "Army and Navy",
    "Astrology",
    "Astronomy",
    "Gardening",
    "Ideas and Patents",
    "Magic",
    "Miscellaneous",
    "Music",
    "Photography",
    "Quilting, Knitting and Sewing",
    "Rocks and Minerals",
    "Scientific Equipment",
    "Toys and Games",
};
// root 14, ordinals 343-357
constexpr const char* kRoot14Entries[] = {
    "Appliances",
    "Baby Accessories",
    "Bath and Bedrooms",
    "Do-It-Yourself",
    "Furniture",
    "Home Services (Technicians, Security, etc.)",
    "Housware",
    "Kitchen",
    "Lawn and Garden Equipment",
    "Lighting",
    "Miscellaneous",
    "Nurseries and Supplies",
    "Office Equipment and Furniture",
    "Office Supplies",
    "Pools, Saunas and Spas",
};
// root 15, ordinals 358-367
constexpr const char* kRoot15Entries[] = {
    "Academic/Educators",
    "Administrative",
    "Executive/Managerial",
    "Hi-Tech",
    "Miscellaneous",
    "Professional (Doctors, Lawyers, Nurses, etc.)",
    "Sales/Marketing",
    "Summer Jobs",
    "Temp Jobs",
    "Training",
};
// root 16, ordinals 368-376
constexpr const char* kRoot16Entries[] = {
    "Animal Training",
    "Aquarium Equipment and Fish",
    "Birds",
    "Boarding and Veterinary Services",
    "Exotic Animals",
    "Farm Animals",
    "Grooming",
    "House Pets",
    "Pet Supplies and Accessories",
};
// root 17, ordinals 377-382
constexpr const char* kRoot17Entries[] = {
    "Apartments",
    "Houses",
    "Mortgage and Financing",
    "Small Business, Office and Commercial",
    "Properties",
    "Rooms",
};
// root 18, ordinals 383-391
constexpr const char* kRoot18Entries[] = {
    "Accessories and Equipment",
    "Air Sports",
    "Board Games",
    "Contact Sports",
    "Fitness",
    "Individual Sports",
    "Racing",
    "Team Sports",
    "Water and Snow Sports",
};
// root 19, ordinals 392-406
constexpr const char* kRoot19Entries[] = {
    "Animals",
    "Astrology",
    "Cool Vacations",
    "Dating",
    "Electronics",
    "Games",
    "Hobbies",
    "Homework",
    "Ideas and Patents",
    "Jobs",
    "Jokes",
    "Movies",
    "Music",
    "Sport",
    "Surprises",
};
// root 20, ordinals 407-419
constexpr const char* kRoot20Entries[] = {
    "Aviation",
    "Bicycle",
    "Boats",
    "Cars",
    "Car Pool",
    "Classics",
    "Commercial",
    "Insurance and Finance",
    "Maintenance and Service",
    "Motorcycles",
    "Parts and Accessories",
    "Road Services",
    "RV's",
};
// root 21, ordinals 420-433
constexpr const char* kRoot21Entries[] = {
    "Airline Reservations",
    "Car/RV Rentals",
    "Cruises",
    "Day Trips and Tours",
    "Holiday Insurance",
    "Home Exchange",
    "Hotels and Accommodations",
    "Information Services",
    "Miscellaneous",
    "Outdoor and Equipment",
    "Time Sharing",
    "Travel Literature",
    "Travel Partners",
    "Vacation Deals",
};

// The position in this table is the root index that callers pass, and the running sum of the
// counts fixes the ordinals. Adding an entry to a root shifts the ordinals of all later roots, so
// kEntryCount and kIdRuns have to change with it, or existing ids would move to other names.
constexpr Root kRoots[kRootCount] = {
    {"Tovera", 1, 0, kRoot0Entries}, // 0
    {"Antiques and Collectibles", 12, 1, kRoot1Entries}, // 1
    {"Apparel", 8, 1, kRoot2Entries}, // 2
    {"Audio and Video", 13, 1, kRoot3Entries}, // 3
    {"Books", 10, 1, kRoot4Entries}, // 4
    {"Computers and Internet", 9, 1, kRoot5Entries}, // 5
    {"Country Specific", 236, 1, nullptr}, // 6
    {"Education and Training", 5, 1, kRoot7Entries}, // 7
    {"Entertainment Tickets", 6, 1, kRoot8Entries}, // 8
    {"Events", 5, 1, kRoot9Entries}, // 9
    {"Flowers, Gifts and Occasions", 8, 1, kRoot10Entries}, // 10
    {"Food and Beverages", 7, 1, kRoot11Entries}, // 11
    {"Health and Beauty ", 7, 1, kRoot12Entries}, // 12
    {"Hobbies", 15, 1, kRoot13Entries}, // 13
    {"Home, Garden and Office", 15, 1, kRoot14Entries}, // 14
    {"Jobs", 10, 1, kRoot15Entries}, // 15
    {"Pets and Animals", 9, 1, kRoot16Entries}, // 16
    {"Real Estate", 6, 1, kRoot17Entries}, // 17
    {"Sports", 9, 1, kRoot18Entries}, // 18
    {"Teen Zone", 15, 1, kRoot19Entries}, // 19
    {"Transportation", 13, 1, kRoot20Entries}, // 20
    {"Travel", 14, 1, kRoot21Entries}, // 21
};

// Index of "Country Specific" in kRoots. Its entries are looked up in the countries library, so
// code that reads an entry list must test for this root first.
constexpr int kCountryRoot = 6;

// Each root's own name list, where it has one, holds exactly `count` names.
template <std::size_t N>
constexpr bool holds(int root, const char* const (&)[N])
{
    // N comes from the array type, so a name added or dropped without changing the count stops the
    // build instead of shifting ordinals or reading past a list.
    return kRoots[root].count == static_cast<int>(N);
}
// Root 6 is absent because it has no list of its own; the next assertion checks it separately.
static_assert(holds(0, kRoot0Entries) && holds(1, kRoot1Entries) && holds(2, kRoot2Entries)
              && holds(3, kRoot3Entries) && holds(4, kRoot4Entries) && holds(5, kRoot5Entries)
              && holds(7, kRoot7Entries) && holds(8, kRoot8Entries) && holds(9, kRoot9Entries)
              && holds(10, kRoot10Entries) && holds(11, kRoot11Entries)
              && holds(12, kRoot12Entries) && holds(13, kRoot13Entries)
              && holds(14, kRoot14Entries) && holds(15, kRoot15Entries)
              && holds(16, kRoot16Entries) && holds(17, kRoot17Entries)
              && holds(18, kRoot18Entries) && holds(19, kRoot19Entries)
              && holds(20, kRoot20Entries) && holds(21, kRoot21Entries));
// The country root lists the countries 0-235 (all but the last, "n/a").
static_assert(kRoots[kCountryRoot].count == 236 && kRoots[kCountryRoot].entries == nullptr);

// First ordinal of each root: S(r) + 1.
constexpr std::array<int, kRootCount + 1> kRootStart = [] {
    // One slot more than there are roots: the last holds the end of the final root, so the range
    // of root r is kRootStart[r] up to but not including kRootStart[r + 1], with no special case
    // for root 21.
    std::array<int, kRootCount + 1> s{};
    // Starts at 1 because ordinal 0 belongs to no root. The starts then run 1, 2, 14, 22, 35, 45
    // and 54; the 236 countries take 54-289, so root 7 starts at 290.
    int next = 1;
    for (int r = 0; r < kRootCount; ++r) {
        s[r] = next;
        next += kRoots[r].count;
    }
    s[kRootCount] = next;
    return s;
}();
// The end slot is one past the last ordinal, 433 + 1 = 434, which is why it is compared with the
// entry count including ordinal 0.
static_assert(kRootStart[kRootCount] == kEntryCount, "root counts must add up to 433");

// Ordinal to id, by runs: ordinals first..last carry ids firstId, firstId+1, ...
struct IdRun {
    // First ordinal of the run; it must be one more than the last ordinal of the run before.
    int first;
    // Last ordinal of the run, itself included, so a run of one entry has first equal to last.
    int last;
    // Id of the first ordinal; the others in the run count up from it.
    int firstId;
};
// Within a run the id differs from the ordinal by a fixed amount: ordinals 2-294 have ids 1-293,
// and ordinals 358-367 have ids 294-303. The runs are listed by ordinal, so their ids jump back
// and forth.
constexpr IdRun kIdRuns[] = {
    {0, 0, 0},         // "Zoth"
    {1, 1, 427},       // "Tovera Meeting Place"
    {2, 294, 1},
    {295, 300, 304},
    {301, 305, 428},
    {306, 357, 310},
    {358, 367, 294},
    {368, 410, 362},
    {411, 411, 433},   // "Car Pool"
    {412, 433, 405},
};

// The id of every ordinal. The runs must cover 0-433 in order, and the ids must be unique
// and lie in 0-433.
constexpr std::array<int, kEntryCount> kIds = [] {
    // Built at compile time, where reaching a throw is a compile error. A mistake in the runs
    // therefore stops the build and cannot surface while a program runs.
    std::array<int, kEntryCount> ids{};
    int ordinal = 0;
    for (const IdRun& run : kIdRuns) {
        // The counter stands one past the previous run here, so both a gap and an overlap are
        // caught.
        if (run.first != ordinal)
            throw "id runs must follow each other";
        // The counter is not reset between runs. For ordinal 297, in the run starting at 295 with
        // id 304, the id is 304 + 2 = 306.
        for (; ordinal <= run.last; ++ordinal)
            ids[ordinal] = run.firstId + (ordinal - run.first);
    }
    // Catches runs that stop early, which would leave the remaining entries with id 0.
    if (ordinal != kEntryCount)
        throw "id runs must end at the last ordinal";
    // There are as many ordinals as permitted ids, so when no id repeats, each id from 0 to 433 is
    // used exactly once.
    std::array<bool, kEntryCount> seen{};
    for (int id : ids) {
        // The range tests come first because the id is then used as an index into seen.
        if (id < 0 || id >= kEntryCount || seen[id])
            throw "ids must be unique and lie in 0-433";
        seen[id] = true;
    }
    return ids;
}();

// The root that owns `ordinal`, or -1 (ordinal 0 and ordinals outside 1-433).
int rootOf(int ordinal)
{
    // The ranges are half open and adjoin, so at most one root matches. Ordinal 14 is outside root
    // 1 (2 up to 14) and inside root 2 (14 up to 22).
    for (int r = 0; r < kRootCount; ++r)
        if (ordinal >= kRootStart[r] && ordinal < kRootStart[r + 1])
            return r;
    // Callers must test for this before they index kRoots or kRootStart with the result.
    return -1;
}

} // namespace

extern "C" {

int func32_Get_RootNum(void) { return kRootCount; }

const char* func32_Get_RootName(int root)
{
    // Both ends are tested because the index is a signed int from outside the library; a negative
    // one would read before the table.
    if (root < 0 || root >= kRootCount)
        return kNoSuchRoot;
    return kRoots[root].name;
}

int func32_Get_CatNum(int root)
{
    if (root < 0 || root >= kRootCount)
        return 0;
    return kRoots[root].count;
}

int func32_Get_IsNotReadOnly(int root)
{
    if (root < 0 || root >= kRootCount)
        return 0;
    return kRoots[root].editable;
}

int func32_Get_MaxToEdit(void)
{
    // Counted from the table, so it follows a change of the flags. Only root 0 has the flag at 0,
    // which gives 21.
    int n = 0;
    for (const Root& root : kRoots)
        if (root.editable == 1)
            ++n;
    return n;
}

int func32_Get_CatNumAll(void) { return kEntryCount; }

const char* func32_Get_CatName(int ordinal)
{
    // Must come before the root lookup: ordinal 0 has no root and would otherwise give the empty
    // string like an invalid ordinal.
    if (ordinal == 0)
        return kZoth;
    const int r = rootOf(ordinal);
    // Reached for negative ordinals and for those from 434 up.
    if (r < 0)
        return "";
    // Position within the root, counted from 0. Ordinal 54 gives country 0 and ordinal 289 gives
    // country 235.
    const int index = ordinal - kRootStart[r];
    // This root's entries pointer is null, so it has to be handled before the table access below.
    if (r == kCountryRoot)
        return func32_Get_CountrName(index);
    return kRoots[r].entries[index];
}

int func32_Get_OrdToID(int ordinal)
{
    // Unlike the root lookups, this accepts ordinal 0, whose id is 0.
    if (ordinal < 0 || ordinal >= kEntryCount)
        return -1;
    return kIds[ordinal];
}

int func32_Get_IDToOrd(int id)
{
    // Starts at 1, which leaves out ordinal 0 and its id. Ids are unique, so the first match is
    // the only one; id 433, for example, is found at ordinal 411. An id outside the table runs
    // through the whole loop and gives -1.
    for (int ordinal = 1; ordinal < kEntryCount; ++ordinal)
        if (kIds[ordinal] == id)
            return ordinal;
    return -1;
}

int func32_Get_MaxIDOfCat(void)
{
    // The whole table has to be searched because ids do not rise with the ordinal: the last
    // ordinal has id 426, while the greatest, 433, belongs to ordinal 411.
    int greatest = kIds[1];
    for (int ordinal = 2; ordinal < kEntryCount; ++ordinal)
        if (kIds[ordinal] > greatest)
            greatest = kIds[ordinal];
    return greatest;
}

const char* func32_Get_RootNameByCatName(int ordinal)
{
    const int r = rootOf(ordinal);
    // The test keeps -1 from being used as an index into kRoots.
    return r < 0 ? kNoSuchRoot : kRoots[r].name;
}

const char* func32_Get_FullName(int ordinal)
{
    // Each thread has its own buffer, so calls on different threads do not disturb each other. Two
    // results from one thread are the same pointer, and both show the later text.
    thread_local char buffer[kFullNameSize];
    // Both lookups return text for any ordinal, so no check is needed here: 14 gives "Apparel ->
    // Babies", 0 gives "No Such Root -> Zoth" and 434 gives "No Such Root -> " with nothing after
    // it. A text too long for the buffer is cut and still ends in a zero.
    std::snprintf(buffer, sizeof buffer, "%s -> %s", func32_Get_RootNameByCatName(ordinal),
                  func32_Get_CatName(ordinal));
    return buffer;
}

} // extern "C"
