/*
 * Checks how a ProductList turns into the bytes of its product file and back, which input it
 * refuses, and which category ids pronBytes publishes. Parsing needs a Locations object because a
 * record's country and city are looked up while it is read. The reading and validation rules are
 * tables in which each row gets a fresh list. Damaged files matter as much as sound ones: a row
 * states both the result code and the records that must survive.
 */
#include "ProductList.h"
#include "EngineTestUtil.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::editor;
using edtest::rowName;

// One country (key 0) with the cities 0 and 1, default 0/0; and key 2 with city 200.
Locations twoCountries()
{
    Locations l;
    l.resetTo(80, QStringLiteral("Lyon"));
    l.addCity(0, 1, QStringLiteral("Nice"));
    l.addCountry(10, {});
    // The added country answers to key 1 and gets city 100. The location tests rely on this: 1/100
    // is a known pair, 1/150 is not.
    EXPECT_TRUE(l.country(1));
    l.addCity(1, 100, QStringLiteral("Perth"));
    return l;
}

// Gives the names from index 0 upwards, so one comparison covers both which records are present
// and their order.
QStringList names(const ProductList& list)
{
    QStringList out;
    for (const ProductRecord& r : list.records())
        out << r.name;
    return out;
}

TEST(PraFile, EmptyFieldsAreWrittenAsTwoCaretsAndReadBackUnchanged)
{
    ProductList list;
    ProductRecord r;
    r.flags = 10;
    r.name = QStringLiteral("Old radio");
    r.category = 27;
    r.currency = 0;
    r.updated = QStringLiteral("01/02/26");
    r.countryKey = 0;
    r.cityId = 1;
    list.add(r);
    const QByteArray bytes = list.serializePra(QStringLiteral("mira"));
    // A record is a colon, eleven fields parted by ten carets, and a hash. An empty field keeps
    // its caret, which is how the fields after it hold their positions: the empty price leaves
    // "27^^0".
    EXPECT_EQ(bytes, QByteArray("mira\n:10^Old radio^27^^0^^^^01/02/26^0^1#\n"));

    ProductList back;
    // City 1 exists under key 0 in twoCountries(), so the location survives the reading; an
    // unknown pair would come back as 0/0.
    ASSERT_EQ(back.parsePra(bytes, twoCountries()), PraRead::Ok);
    ASSERT_EQ(back.count(), 1);
    const ProductRecord& b = back.at(0);
    EXPECT_EQ(b.flags, 10u);
    EXPECT_EQ(b.name, r.name);
    EXPECT_EQ(b.category, 27);
    EXPECT_TRUE(b.price.isEmpty());
    EXPECT_TRUE(b.webSite.isEmpty());
    EXPECT_EQ(b.updated, r.updated);
    EXPECT_EQ(b.cityId, 1);
    // Flags 10 count as advertised and flags 2 do not, so the count is rebuilt from the flags
    // while parsing.
    EXPECT_EQ(back.advertisedCount(), 1);
}

TEST(PraFile, LoadReversesTheOrderAndSaveKeepsTheListOrder)
{
    const QByteArray file = "mira\r\n"
                            ":2^P^5^1^166^^^^01/01/26^0^0#\r\n"
                            ":2^Q^5^2^166^^^^01/01/26^0^0#\r\n"
                            ":10^R^5^3^166^^^^01/01/26^0^0#\r\n";
    ProductList list;
    ASSERT_EQ(list.parsePra(file, twoCountries()), PraRead::Ok);
    // Each record read goes in front of the earlier ones, so P, Q, R in the file become R, Q, P in
    // the list. Saving writes from index 0 and does not turn them back, so one load and save
    // reverses the file.
    EXPECT_EQ(names(list), (QStringList{"R", "Q", "P"}));
    EXPECT_EQ(list.advertisedCount(), 1);
    const QByteArray saved = list.serializePra(QStringLiteral("mira"));
    EXPECT_LT(saved.indexOf("^R^"), saved.indexOf("^Q^"));
    EXPECT_LT(saved.indexOf("^Q^"), saved.indexOf("^P^"));
}

// Country and city are checked as a pair. In the record "Mixed" both country 0 and city 100 exist,
// but the city belongs to country 1, so the record falls back to 0/0 like the ones with unknown
// ids. No record is dropped for its location.
TEST(PraFile, UnknownLocationsBecomeTheDefault)
{
    const QByteArray file = "mira\n"
                            ":2^Known^5^^0^^^^01/01/26^1^100#\n"
                            ":2^Gone city^5^^0^^^^01/01/26^1^150#\n"
                            ":2^Gone country^5^^0^^^^01/01/26^7^700#\n"
                            ":2^Mixed^5^^0^^^^01/01/26^0^100#\n";
    ProductList list;
    ASSERT_EQ(list.parsePra(file, twoCountries()), PraRead::Ok);
    ASSERT_EQ(list.count(), 4);
    // List order is the reverse of the file.
    EXPECT_EQ(list.at(3).cityId, 100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.at(i).countryKey, 0) << i;
        EXPECT_EQ(list.at(i).cityId, 0) << i;
    }
}

struct PraRow {
    const char* note;
    QByteArray file;
    PraRead result;
    QStringList names; // list order
};
// gtest finds this overload by the argument's type, so it has to stand in the same namespace as
// PraRow. A failure then shows the note instead of the raw bytes.
void PrintTo(const PraRow& r, std::ostream* os)
{
    *os << r.note;
}

class PraReading : public ::testing::TestWithParam<PraRow>
{
};

// The names are compared even when an error is expected, because the records read before the error
// stay in the list.
TEST_P(PraReading, KeepsWhatIsSound)
{
    const PraRow& row = GetParam();
    ProductList list;
    EXPECT_EQ(list.parsePra(row.file, twoCountries()), row.result);
    EXPECT_EQ(names(list), row.names);
}

// Two sound records that differ only in the name, so a row can show which neighbours of a damaged
// record survive.
const QByteArray kA = ":2^A^5^^0^^^^01/01/26^0^0#";
const QByteArray kB = ":2^B^5^^0^^^^01/01/26^0^0#";

// Two kinds of damage are told apart. A record with a wrong number of carets or no hash is skipped
// and the result stays Ok. Reading stops with Error when the next colon is not within four
// characters of the last hash: "\r\n :" puts it fourth and passes, "\r\n  :" puts it fifth and
// fails. An overlong record also stops it, while a single overlong field is only cut, here from
// 300 to 103 characters.
INSTANTIATE_TEST_SUITE_P(
    Rows, PraReading,
    ::testing::Values(PraRow{"last line without its hash is dropped",
                             "n\n" + kA + "\n:2^B^5^^0^^^^01/01/26^0^0\n",
                             PraRead::Ok,
                             {"A"}},
                      PraRow{"eleven carets drop that record only",
                             "n\n:2^X^5^^0^^^^01/01/26^0^0^9#\n" + kA + "\n",
                             PraRead::Ok,
                             {"A"}},
                      PraRow{"nine carets drop that record only",
                             "n\n:2^X^5^^0^^^^01/01/26^0#\n" + kA + "\n",
                             PraRead::Ok,
                             {"A"}},
                      PraRow{"a cut line in the middle costs only that record",
                             "n\n" + kA + "\n:2^X^5^^0\n" + kB + "\n",
                             PraRead::Ok,
                             {"B", "A"}},
                      PraRow{"CRLF and LF line ends both read",
                             "n\r\n" + kA + "\r\n" + kB + "\n",
                             PraRead::Ok,
                             {"B", "A"}},
                      PraRow{"no line end at the end of the file", "n\n" + kA, PraRead::Ok, {"A"}},
                      PraRow{"only the nickname line", "n\r\n", PraRead::Ok, {}},
                      PraRow{"an empty file is a read error", "", PraRead::Error, {}},
                      PraRow{"no line feed in the first 1024 bytes",
                             QByteArray(1100, 'n') + "\n" + kA,
                             PraRead::Error,
                             {}},
                      PraRow{"a colon too far after the previous record stops reading",
                             "n\n" + kA + "\r\n  " + kB + "\n",
                             PraRead::Error,
                             {"A"}},
                      PraRow{"a colon as the fourth character after the hash is found",
                             "n\n" + kA + "\r\n " + kB + "\n",
                             PraRead::Ok,
                             {"B", "A"}},
                      PraRow{"garbage instead of a record", "n\nhello world\n", PraRead::Error, {}},
                      PraRow{"a record longer than any the editor writes",
                             "n\n" + kA + "\n:2^" + QByteArray(2100, 'x') +
                                 "^5^^0^^^^01/01/26^0^0#\n",
                             PraRead::Error,
                             {"A"}},
                      PraRow{"fields beyond their size are cut",
                             "n\n:2^" + QByteArray(300, 'y') + "^5^^0^^^^01/01/26^0^0#\n",
                             PraRead::Ok,
                             {QString(103, u'y')}}),
    rowName<PraRow>);

// The counterpart of the row with the overlong record: these text fields come to about 1,380
// characters and must still pass, while a name of 2,100 must not.
TEST(PraFile, TheLongestRecordTheEditorWritesReadsBack)
{
    ProductList list;
    ProductRecord r;
    r.name = QString(100, u'n');
    r.price = QString(12, u'9');
    r.webSite = QString(260, u'w');
    r.page = QString(500, u'p');
    r.picture = QString(500, u'i');
    r.updated = QStringLiteral("01/02/26");
    list.add(r);
    // A second copy shows that the reader finds its place again after a record of this length.
    list.add(r);
    ProductList back;
    ASSERT_EQ(back.parsePra(list.serializePra(QStringLiteral("n")), twoCountries()), PraRead::Ok);
    ASSERT_EQ(back.count(), 2);
    EXPECT_EQ(back.at(0).picture, r.picture);
}

TEST(PraFile, NumbersReadWithTheLenientConversion)
{
    ProductList list;
    ASSERT_EQ(list.parsePra("n\n:-2147483646^N^12abc^1^x^^^^d^0^0#\n", twoCountries()),
              PraRead::Ok);
    ASSERT_EQ(list.count(), 1);
    // -2147483646 wraps modulo 2^32 to 2147483650, which is 0x80000002. For the other numbers the
    // leading digits count: "12abc" gives 12 and "x", having none, gives 0.
    EXPECT_EQ(list.at(0).flags, 0x80000002u);
    EXPECT_EQ(list.at(0).category, 12);
    EXPECT_EQ(list.at(0).currency, 0u);
}

struct ValidateRow {
    const char* note;
    QString name, price, web;
    int category;
    // An index into the list, or -1 for a new record, which is then compared with every entry.
    int except;        // the record being changed
    const char* title; // "" for no problem
    ProductField field;
};
void PrintTo(const ValidateRow& r, std::ostream* os)
{
    *os << r.note;
}

class Validation : public ::testing::TestWithParam<ValidateRow>
{
};

// The list holds a single record, "Road Bike" in category 40 at index 0; the rows about duplicates
// are built around it.
TEST_P(Validation, FirstProblemWins)
{
    const ValidateRow& row = GetParam();
    ProductList list;
    ProductRecord existing;
    existing.name = QStringLiteral("Road Bike");
    existing.category = 40;
    list.add(existing);
    ProductRecord r;
    r.name = row.name;
    r.price = row.price;
    r.webSite = row.web;
    r.category = row.category;
    const auto problem = list.validate(r, row.except);
    if (QByteArrayView(row.title).isEmpty()) {
        EXPECT_FALSE(problem) << problem->message.toStdString();
        // A sound row ends here, because there is no problem to dereference and its field column
        // is not compared.
        return;
    }
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->title, QString::fromLatin1(row.title));
    EXPECT_EQ(problem->field, row.field);
    if (problem->title == u"Illegal Characters") {
        EXPECT_EQ(problem->message, QStringLiteral("The character(s) \"^#\" are reserved for "
                                                   "internal use!\nPlease avoid using them."));
    }
}

// Names are compared without regard to case, but only within one category: "ROAD bike" clashes in
// 40, while "road bike" passes in 41. With except 0 the same name in 40 passes too, since that
// entry is the one being changed.
INSTANTIATE_TEST_SUITE_P(
    Rows, Validation,
    ::testing::Values(ValidateRow{"caret in name", "a^b", "", "", 1, -1, "Illegal Characters",
                                  ProductField::Name},
                      ValidateRow{"reserved name before empty check", "#", "", "", 1, -1,
                                  "Illegal Characters", ProductField::Name},
                      ValidateRow{"empty name", "", "1", "", 1, -1, "Missing Input",
                                  ProductField::Name},
                      ValidateRow{"hash in price", "Lamp", "4#", "", 1, -1, "Illegal Characters",
                                  ProductField::Price},
                      ValidateRow{"caret in web site", "Lamp", "4", "a^b.org", 1, -1,
                                  "Illegal Characters", ProductField::WebSite},
                      ValidateRow{"same name other case same category", "ROAD bike", "", "", 40, -1,
                                  "Duplicate Product Error", ProductField::Name},
                      ValidateRow{"same name other category", "road bike", "", "", 41, -1, "",
                                  ProductField::None},
                      ValidateRow{"the changed record is not compared with itself", "Road Bike", "",
                                  "", 40, 0, "", ProductField::None},
                      ValidateRow{"a sound new record", "Lamp", "9.50", "example.org", 1, -1, "",
                                  ProductField::None}),
    rowName<ValidateRow>);

TEST(PronFile, CountThenDistinctIdsAscendingWithoutTrailingLineEnd)
{
    std::vector<ProductRecord> published(3);
    published[0].category = 404;
    published[1].category = 1;
    published[2].category = 404;
    // Three records with the ids 404, 1 and 404 give two distinct ids, so the count is 2 and not
    // 3.
    EXPECT_EQ(pronBytes(published), QByteArray("2\r\n1\r\n404"));
    EXPECT_EQ(pronBytes({}), QByteArray("0"));
    // Ids outside the catalogue (a damaged log) are left out instead of indexing past it.
    published[1].category = 5000;
    // The count follows the ids that are left: with 5000 and -3 gone, only 404 remains and the
    // first line is 1.
    published[2].category = -3;
    EXPECT_EQ(pronBytes(published), QByteArray("1\r\n404"));
}

} // namespace
