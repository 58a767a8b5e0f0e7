/*
 * Pins the answers of the catalogue functions to exact values and checks that the functions agree
 * with one another. Tables of cases feed parameterized tests for roots, entries, ids and full
 * names, while loops over the whole catalogue compare one function's answer with another's. An
 * ordinal is an entry's place in the catalogue and an id is a separate number for the same entry,
 * so much of the checking concerns the mapping between them. The country library serves as the
 * reference for the entries of root 6. The remaining tests cover the reused, per-thread text
 * buffer and the C names the built library exports.
 */
#include "Tv_Category.h"
#include "Tv_Countries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Expected for a root index outside 0-21, and also for ordinal 0, which is a named entry without a
// root. The full-name cases below spell the same text out inside longer strings, so a change here
// has to be made there too.
constexpr const char* kNoSuchRoot = "No Such Root";

// FNV-1a over every name followed by "\n": a fingerprint of a whole table.
std::uint64_t fingerprint(const std::vector<std::string>& names)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // The added newline marks where a name ends. Without it "ab","c" and "a","bc" would feed the
    // same bytes and give the same result. Reading the bytes as unsigned char keeps values above
    // 127 from being sign-extended and disturbing the upper bits of h.
    for (const std::string& name : names)
        for (unsigned char c : name + "\n") {
            // XOR before multiply is what makes this FNV-1a; swapping the two steps would change
            // both expected fingerprints.
            h ^= c;
            // Unsigned arithmetic wraps modulo 2^64, which the hash relies on.
            h *= 0x100000001b3ULL;
        }
    return h;
}

struct RootCase {
    int root;
    const char* name;
    int count;
    // Compared as an exact int, so an answer of 2 would fail where 1 is expected.
    int editable;
};

class RootTable : public ::testing::TestWithParam<RootCase> {};

TEST_P(RootTable, NameCountFlag)
{
    const RootCase& c = GetParam();
    EXPECT_STREQ(func32_Get_RootName(c.root), c.name) << "root " << c.root;
    EXPECT_EQ(func32_Get_CatNum(c.root), c.count) << "root " << c.root;
    EXPECT_EQ(func32_Get_IsNotReadOnly(c.root), c.editable) << "root " << c.root;
}

// The counts for roots 0-21 add up to 433. The first ordinal of a root is 1 plus the counts before
// it: 320 entries precede root 12, so it starts at 321. The probes 237 and 434 are the sizes of
// the country table and the catalogue, and would expose a bounds check made against the wrong
// table.
INSTANTIATE_TEST_SUITE_P(
    Roots, RootTable,
    ::testing::Values(
        RootCase{0, "Tovera", 1, 0}, RootCase{1, "Antiques and Collectibles", 12, 1},
        RootCase{2, "Apparel", 8, 1}, RootCase{3, "Audio and Video", 13, 1},
        RootCase{4, "Books", 10, 1}, RootCase{5, "Computers and Internet", 9, 1},
        RootCase{6, "Country Specific", 236, 1}, RootCase{7, "Education and Training", 5, 1},
        RootCase{8, "Entertainment Tickets", 6, 1}, RootCase{9, "Events", 5, 1},
        RootCase{10, "Flowers, Gifts and Occasions", 8, 1},
        RootCase{11, "Food and Beverages", 7, 1}, RootCase{12, "Health and Beauty ", 7, 1},
        RootCase{13, "Hobbies", 15, 1}, RootCase{14, "Home, Garden and Office", 15, 1},
        RootCase{15, "Jobs", 10, 1}, RootCase{16, "Pets and Animals", 9, 1},
        RootCase{17, "Real Estate", 6, 1}, RootCase{18, "Sports", 9, 1},
        RootCase{19, "Teen Zone", 15, 1}, RootCase{20, "Transportation", 13, 1},
        RootCase{21, "Travel", 14, 1},
        // Outside 0-21: "No Such Root", no entries, not editable.
        RootCase{-1, kNoSuchRoot, 0, 0}, RootCase{22, kNoSuchRoot, 0, 0},
        RootCase{237, kNoSuchRoot, 0, 0}, RootCase{434, kNoSuchRoot, 0, 0},
        RootCase{INT_MAX, kNoSuchRoot, 0, 0}, RootCase{INT_MIN, kNoSuchRoot, 0, 0}));

TEST(Category, Counts)
{
    EXPECT_EQ(func32_Get_RootNum(), 22);
    EXPECT_EQ(func32_Get_CatNumAll(), 434);
    EXPECT_EQ(func32_Get_CatNum(), 434);
    EXPECT_EQ(func32_Get_MaxToEdit(), 21);
    EXPECT_EQ(func32_Get_MaxIDOfCat(), 433);
    int sum = 0;
    for (int r = 0; r < func32_Get_RootNum(); ++r)
        sum += func32_Get_CatNum(r);
    // One less than the 434 entries, because ordinal 0 belongs to no root.
    EXPECT_EQ(sum, 433);
}

TEST(Category, WholeTablesLetterForLetter)
{
    std::vector<std::string> entries;
    for (int o = 0; o < 434; ++o)
        entries.emplace_back(func32_Get_CatName(o));
    // A changed letter, blank or position anywhere in the table shows up as a different number,
    // though not which entry it was. A deliberate change to a name needs a new value here.
    EXPECT_EQ(fingerprint(entries), 0x8fabee4a143c8e51ULL);
    std::vector<std::string> roots;
    for (int r = 0; r < 22; ++r)
        roots.emplace_back(func32_Get_RootName(r));
    EXPECT_EQ(fingerprint(roots), 0x8628c02f04076060ULL);
}

// Ordinal to id, by runs: ordinals first..last carry ids firstId, firstId+1, ...
struct IdRunCase {
    int first;
    // Inclusive, so a run of one entry has first equal to last.
    int last;
    int firstId;
};

class IdRuns : public ::testing::TestWithParam<IdRunCase> {};

TEST_P(IdRuns, OrdinalToIdAndBack)
{
    const IdRunCase& c = GetParam();
    for (int o = c.first; o <= c.last; ++o) {
        // For the run 295-300 with firstId 304, ordinal 297 gives 304 + (297 - 295) = 306.
        const int id = c.firstId + (o - c.first);
        EXPECT_EQ(func32_Get_OrdToID(o), id) << "ordinal " << o;
        // Ordinal 0 is the exception to the round trip: its id is 0, but looking up id 0 answers
        // -1.
        EXPECT_EQ(func32_Get_IDToOrd(id), o == 0 ? -1 : o) << "id " << id;
    }
}

// Together the runs cover ordinals 0-433 without a gap, and their ids use each number from 0 to
// 433 once. A new entry has to keep both properties.
INSTANTIATE_TEST_SUITE_P(Runs, IdRuns,
                         ::testing::Values(IdRunCase{0, 0, 0}, IdRunCase{1, 1, 427},
                                           IdRunCase{2, 294, 1}, IdRunCase{295, 300, 304},
                                           IdRunCase{301, 305, 428}, IdRunCase{306, 357, 310},
                                           IdRunCase{358, 367, 294}, IdRunCase{368, 410, 362},
                                           IdRunCase{411, 411, 433}, IdRunCase{412, 433, 405}));

TEST(Category, IdsAreUniqueAndCoverTheRange)
{
    std::set<int> ids;
    for (int o = 0; o < 434; ++o) {
        const int id = func32_Get_OrdToID(o);
        EXPECT_GE(id, 0) << o;
        EXPECT_LE(id, 433) << o;
        ids.insert(id);
    }
    // The set drops duplicates, so 434 distinct values within 0-433 mean that no id is missing
    // either.
    EXPECT_EQ(ids.size(), 434u);
    // Starts at 1 because id 0 has no way back to an ordinal.
    for (int id = 1; id <= 433; ++id)
        EXPECT_EQ(func32_Get_OrdToID(func32_Get_IDToOrd(id)), id) << id;
}

// Serves both directions of the mapping; the fixture that uses a row decides whether argument is
// an ordinal or an id.
struct IntCase {
    int argument;
    int result;
};

class OrdToId : public ::testing::TestWithParam<IntCase> {};
TEST_P(OrdToId, Edge) { EXPECT_EQ(func32_Get_OrdToID(GetParam().argument), GetParam().result); }
INSTANTIATE_TEST_SUITE_P(Edges, OrdToId,
                         ::testing::Values(IntCase{0, 0}, IntCase{1, 427}, IntCase{411, 433},
                                           IntCase{433, 426}, IntCase{-1, -1}, IntCase{434, -1},
                                           IntCase{1000, -1}, IntCase{INT_MAX, -1},
                                           IntCase{INT_MIN, -1}));

class IdToOrd : public ::testing::TestWithParam<IntCase> {};
TEST_P(IdToOrd, Edge) { EXPECT_EQ(func32_Get_IDToOrd(GetParam().argument), GetParam().result); }
// Neighbouring ids can lie far apart in the catalogue: 303 is ordinal 367, while 304 goes back to
// ordinal 295.
INSTANTIATE_TEST_SUITE_P(Edges, IdToOrd,
                         ::testing::Values(IntCase{433, 411}, IntCase{427, 1}, IntCase{1, 2},
                                           IntCase{294, 358}, IntCase{303, 367},
                                           IntCase{304, 295}, IntCase{426, 433},
                                           IntCase{0, -1}, IntCase{-1, -1}, IntCase{434, -1},
                                           IntCase{1000, -1}, IntCase{INT_MAX, -1},
                                           IntCase{INT_MIN, -1}));

struct EntryCase {
    int ordinal;
    const char* root;
    const char* name;
    int id;
};

class Entries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entries, RootNameAndId)
{
    const EntryCase& c = GetParam();
    EXPECT_STREQ(func32_Get_RootNameByCatName(c.ordinal), c.root) << "ordinal " << c.ordinal;
    EXPECT_STREQ(func32_Get_CatName(c.ordinal), c.name) << "ordinal " << c.ordinal;
    EXPECT_EQ(func32_Get_OrdToID(c.ordinal), c.id) << "ordinal " << c.ordinal;
}

// Many rows sit on the two sides of a root boundary, such as 13 and 14, 53 and 54, or 294 and 295,
// where a wrong root count would give the wrong root name.
INSTANTIATE_TEST_SUITE_P(
    Samples, Entries,
    ::testing::Values(
        EntryCase{0, kNoSuchRoot, "Zoth", 0},
        EntryCase{1, "Tovera", "Tovera Meeting Place", 427},
        EntryCase{2, "Antiques and Collectibles", "Art", 1},
        EntryCase{13, "Antiques and Collectibles", "Watches and Jewelry", 12},
        EntryCase{14, "Apparel", "Babies", 13},
        EntryCase{23, "Audio and Video", "CD's, Records and Tapes", 22},
        EntryCase{48, "Computers and Internet",
                  "Hardware (Components, Desktops, Handhelds, Laptops, etc.)", 47},
        EntryCase{53, "Computers and Internet", "Software Support", 52},
        EntryCase{54, "Country Specific", "Afghanistan", 53},
        EntryCase{99, "Country Specific", "Czech Republic ", 98},
        EntryCase{142, "Country Specific", "Korea North ", 141},
        EntryCase{143, "Country Specific", "Korea South ", 142},
        EntryCase{289, "Country Specific", "Zimbabwe", 288},
        EntryCase{290, "Education and Training", "Books", 289},
        EntryCase{293, "Education and Training", "Kids' Homework", 292},
        EntryCase{294, "Education and Training", "Private Tutoring", 293},
        EntryCase{295, "Entertainment Tickets", "Ballet", 304},
        EntryCase{301, "Events", "Classes", 428},
        EntryCase{305, "Events", "Tech events", 432},
        EntryCase{306, "Flowers, Gifts and Occasions", "Executive Gifts", 310},
        EntryCase{321, "Health and Beauty ", "Alternative Medicine", 325},
        EntryCase{349, "Home, Garden and Office", "Housware", 353},
        EntryCase{358, "Jobs", "Academic/Educators", 294},
        EntryCase{367, "Jobs", "Training", 303},
        EntryCase{368, "Pets and Animals", "Animal Training", 362},
        EntryCase{410, "Transportation", "Cars", 404},
        EntryCase{411, "Transportation", "Car Pool", 433},
        EntryCase{412, "Transportation", "Classics", 405},
        EntryCase{419, "Transportation", "RV's", 412},
        EntryCase{421, "Travel", "Car/RV Rentals", 414},
        EntryCase{433, "Travel", "Vacation Deals", 426},
        // Outside 0-433: no root, an empty name, no id.
        EntryCase{-1, kNoSuchRoot, "", -1}, EntryCase{434, kNoSuchRoot, "", -1},
        EntryCase{1000, kNoSuchRoot, "", -1}, EntryCase{INT_MAX, kNoSuchRoot, "", -1},
        EntryCase{INT_MIN, kNoSuchRoot, "", -1}));

TEST(Category, CountryRootReadsTheCountryTable)
{
    ASSERT_EQ(func32_Get_CatNum(6), 236);
    // Starts at 1 to step over the rootless ordinal 0. Roots 0-5 hold 53 entries, so the first
    // country is at 54.
    int first = 1;
    for (int r = 0; r < 6; ++r)
        first += func32_Get_CatNum(r);
    // Stops the test here, since a wrong start would make all the comparisons below fail for the
    // same reason.
    ASSERT_EQ(first, 54);
    for (int i = 0; i < 236; ++i) {
        // Country i sits at ordinal 54 + i: country 45, "Czech Republic ", is ordinal 99.
        EXPECT_STREQ(func32_Get_CatName(first + i), func32_Get_CountrName(i)) << i;
        EXPECT_STREQ(func32_Get_RootNameByCatName(first + i), "Country Specific") << i;
    }
    // Ordinal 290 is already "Books" of the next root, so the "n/a" country at 236 has no
    // catalogue entry.
    EXPECT_STRNE(func32_Get_CatName(first + 236), func32_Get_CountrName(236));
}

// The walk of the main client's categories tree: roots in order, running ordinals from 1.
TEST(Category, TreeWalkMatchesTheOwningRoot)
{
    int ordinal = 1;
    for (int r = 0; r < func32_Get_RootNum(); ++r)
        for (int k = 0; k < func32_Get_CatNum(r); ++k, ++ordinal) {
            EXPECT_STREQ(func32_Get_RootNameByCatName(ordinal), func32_Get_RootName(r)) << ordinal;
            // An empty name is the answer for an ordinal outside the catalogue, so this shows that
            // the walk stays inside it.
            EXPECT_STRNE(func32_Get_CatName(ordinal), "") << ordinal;
            const std::string full = func32_Get_FullName(ordinal);
            EXPECT_EQ(full, std::string(func32_Get_RootName(r)) + " -> "
                                + func32_Get_CatName(ordinal))
                << ordinal;
        }
    // One past the last ordinal: 1 plus the 433 entries walked.
    EXPECT_EQ(ordinal, 434);
}

// A name cannot serve as a key: eight entries share this one, so an entry has to be identified by
// its ordinal or id.
TEST(Category, NamesAreNotUnique)
{
    int misc = 0;
    for (int o = 0; o < 434; ++o)
        if (std::string(func32_Get_CatName(o)) == "Miscellaneous")
            ++misc;
    EXPECT_EQ(misc, 8);
}

struct FullNameCase {
    int ordinal;
    const char* text;
};

class FullName : public ::testing::TestWithParam<FullNameCase> {};

TEST_P(FullName, Text)
{
    EXPECT_STREQ(func32_Get_FullName(GetParam().ordinal), GetParam().text);
}

// The parts are joined untrimmed. Ordinal 327 shows two blanks before the arrow, one from the
// root's name and one from the separator. An ordinal outside the catalogue still gives the
// separator, followed by nothing.
INSTANTIATE_TEST_SUITE_P(
    Edges, FullName,
    ::testing::Values(
        FullNameCase{1, "Tovera -> Tovera Meeting Place"}, FullNameCase{0, "No Such Root -> Zoth"},
        FullNameCase{411, "Transportation -> Car Pool"},
        FullNameCase{327, "Health and Beauty  -> Training"},
        FullNameCase{142, "Country Specific -> Korea North "},
        FullNameCase{48, "Computers and Internet -> Hardware (Components, Desktops, Handhelds, "
                         "Laptops, etc.)"},
        FullNameCase{-1, "No Such Root -> "}, FullNameCase{434, "No Such Root -> "},
        FullNameCase{INT_MAX, "No Such Root -> "}));

TEST(Category, FullNameBufferIsOverwrittenByTheNextCall)
{
    const char* first = func32_Get_FullName(1);
    const char* second = func32_Get_FullName(2);
    // Compares addresses, not text: both calls return the same buffer, so a caller that keeps a
    // full name must copy it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Antiques and Collectibles -> Art");
}

TEST(Category, FullNameBufferIsPerThread)
{
    const char* mine = func32_Get_FullName(1);
    const char* theirs = nullptr;
    std::string theirText;
    std::thread other([&] {
        theirs = func32_Get_FullName(433);
        // The text is copied inside the thread, because its buffer need not outlive it. After the
        // join only the pointer's value is compared.
        theirText = theirs;
    });
    other.join();
    EXPECT_NE(mine, theirs);
    EXPECT_STREQ(mine, "Tovera -> Tovera Meeting Place");
    EXPECT_EQ(theirText, "Travel -> Vacation Deals");

    std::vector<std::thread> threads;
    // One counter per thread. Different int elements can be written at the same time without a
    // lock.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                // Stays within 1-433 and starts each thread 53 entries apart: thread 7 begins at
                // 372 and wraps from 433 back to 1 at i = 62. With 2000 rounds each thread sees
                // the entire range at least four times.
                const int o = 1 + (t * 53 + i) % 433;
                const std::string want = std::string(func32_Get_RootNameByCatName(o)) + " -> "
                                         + func32_Get_CatName(o);
                if (want != func32_Get_FullName(o))
                    ++wrong[t];
            }
        });
    // Joining comes before the counters are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

TEST(Category, ExportsTheTwelveCSymbols)
{
    // RTLD_NOW resolves the library's functions at load time, so an unresolved one fails here and
    // not at a later call.
    void* lib = dlopen(TV_CATEGORY_FILE, RTLD_NOW | RTLD_LOCAL);
    // Must stop on failure: with glibc a null handle makes dlsym search the whole process, and the
    // names could be found without this library.
    ASSERT_NE(lib, nullptr) << dlerror();
    // These are plain C names; a function exported under a mangled C++ name would not be found.
    for (const char* symbol :
         {"func32_Get_RootNum", "func32_Get_RootName", "func32_Get_CatNum",
          "func32_Get_IsNotReadOnly", "func32_Get_MaxToEdit", "func32_Get_CatNumAll",
          "func32_Get_CatName", "func32_Get_OrdToID", "func32_Get_IDToOrd",
          "func32_Get_MaxIDOfCat", "func32_Get_RootNameByCatName", "func32_Get_FullName"})
        EXPECT_NE(dlsym(lib, symbol), nullptr) << symbol;
    using GetInt = int (*)(void);
    auto all = reinterpret_cast<GetInt>(dlsym(lib, "func32_Get_CatNumAll"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all(), 434);
    // Comes after the last call through all, which may point into unloaded code from here on.
    dlclose(lib);
}

} // namespace
