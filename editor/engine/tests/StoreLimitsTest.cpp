// The product list's advertised count on both sides of 20: a new product starts advertised
// while fewer than 20 are, and the 20th is taken where the 21st is refused.

#include "ProductStore.h"
#include "TestRoot.h"
#include "tv/InstallRoot.h"

#include <gtest/gtest.h>

namespace
{

using namespace tv::editor;

// One starting count, with the result expected when one more product is advertised.
struct AdvertisedCase {
    // Used as the suffix of the test's name, so it must be unique and free of spaces.
    const char* name;
    int advertised; // products advertised before
    quint32 newFlags;
    ToggleResult toggle; // advertising one more
};

class AdvertisedLimit : public testing::TestWithParam<AdvertisedCase>
{
};

// With 19 advertised the toggle brings the count to 20; with 20 it is refused and the count stays.
TEST_P(AdvertisedLimit, TwentyAtMost)
{
    const AdvertisedCase c = GetParam();
    tvtest::TestRoot root;
    ASSERT_TRUE(tv::ensureInstallFolders());
    ProductStore store;
    ASSERT_EQ(store.load(QStringLiteral("mira"), 80, QStringLiteral("Lyon")).pra, PraRead::Ok);
    for (int i = 0; i < c.advertised; ++i) {
        ProductRecord r = store.newProduct();
        r.name = QStringLiteral("A%1").arg(i);
        // Set by hand so that the count does not depend on what newProduct chose.
        r.flags = 10u;
        ASSERT_FALSE(store.commit(r, -1));
    }
    ProductRecord extra = store.newProduct();
    EXPECT_EQ(extra.flags, c.newFlags);
    extra.name = QStringLiteral("Extra");
    // newProduct may have returned 10. Committed like that, the product would already be
    // advertised and the toggle would withdraw it.
    extra.flags = 2u;
    ASSERT_FALSE(store.commit(extra, -1));
    ASSERT_EQ(store.list().advertisedCount(), c.advertised);
    const int at = store.list().find(QStringLiteral("Extra"), extra.category);
    ASSERT_GE(at, 0);
    EXPECT_EQ(store.toggleAdvertised(at, [](Question) { return true; }), c.toggle);
    const bool taken = c.toggle == ToggleResult::Advertised;
    EXPECT_EQ(store.list().at(at).advertised(), taken);
    // A refused toggle must leave the count alone, hence the added 0.
    EXPECT_EQ(store.list().advertisedCount(), c.advertised + (taken ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, AdvertisedLimit,
    testing::Values(AdvertisedCase{"None", 0, 10u, ToggleResult::Advertised},
                    AdvertisedCase{"OneShort", 19, 10u, ToggleResult::Advertised},
                    AdvertisedCase{"AtTheLimit", 20, 2u, ToggleResult::LimitReached}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
