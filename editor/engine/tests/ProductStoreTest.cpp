/*
 * Drives a ProductStore over real files and checks both the list in memory and what reaches
 * Pra.tvr. The fixture loads a store for "mira"; tests then change it through commit,
 * toggleAdvertised and the removal calls. The store's questions are answered by callbacks, so a
 * test can agree, refuse or record what was asked. To see what is on disk, some tests load a
 * second store over the same folders and others read the file's bytes. In the flags, 2 stands for
 * a product that is not advertised and 10 for one that is, with change bits added on top.
 */
#include "ProductStore.h"
#include "EngineTestUtil.h"
#include "TestRoot.h"
#include "tv/CodePage.h"

#include "tv/InstallRoot.h"

#include <QDir>
#include <Tv_Countries.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

using namespace tv::editor;

// gtest builds a new fixture for each test, so products and log entries put into `store` by one
// test are not seen by the next.
class Store : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running on a store that was not loaded. The
    // folders come first because load already writes into them: Loc.tvr exists once it returns.
    void SetUp() override
    {
        ASSERT_TRUE(tv::ensureInstallFolders());
        ASSERT_EQ(store.load(QStringLiteral("mira"), 80, QStringLiteral("Lyon")).pra, PraRead::Ok);
    }
    QString www(const QString& name) const { return tv::wwwDir() + u'/' + name; }
    // Overwrites the flags that newProduct chose, since those depend on how many products are
    // advertised already. The record is not in the list until it is committed.
    ProductRecord product(const QString& name, bool advertised = false)
    {
        ProductRecord r = store.newProduct();
        r.name = name;
        r.flags = advertised ? 10u : 2u;
        return r;
    }
    // Index -1 asks commit for a new record, and the index it got comes back through the last
    // argument. New records go to the front, so an index returned earlier is stale after another
    // add; use indexOf then.
    int add(const QString& name, bool advertised = false)
    {
        int at = -1;
        EXPECT_FALSE(store.commit(product(name, advertised), -1, &at));
        return at;
    }
    int indexOf(const QString& name) const { return store.list().find(name, 1); }

    // Declared before the store, so it is set up first and torn down last, after the store is
    // gone.
    tvtest::TestRoot root;
    ProductStore store;
    Asker yes = [](Question) { return true; };
    Asker no = [](Question) { return false; };
};

// Checks what the load in SetUp left behind. It also shows that a Pra.tvr that does not exist yet
// counts as PraRead::Ok with an empty list, not as an error.
TEST_F(Store, FirstStartCreatesLocationsFromTheIdentityAndAnEmptyList)
{
    EXPECT_EQ(store.list().count(), 0);
    ASSERT_TRUE(QFile::exists(tv::dataDir() + "/Loc.tvr"));
    Locations again;
    ASSERT_TRUE(again.parse(edtest::readBytes(tv::dataDir() + "/Loc.tvr")));
    ASSERT_EQ(again.countries().size(), 1u);
    EXPECT_EQ(again.countries()[0].index, 80);
    // Key 0 with city id 0 is the default location, built from the city and country given to load.
    // The key is the store's own handle, while 80 is the country's index.
    EXPECT_EQ(again.text({0, 0}), "Lyon, " + tv::fromWire(func32_Get_CountrName(80)));
    EXPECT_FALSE(QFile::exists(store.praPath())); // nothing committed yet
}

// Follows a commit from the record passed in to the stored copy and the file. Commit works on its
// own copy, so the stamped date and the change bits are read from the list, not from `r`.
TEST_F(Store, CommitStampsTodayMarksAdvertisedChangesAndWritesPra)
{
    ASSERT_TRUE(edtest::writeBytes(www("bike.jpg"), "jpeg"));
    ProductRecord r = product(QStringLiteral("Bike"), true);
    r.picture = QStringLiteral("bike.jpg");
    ASSERT_FALSE(store.commit(r, -1));
    const ProductRecord& stored = store.list().at(0);
    EXPECT_EQ(stored.updated, todayUtc());
    EXPECT_TRUE(stored.flags & flag::RecordChanged);
    EXPECT_TRUE(stored.flags & flag::PictureChanged);
    EXPECT_FALSE(store.list().dirty());
    // 90 is the 10 of an advertised product plus 80 for RecordChanged and PictureChanged together.
    // The product has no page, so there is no page bit in the sum.
    EXPECT_TRUE(edtest::readBytes(store.praPath()).startsWith("mira\r\n:90^Bike^1^"));

    // A not advertised product gets no change bits.
    add(QStringLiteral("Lamp"));
    // Lamp is at index 0 now, because a new record is put ahead of Bike.
    EXPECT_EQ(store.list().at(0).flags, 2u);
}

// Whether a picture needs sending is decided by comparing its name, size and time with the files
// log.
TEST_F(Store, PictureTheServiceHoldsIsNotMarkedForUpload)
{
    ASSERT_TRUE(edtest::writeBytes(www("bike.jpg"), "jpeg"));
    const auto stamp = fileStamp(tv::wwwDir(), "bike.jpg");
    ASSERT_TRUE(stamp);
    // Size and time are those of the file on disk, but the name is in capitals: the match must
    // ignore letter case, or the picture would be marked for upload again.
    store.filesLog().put(FileEntry{mark::InUse, {"BIKE.JPG", stamp->size, stamp->time}});
    ProductRecord r = product(QStringLiteral("Bike"), true);
    r.picture = QStringLiteral("bike.jpg");
    ASSERT_FALSE(store.commit(r, -1));
    EXPECT_FALSE(store.list().at(0).flags & flag::PictureChanged);
}

// A commit equal to the stored record must neither restamp the date nor write the file. Both are
// made visible first, by an old date and by a removed Pra.tvr.
TEST_F(Store, UnchangedCommitKeepsDateAndFile)
{
    const int at = add(QStringLiteral("Bike"));
    ProductRecord r = store.list().at(at);
    r.updated = QStringLiteral("01/01/20");
    // Goes straight to the list because commit would replace the old date with today's.
    store.list().replace(at, r);
    // With the file gone, its existence after a commit tells whether that commit wrote it.
    ASSERT_TRUE(QFile::remove(store.praPath()));
    ASSERT_FALSE(store.commit(r, at));
    EXPECT_EQ(store.list().at(at).updated, QStringLiteral("01/01/20"));
    EXPECT_FALSE(QFile::exists(store.praPath()));
    // A change of letter case counts.
    r.name = QStringLiteral("BIKE");
    ASSERT_FALSE(store.commit(r, at));
    EXPECT_EQ(store.list().at(at).updated, todayUtc());
    EXPECT_TRUE(QFile::exists(store.praPath()));
}

// Fills the list to the limit, then checks that a refusal changes nothing and that withdrawing one
// product makes room for exactly one other.
TEST_F(Store, TheTwentyFirstAdvertisedProductIsRefusedUntilOneIsWithdrawn)
{
    // P0 to P19 are advertised, which makes 20; P20 is the twenty-first product and is not
    // advertised.
    for (int i = 0; i < 21; ++i)
        add(QStringLiteral("P%1").arg(i), i < 20);
    EXPECT_EQ(store.list().advertisedCount(), 20);
    // A new product past the limit starts not advertised.
    EXPECT_EQ(store.newProduct().flags, 2u);
    const int last = indexOf("P20");
    // The limit is no question to the user: even an asker that agrees to everything gets
    // LimitReached.
    EXPECT_EQ(store.toggleAdvertised(last, yes), ToggleResult::LimitReached);
    EXPECT_FALSE(store.list().at(last).advertised());
    EXPECT_EQ(text::advertiseLimit(),
              QStringLiteral("Sorry! but no more than 20 items may be advertised."));

    // Withdrawing P3 takes the count from 20 to 19, and P20 then brings it back to 20. Toggling
    // does not move records, so `last` still points at P20.
    EXPECT_EQ(store.toggleAdvertised(indexOf("P3"), yes), ToggleResult::Unadvertised);
    EXPECT_EQ(store.list().advertisedCount(), 19);
    EXPECT_EQ(store.toggleAdvertised(last, yes), ToggleResult::Advertised);
    EXPECT_EQ(store.list().advertisedCount(), 20);
    EXPECT_FALSE(store.list().dirty()) << "Pra.tvr is written at each toggle";
    EXPECT_EQ(store.newProduct().flags, 2u);
}

// A withdrawn product must lose its pending change bits along with the advertised bit. Comparing
// with exactly 2 catches any bit left over.
TEST_F(Store, WithdrawingClearsThePublishBits)
{
    const int at = add(QStringLiteral("Bike"), true);
    ASSERT_TRUE(store.list().at(at).flags & flag::RecordChanged);
    EXPECT_EQ(store.toggleAdvertised(at, yes), ToggleResult::Unadvertised);
    EXPECT_EQ(store.list().at(at).flags, 2u);
}

// Both files are missing, yet the commit succeeds because the product is not advertised; the
// questions come when it is about to be.
TEST_F(Store, MissingPageAsksAndNoLeavesTheProductAsItWas)
{
    ProductRecord r = product(QStringLiteral("Bike"));
    r.page = QStringLiteral("gone.htm");
    r.picture = QStringLiteral("gone.jpg");
    ASSERT_FALSE(store.commit(r, -1));
    std::vector<Question> asked;
    // The first "no" ends the toggle, so the missing picture is not asked about and `asked` holds
    // one entry.
    EXPECT_EQ(store.toggleAdvertised(0,
                                     [&](Question q) {
                                         asked.push_back(q);
                                         return false;
                                     }),
              ToggleResult::Refused);
    EXPECT_EQ(asked, std::vector<Question>{Question::PageMissing});
    EXPECT_EQ(store.list().at(0).page, QStringLiteral("gone.htm"));
    EXPECT_FALSE(store.list().at(0).advertised());

    // Agreeing drops the names of the missing files from the product and advertises it without
    // them.
    EXPECT_EQ(store.toggleAdvertised(0, yes), ToggleResult::Advertised);
    EXPECT_TRUE(store.list().at(0).page.isEmpty());
    EXPECT_TRUE(store.list().at(0).picture.isEmpty());
    EXPECT_TRUE(store.list().at(0).flags & flag::RecordChanged);
}

// publicationCheck writes the bits into the record it is given, so every round starts from a fresh
// copy of `r`. Passing `no` also proves that no question came up in the rounds that succeed, since
// a refusal makes the check return false.
TEST_F(Store, PublicationCheckSetsOnlyWhatTheServiceLacks)
{
    ASSERT_TRUE(edtest::writeBytes(www("bike.htm"), "page"));
    ASSERT_TRUE(edtest::writeBytes(www("bike.jpg"), "jpeg"));
    ProductRecord r = product(QStringLiteral("Bike"));
    r.page = QStringLiteral("bike.htm");
    r.picture = QStringLiteral("bike.jpg");
    // This record never goes through commit, so the date has to be filled in by hand.
    r.updated = todayUtc();

    ProductRecord checked = r;
    ASSERT_TRUE(store.publicationCheck(checked, no));
    EXPECT_EQ(checked.flags & flag::PublishBits,
              flag::RecordChanged | flag::PageChanged | flag::PictureChanged);

    // The service holds both files and this very record (the name in other case).
    store.filesLog().put(FileEntry{mark::InUse, *fileStamp(tv::wwwDir(), "bike.htm")});
    store.filesLog().put(FileEntry{mark::InUse, *fileStamp(tv::wwwDir(), "bike.jpg")});
    ProductRecord logged = r;
    logged.name = QStringLiteral("BIKE");
    store.publishedLog().records.push_back(logged);
    checked = r;
    ASSERT_TRUE(store.publicationCheck(checked, no));
    EXPECT_EQ(checked.flags & flag::PublishBits, flag::RecordChanged); // the name's case differs
    // With the name in the same letter case the logged record matches in full, and no bit is left
    // to set.
    store.publishedLog().records.back().name = r.name;
    checked = r;
    ASSERT_TRUE(store.publicationCheck(checked, no));
    EXPECT_EQ(checked.flags & flag::PublishBits, 0u);

    // A picture that vanished asks the second question.
    ASSERT_TRUE(QFile::remove(www("bike.jpg")));
    std::vector<Question> asked;
    checked = r;
    EXPECT_FALSE(store.publicationCheck(checked, [&](Question q) {
        asked.push_back(q);
        return false;
    }));
    EXPECT_EQ(asked, std::vector<Question>{Question::PictureMissing});
}

// Puts one product in each of two cities of an added country and one in the default location, then
// removes the country. The products must survive with a valid location.
TEST_F(Store, DeletingACountryMovesItsProductsToTheDefaultLocation)
{
    auto& loc = store.locations();
    const auto key = store.addCountry(10);
    ASSERT_TRUE(key);
    ASSERT_TRUE(loc.addCity(*key, *store.newCityId(*key), "Perth"));
    ASSERT_TRUE(loc.addCity(*key, *store.newCityId(*key), "Broome"));
    ASSERT_EQ(loc.country(*key)->cities.size(), 2u);
    int n = 0;
    for (const City& c : loc.country(*key)->cities) {
        // P0 is advertised and P1 is not, so that the two can be told apart when the change bits
        // are checked at the end.
        ProductRecord r = product(QStringLiteral("P%1").arg(n), n == 0);
        r.countryKey = *key;
        r.cityId = c.id;
        ASSERT_FALSE(store.commit(r, -1));
        ++n;
    }
    add(QStringLiteral("Stays"));
    // Clears the bits that the commits above set. Without this, P0 would carry RecordChanged
    // already and the check below would prove nothing about removeCountry.
    for (int i = 0; i < store.list().count(); ++i)
        store.list().recordsForSync()[size_t(i)].flags &= ~flag::RecordChanged;

    EXPECT_TRUE(store.list().refersTo(*key));
    EXPECT_FALSE(store.removeCountry(0)); // the default country stays
    ASSERT_TRUE(store.removeCountry(*key));
    EXPECT_FALSE(loc.country(*key));
    EXPECT_FALSE(store.list().refersTo(*key));
    for (const ProductRecord& r : store.list().records()) {
        EXPECT_EQ((Location{r.countryKey, r.cityId}), loc.defaultLocation())
            << r.name.toStdString();
        // Advertised ones must be sent again with their new location.
        EXPECT_EQ(bool(r.flags & flag::RecordChanged), r.name == u"P0") << r.name.toStdString();
    }
    EXPECT_FALSE(store.list().dirty()) << "Pra.tvr is written with the moved products";
}

// The default location cannot be removed, as products of removed places are moved there. City id 0
// in the final check is that location's city.
TEST_F(Store, DeletingACityMovesOnlyItsProducts)
{
    ASSERT_TRUE(store.locations().addCity(0, *store.newCityId(0), "Nice"));
    const Location nice{0, store.locations().country(0)->cities.front().id};
    ProductRecord r = product(QStringLiteral("In Nice"));
    r.countryKey = nice.countryKey;
    r.cityId = nice.cityId;
    ASSERT_FALSE(store.commit(r, -1));
    EXPECT_FALSE(store.removeCity(store.locations().defaultLocation()));
    ASSERT_TRUE(store.removeCity(nice));
    EXPECT_EQ(store.list().at(0).cityId, 0);
}

// The list holds Lamp, then Bike, and is written in that order; loading turns it round, which puts
// Bike at index 0.
TEST_F(Store, ReloadReadsWhatWasCommitted)
{
    add(QStringLiteral("Bike"), true);
    add(QStringLiteral("Lamp"));
    ProductStore again;
    const StoreLoad loaded = again.load("mira", 80, "Lyon");
    EXPECT_EQ(loaded.pra, PraRead::Ok);
    ASSERT_EQ(again.list().count(), 2);
    EXPECT_EQ(again.list().advertisedCount(), 1);
    // Loading reverses the order.
    EXPECT_EQ(again.list().at(0).name, QStringLiteral("Bike"));
}

// The line after the broken text is a well-formed record. That it is missing from the list shows
// that reading stops at the damage and does not skip over it.
TEST_F(Store, DamagedPraKeepsTheRecordsBeforeTheDamage)
{
    ASSERT_TRUE(edtest::writeBytes(store.praPath(),
                                   "mira\r\n:2^Good^1^^0^^^^01/01/26^0^0#\r\nbroken text "
                                   "here\r\n:2^Lost^1^^0^^^^01/01/26^0^0#\r\n"));
    ProductStore again;
    EXPECT_EQ(again.load("mira", 80, "Lyon").pra, PraRead::Error);
    ASSERT_EQ(again.list().count(), 1);
    EXPECT_EQ(again.list().at(0).name, QStringLiteral("Good"));
    // Nothing is written back on its own: the user's file stays for a look.
    EXPECT_FALSE(again.list().dirty());
}

// Every change of the list is on disk at once: a fresh store over the same folders (what a
// restarted editor sees after a crash) reads the list the change left.
struct ChangeRow {
    // Identifies the row in gtest's output, through PrintTo below.
    const char* note;
    std::function<void(ProductStore&)> change;
    // gtest finds this by argument-dependent lookup; without it a failing row would be printed as
    // raw bytes.
    friend void PrintTo(const ChangeRow& row, std::ostream* os) { *os << row.note; }
};

// Store already derives from ::testing::Test, so the parameter is added with WithParamInterface;
// TestWithParam would bring in a second Test base.
class EveryChange : public Store, public ::testing::WithParamInterface<ChangeRow>
{
};

TEST_P(EveryChange, IsInPraAtOnce)
{
    // The rows count on this start: Lamp and Kite advertised, Bike not, and Kite at index 0 as the
    // last one added.
    add(QStringLiteral("Lamp"), true);
    add(QStringLiteral("Bike"), false);
    add(QStringLiteral("Kite"), true);
    GetParam().change(store);
    EXPECT_FALSE(store.list().dirty());
    ProductStore after;
    ASSERT_EQ(after.load(QStringLiteral("mira"), 80, QStringLiteral("Lyon")).pra, PraRead::Ok);
    // A load reverses the file's order: the records are compared as a set of lines.
    const auto lines = [](const ProductStore& s) {
        QList<QByteArray> out = s.list().serializePra("mira").split('\n');
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(lines(after), lines(store));
}

// The rows are built outside the fixture and cannot reach its `yes` member.
const Asker kYes = [](Question) { return true; };

INSTANTIATE_TEST_SUITE_P(
    Rows, EveryChange,
    ::testing::Values(ChangeRow{"un-advertising a product",
                                [](ProductStore& s) {
                                    s.toggleAdvertised(s.list().find("Lamp", 1), kYes);
                                    // An ASSERT in a row returns from the lambda alone; the body
                                    // of IsInPraAtOnce still goes on to its own checks.
                                    ASSERT_FALSE(
                                        s.list().at(s.list().find("Lamp", 1)).advertised());
                                }},
                      ChangeRow{"advertising a product",
                                [](ProductStore& s) {
                                    s.toggleAdvertised(s.list().find("Bike", 1), kYes);
                                    ASSERT_TRUE(s.list().at(s.list().find("Bike", 1)).advertised());
                                }},
                      ChangeRow{"deleting two products",
                                [](ProductStore& s) {
                                    // Both indexes are looked up before remove runs, and go in one
                                    // call. Two calls could shift the second index.
                                    s.remove({s.list().find("Lamp", 1), s.list().find("Kite", 1)});
                                    ASSERT_EQ(s.list().count(), 1);
                                }},
                      ChangeRow{"a synchronisation changing flags",
                                [](ProductStore& s) {
                                    auto& r = s.list().recordsForSync();
                                    for (ProductRecord& p : r)
                                        p.flags &= ~flag::PublishBits;
                                    // The flags were edited in place, past commit and
                                    // toggleAdvertised, so the store has to be told before it can
                                    // save them.
                                    s.listChanged();
                                }},
                      ChangeRow{"moving products off a removed country",
                                [](ProductStore& s) {
                                    const auto key = s.addCountry(12);
                                    ASSERT_TRUE(key);
                                    // Kite is moved into the new country by a commit over index 0,
                                    // so that removing the country has a product to send back to
                                    // key 0.
                                    ProductRecord r = s.list().at(0);
                                    r.countryKey = *key;
                                    r.cityId = 0;
                                    ASSERT_FALSE(s.commit(r, 0));
                                    ASSERT_TRUE(s.removeCountry(*key));
                                    ASSERT_EQ(s.list().at(0).countryKey, 0);
                                }}),
    edtest::rowName<ChangeRow>);

// A failed write must not lose the change: it stays in memory, the list stays dirty, and a later
// save can still succeed.
TEST_F(Store, APraThatCannotBeWrittenIsReportedAndTheListKept)
{
    add(QStringLiteral("Lamp"), true);
    // A folder where the file should be: the write fails even for a user who may write
    // anywhere (tests may run as root).
    ASSERT_TRUE(QFile::remove(store.praPath()));
    ASSERT_TRUE(QDir().mkdir(store.praPath()));
    QStringList failed;
    store.onSaveFailed([&](const QString& path) { failed << path; });
    store.toggleAdvertised(0, yes);
    EXPECT_EQ(failed, QStringList{store.praPath()});
    EXPECT_TRUE(store.list().dirty()) << "the change is not written yet";
    EXPECT_FALSE(store.list().at(0).advertised()) << "the list keeps the change";
    EXPECT_FALSE(store.saveIfDirty());

    ASSERT_TRUE(QDir().rmdir(store.praPath()));
    EXPECT_TRUE(store.saveIfDirty());
    // The retry writes the change made while saving failed: Lamp went from 10 to 2 when it was
    // withdrawn.
    EXPECT_TRUE(edtest::readBytes(store.praPath()).startsWith("mira\r\n:2^Lamp^"));
}

} // namespace
