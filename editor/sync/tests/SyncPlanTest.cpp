// Planning on a store of real files: marks, uploads, counts and the index flag.

#include "SyncPlan.h"
#include "ProductStore.h"
#include "SyncCommand.h"
#include "TestRoot.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tv::editor;

namespace
{

class SyncPlanTest : public ::testing::Test
{
protected:
    void SetUp() override { store.load(QStringLiteral("Ann"), 12, QStringLiteral("Haifa")); }
    // Creates or overwrites a file in Www and reports whether all bytes were written, so that
    // calls can be joined in one ASSERT_TRUE.
    bool file(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(root.path(QStringLiteral("Www/") + name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    // Sets no change flags of its own: what a test passes in flags decides what is pending for the
    // product.
    ProductRecord product(const QString& name, quint32 flags, const QString& page = {},
                          const QString& picture = {})
    {
        ProductRecord r = store.newProduct();
        r.name = name;
        r.category = 12;
        r.flags = 0x02 | flags;
        r.page = page;
        r.picture = picture;
        return r;
    }
    // Publishes the record as the service would hold it, with its files.
    void published(const ProductRecord& r)
    {
        store.publishedLog().records.push_back(r);
        for (const QString& f : {r.page, r.picture}) {
            // Empty names are skipped. The stamp is dereferenced without a check, so a named file
            // must already exist in Www when published() is called.
            if (!f.isEmpty())
                store.filesLog().put({mark::InUse, *fileStamp(store.wwwDir(), f)});
        }
    }

    // Must stay declared before the store, whose initialiser asks it for the two folders.
    tvtest::TestRoot root;
    ProductStore store{root.path(QStringLiteral("Www")), root.path(QStringLiteral("Data"))};
};

TEST_F(SyncPlanTest, AnEmptyListHasNothingToDo)
{
    const SyncPlan plan = SyncPlan::make(store);
    EXPECT_TRUE(plan.ok);
    EXPECT_EQ(plan.steps(), 0);
}

// Each product stands for one case: Gone is published but no longer listed, A has all three
// changes, Quiet has none and Hidden is not advertised.
TEST_F(SyncPlanTest, CountsEachKindOfStepAndPutsTheLastProductFirst)
{
    ASSERT_TRUE(file("a.htm") && file("a.jpg") && file("old.htm"));
    const ProductRecord gone = product("Gone", flag::Advertised, "old.htm");
    published(gone);
    store.list().add(product(
        "A", flag::Advertised | flag::RecordChanged | flag::PageChanged | flag::PictureChanged,
        "a.htm", "a.jpg"));
    store.list().add(product("Quiet", flag::Advertised));
    store.list().add(product("Hidden", flag::RecordChanged)); // not advertised: not planned

    const SyncPlan plan = SyncPlan::make(store);
    ASSERT_TRUE(plan.ok);
    EXPECT_EQ(plan.withdrawals, 1);
    EXPECT_EQ(plan.uploads, 2);
    EXPECT_EQ(plan.deletions, 1);
    EXPECT_EQ(plan.sends, 1);
    // One withdrawal, two uploads, one deletion and one send make 5; the three final files bring
    // it to 8.
    EXPECT_EQ(plan.steps(), 5 + 3);
    EXPECT_TRUE(plan.index);
    // Quiet gets an item although it has nothing to send, so items counts the advertised products
    // and sends only the changed ones.
    ASSERT_EQ(plan.items.size(), 2u);
    // The list is Hidden, Quiet, A; the plan puts each item at its front.
    EXPECT_EQ(store.list().at(plan.items[0].product).name, "A");
    EXPECT_EQ(store.list().at(plan.items[1].product).name, "Quiet");
    ASSERT_TRUE(plan.items[0].pictureUpload);
    EXPECT_EQ(plan.items[0].pictureUpload->name, "a.jpg");
    // SyncMark without SyncKept is how a published record with no matching product stands after
    // planning, which makes it a withdrawal.
    EXPECT_EQ(store.publishedLog().records[0].flags & (flag::SyncMark | flag::SyncKept),
              flag::SyncMark);
    // published() entered the file as InUse; planning lowered it to Unused because no listed
    // product names it, so it is the one deletion counted above.
    EXPECT_EQ(store.filesLog().find("old.htm")->mark, mark::Unused);
}

// The listed copy differs from the published one only in case, "BIKE" against "Bike" and "P.HTM"
// against "p.htm". An exact comparison would find a withdrawal and a deletion here instead of 0
// steps.
TEST_F(SyncPlanTest, APublishedProductKeepsItsRecordAndFilesWhateverTheLetterCase)
{
    ASSERT_TRUE(file("p.htm"));
    ProductRecord r = product("Bike", flag::Advertised, "p.htm");
    published(r);
    r.name = "BIKE";
    r.page = "P.HTM";
    store.list().add(r);
    const SyncPlan plan = SyncPlan::make(store);
    EXPECT_EQ(plan.steps(), 0);
    // Nothing to do: the marks are cleared again.
    EXPECT_EQ(store.publishedLog().records[0].flags & flag::ChangeBits, 0u);
    EXPECT_EQ(store.filesLog().entries[0].mark, mark::Unused);
}

TEST_F(SyncPlanTest, AProductThatStaysPublishedKeepsTheIndexPage)
{
    ASSERT_TRUE(file("p.htm"));
    published(product("Bike", flag::Advertised, "p.htm"));
    published(product("Gone", flag::Advertised));
    store.list().add(product("Bike", flag::Advertised, "p.htm"));
    EXPECT_TRUE(SyncPlan::make(store).index) << "Bike stays";

    // A run that only deletes a file, while the product that stays has no page.
    store.list().replace(0, product("Bike", flag::Advertised));
    SyncPlan plan = SyncPlan::make(store);
    EXPECT_EQ(plan.deletions, 1);
    EXPECT_TRUE(plan.index) << "Bike stays published and is listed there";
    EXPECT_FALSE(plan.withdrawsEverything);

    // Nothing stays: the index page goes. Un-advertised one by one is the user's choice.
    store.list().replace(0, product("Bike", 0));
    plan = SyncPlan::make(store);
    EXPECT_FALSE(plan.index);
    EXPECT_FALSE(plan.withdrawsEverything);
    // A list that holds none of them (Pra.tvr lost) is asked about first.
    store.list().clear();
    EXPECT_TRUE(SyncPlan::make(store).withdrawsEverything);
}

TEST_F(SyncPlanTest, FinalUploadsOwedByAnEarlierRunAreStepsOfTheirOwn)
{
    EXPECT_EQ(SyncPlan::make(store).steps(), 0);
    ASSERT_TRUE(store.setFinalUploadsOwed(true));
    // Also for the editor started again.
    ProductStore again{store.wwwDir(), store.dataDir()};
    again.load(QStringLiteral("Ann"), 12, QStringLiteral("Haifa"));
    EXPECT_EQ(syncSteps(again), std::optional<int>(3));
    ASSERT_TRUE(store.setFinalUploadsOwed(false));
    EXPECT_EQ(syncSteps(again), std::optional<int>(0));
}

TEST_F(SyncPlanTest, AnUnreadablePageFailsThePlanAndClearsTheMarks)
{
    // Old is published but not listed, so it would be marked for withdrawal; this gives the failed
    // plan a mark to take back.
    published(product("Old", flag::Advertised));
    // missing.htm is never written, and the PageChanged flag makes the plan need it.
    store.list().add(product("New", flag::Advertised | flag::PageChanged, "missing.htm"));
    const SyncPlan plan = SyncPlan::make(store);
    EXPECT_FALSE(plan.ok);
    EXPECT_EQ(store.publishedLog().records[0].flags & flag::ChangeBits, 0u);
}

// The Synchronize command and the closing check count the steps without marking the logs.
TEST_F(SyncPlanTest, CountingTheStepsLeavesNoMarks)
{
    ASSERT_TRUE(file("p.htm"));
    published(product("Gone", flag::Advertised, "p.htm"));
    store.list().add(product("New", flag::Advertised | flag::RecordChanged));
    // One withdrawal, one deletion of p.htm, one send and the three final files: 6 steps.
    EXPECT_EQ(syncSteps(store), std::optional<int>(1 + 1 + 1 + 3));
    EXPECT_EQ(store.publishedLog().records[0].flags & flag::ChangeBits, 0u);
    EXPECT_EQ(store.filesLog().entries[0].mark, mark::Unused);

    store.list().add(product("Broken", flag::Advertised | flag::PageChanged, "missing.htm"));
    // A count that cannot be made is an empty optional, not 0, so a caller can tell a broken page
    // from a finished store.
    EXPECT_EQ(syncSteps(store), std::nullopt);
}

} // namespace
