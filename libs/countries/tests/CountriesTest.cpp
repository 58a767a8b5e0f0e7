/*
 * Checks the library of country names, currency codes and long currency names through its C
 * functions, mostly with fixed values. Fingerprints pin whole tables, while parameterised suites
 * pin single entries, so a failure can also point at an index. Name lookups are tested with exact,
 * misspelt, wrongly cased, empty and null input, and round trips feed a getter's result back into
 * its lookup. The last test loads the built library at run time and looks its functions up by
 * name.
 */
#include "Tv_Countries.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// FNV-1a over every name followed by "\n": a fingerprint of a whole table, so that no letter
// of it can change unnoticed.
std::uint64_t fingerprint(const std::vector<std::string>& names)
{
    // The starting value is also the result for an empty list. The newline added after each name
    // marks the boundary: without it, "ab","c" and "a","bc" would hash alike.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const std::string& name : names)
        for (unsigned char c : name + "\n") {
            // Reading the text as unsigned char keeps bytes above 127 from being sign-extended
            // into the upper bits of h.
            h ^= c;
            // The product is meant to wrap modulo 2^64, which unsigned arithmetic guarantees.
            h *= 0x100000001b3ULL;
        }
    return h;
}

// Calls get for 0 to count - 1 and copies each result into a string. The getter must not return
// null for these indices, since a std::string cannot be built from null.
template <typename Get>
std::vector<std::string> column(int count, Get get)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(get(i));
    return out;
}

TEST(Countries, Sizes)
{
    // Valid indices run to one below these counts: 236 for countries, 178 for both currency
    // tables. The loops below repeat the numbers as literals, so a resized table needs them
    // changed too.
    EXPECT_EQ(func32_Get_CountrNameNum(), 237);
    EXPECT_EQ(func32_Get_MoneyNameNum(), 179);
    EXPECT_EQ(func32_Get_MoneyNameNumL(), 179);
}

TEST(Countries, WholeTablesLetterForLetter)
{
    // The hash depends on order as well as text, so swapping two entries fails too. A deliberate
    // table change needs a new constant here.
    EXPECT_EQ(fingerprint(column(237, func32_Get_CountrName)), 0x55c9419119c3baf4ULL);
    EXPECT_EQ(fingerprint(column(179, func32_Get_MoneyName)), 0x74dccfde1215e982ULL);
    EXPECT_EQ(fingerprint(column(179, func32_Get_MoneyNameL)), 0x9dabb5b085e17524ULL);
}

struct CountryCase {
    // Signed, and allowed to lie outside the table, so that the fallback to entry 0 can be tested.
    int index;
    const char* name;
};

class CountryName : public ::testing::TestWithParam<CountryCase> {};

TEST_P(CountryName, Exact)
{
    const CountryCase& c = GetParam();
    // Compares the characters, not the pointers.
    EXPECT_STREQ(func32_Get_CountrName(c.index), c.name) << "index " << c.index;
}

// Names are expected exactly as stored, including "Malaw" and the blanks that end some of them. -1
// and 237 are the nearest misses on either side; INT_MIN and INT_MAX cover the extremes of the
// argument type.
INSTANTIATE_TEST_SUITE_P(
    Table, CountryName,
    ::testing::Values(CountryCase{0, "Afghanistan"}, CountryCase{41, "Cote D'ivoire"},
                      CountryCase{45, "Czech Republic "}, CountryCase{69, "Guinea Equatorial"},
                      CountryCase{86, "Kazakstan"}, CountryCase{88, "Korea North "},
                      CountryCase{89, "Korea South "}, CountryCase{92, "Lao"},
                      CountryCase{103, "Malaw"}, CountryCase{177, "USA - Alabama"},
                      CountryCase{226, "USA - Wyoming"},
                      CountryCase{233, "Yugoslavia (Serbia/Montenegro)"},
                      CountryCase{235, "Zimbabwe"}, CountryCase{236, "n/a"},
                      // Outside 0-236: entry 0.
                      CountryCase{-1, "Afghanistan"}, CountryCase{237, "Afghanistan"},
                      CountryCase{1000, "Afghanistan"}, CountryCase{INT_MAX, "Afghanistan"},
                      CountryCase{INT_MIN, "Afghanistan"}));

TEST(Countries, TrailingBlanksAreKept)
{
    EXPECT_EQ(std::string(func32_Get_CountrName(45)), std::string("Czech Republic") + ' ');
    // "Korea North" has 11 characters, so 12 proves that exactly one blank follows.
    EXPECT_EQ(std::string(func32_Get_CountrName(88)).size(), 12u);
    EXPECT_EQ(std::string(func32_Get_CountrName(89)).back(), ' ');
}

// Shared by the three lookup suites: country name, currency code and long currency name. The name
// may be null.
struct LookupCase {
    const char* name;
    // 0 is ambiguous: it is the index of the first entry and also the answer for a name that isn't
    // found. "Afghanistan" and "Malawi" both expect 0.
    int index;
};

class CountryLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CountryLookup, ByName)
{
    const LookupCase& c = GetParam();
    // One case passes null, so the failure message substitutes a word for it.
    EXPECT_EQ(func32_Get_CountrNameNumByName(c.name), c.index) << (c.name ? c.name : "null");
}

// Matching is exact in case and blanks: "Korea North " gives 88, but without its last blank it
// gives 0, and "Zimbabwe " with an extra blank gives 0 as well.
INSTANTIATE_TEST_SUITE_P(
    Table, CountryLookup,
    ::testing::Values(LookupCase{"Korea North ", 88}, LookupCase{"Korea North", 0},
                      LookupCase{"Korea South ", 89}, LookupCase{"korea south ", 0},
                      LookupCase{"Czech Republic ", 45}, LookupCase{"Czech Republic", 0},
                      LookupCase{"Afghanistan", 0}, LookupCase{"Albania", 1},
                      LookupCase{"Malaw", 103}, LookupCase{"Malawi", 0},
                      LookupCase{"USA - Texas", 219}, LookupCase{"n/a", 236},
                      LookupCase{"N/A", 0}, LookupCase{"", 0}, LookupCase{"Zimbabwe ", 0},
                      LookupCase{nullptr, 0}));

TEST(Countries, EveryNameFindsItsIndex)
{
    // This also proves the names unique: two equal names would look up to the same index, and one
    // of the two would fail.
    for (int i = 0; i < 237; ++i)
        EXPECT_EQ(func32_Get_CountrNameNumByName(func32_Get_CountrName(i)), i) << i;
}

// One index addresses both currency tables, so a code and its long name must stay at the same
// position.
struct CurrencyCase {
    int index;
    const char* code;
    const char* longName;
};

class Currency : public ::testing::TestWithParam<CurrencyCase> {};

TEST_P(Currency, CodeAndLongName)
{
    const CurrencyCase& c = GetParam();
    EXPECT_STREQ(func32_Get_MoneyName(c.index), c.code) << "index " << c.index;
    EXPECT_STREQ(func32_Get_MoneyNameL(c.index), c.longName) << "index " << c.index;
}

// Index 237 lies just past the country table as well as outside this one. Here the fallback entry
// reads "n/a", whereas the country table falls back to a real name.
INSTANTIATE_TEST_SUITE_P(
    Table, Currency,
    ::testing::Values(CurrencyCase{0, "n/a", "n/a"}, CurrencyCase{1, "ADP", "Andoran peseta"},
                      CurrencyCase{29, "CDP", "Santo Domiongo"},
                      CurrencyCase{51, "EUR", "Currency of EMU member states"},
                      CurrencyCase{71, "IDR", "Indeonesian Rupiah"},
                      CurrencyCase{110, "MXN", "Mexican Peso (new)"},
                      CurrencyCase{116, "NIS", "New Isreali Shekel"},
                      CurrencyCase{149, "STD", "Sao Tome / Principe Dobra"},
                      CurrencyCase{158, "TOP", "Tongan Pa'anga"},
                      CurrencyCase{166, "USD", "American Dollar"},
                      CurrencyCase{174, "XOF", "Benin C.f.A. Franc"},
                      CurrencyCase{178, "ZWD", "Zimbabwean Dollar"},
                      // Outside 0-178: entry 0.
                      CurrencyCase{-1, "n/a", "n/a"}, CurrencyCase{179, "n/a", "n/a"},
                      CurrencyCase{237, "n/a", "n/a"}, CurrencyCase{100000, "n/a", "n/a"},
                      CurrencyCase{INT_MAX, "n/a", "n/a"},
                      CurrencyCase{INT_MIN, "n/a", "n/a"}));

class CodeLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(CodeLookup, ByCode)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(func32_Get_MoneyNameNumByName(c.name), c.index) << (c.name ? c.name : "null");
}

// "n/a" gives 0 as a real entry, the others with 0 as misses. A long name such as "American
// Dollar" isn't accepted in place of its code.
INSTANTIATE_TEST_SUITE_P(
    Table, CodeLookup,
    ::testing::Values(LookupCase{"EUR", 51}, LookupCase{"eur", 0}, LookupCase{"EUR ", 0},
                      LookupCase{"USD", 166}, LookupCase{"ADP", 1}, LookupCase{"ZWD", 178},
                      LookupCase{"n/a", 0}, LookupCase{"American Dollar", 0},
                      LookupCase{"", 0}, LookupCase{nullptr, 0}));

class LongNameLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LongNameLookup, ByLongName)
{
    const LookupCase& c = GetParam();
    EXPECT_EQ(func32_Get_MoneyNameNumByNameL(c.name), c.index) << (c.name ? c.name : "null");
}

// The stored spelling decides: "Andoran peseta" is found at 1, "Andorran peseta" is not. Codes
// such as "USD" miss here.
INSTANTIATE_TEST_SUITE_P(
    Table, LongNameLookup,
    ::testing::Values(LookupCase{"American Dollar", 166}, LookupCase{"american dollar", 0},
                      LookupCase{"Andoran peseta", 1}, LookupCase{"Andorran peseta", 0},
                      LookupCase{"Zimbabwean Dollar", 178}, LookupCase{"USD", 0},
                      LookupCase{"n/a", 0}, LookupCase{"", 0}, LookupCase{nullptr, 0}));

TEST(Countries, EveryCurrencyFindsItsIndex)
{
    // Both lookups must return the same i, which needs codes and long names to be free of
    // duplicates within their own table.
    for (int i = 0; i < 179; ++i) {
        EXPECT_EQ(func32_Get_MoneyNameNumByName(func32_Get_MoneyName(i)), i) << i;
        EXPECT_EQ(func32_Get_MoneyNameNumByNameL(func32_Get_MoneyNameL(i)), i) << i;
    }
}

TEST(Countries, CodesAreThreeLetters)
{
    // Starts at 1 because entry 0 is "n/a", which has no capital letters.
    for (int i = 1; i < 179; ++i) {
        const std::string code = func32_Get_MoneyName(i);
        ASSERT_EQ(code.size(), 3u) << i;
        for (char c : code)
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << i << " " << code;
    }
}

TEST(Countries, ExportsTheNineCSymbols)
{
    // RTLD_NOW resolves the library's own undefined functions at load, so a missing dependency
    // shows up here instead of at a later call.
    void* lib = dlopen(TV_COUNTRIES_FILE, RTLD_NOW | RTLD_LOCAL);
    // Stops the test on failure: with glibc a null handle makes dlsym search the symbols already
    // loaded, so the checks below could pass without this library.
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* symbol :
         {"func32_Get_CountrNameNum", "func32_Get_CountrName", "func32_Get_CountrNameNumByName",
          "func32_Get_MoneyNameNum", "func32_Get_MoneyName", "func32_Get_MoneyNameNumByName",
          "func32_Get_MoneyNameNumL", "func32_Get_MoneyNameL",
          "func32_Get_MoneyNameNumByNameL"})
        EXPECT_NE(dlsym(lib, symbol), nullptr) << symbol;
    using GetName = const char* (*)(int);
    // dlsym returns an untyped pointer, so the compiler can't check this signature; it must match
    // the exported function. A C++-mangled export would not be found under the plain name.
    auto get = reinterpret_cast<GetName>(dlsym(lib, "func32_Get_MoneyNameL"));
    ASSERT_NE(get, nullptr);
    EXPECT_STREQ(get(166), "American Dollar");
    // Comes after the last use of get, whose code may be unmapped by this call.
    dlclose(lib);
}

} // namespace
